#!/usr/bin/env python3
"""Writes the device-control pictures into resources/pictures: the tiles' device, scene and
group icons (SVG, one flat style: a soft round ground and a glyph, blue when on, grey when
off), the colour controls' parts, and the colour charts as PNG whose pixels are the colours
the colour picker reads (hue across, saturation or brightness down).

Run from the repository root: python3 tests/tools/make_device_pictures.py
"""
import colorsys
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "pictures")
BLUE, GREY, RED, GROUND, GROUND_OFF = "#3a8ee6", "#9aa5b1", "#e5484d", "#eaf3fc", "#f1f3f5"


def svg(name, body, size=64, view=64):
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {view} {view}">{body}</svg>\n')
    with open(os.path.join(OUT, name + ".svg"), "w") as f:
        f.write(text)


def icon(name, glyph, on=True):
    c = BLUE if on else GREY
    ground = GROUND if on else GROUND_OFF
    svg(name, f'<circle cx="32" cy="32" r="30" fill="{ground}"/>' + glyph.replace("COLOR", c))


def png(name, w, h, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(data)


def rgb(h, s, v):
    r, g, b = colorsys.hsv_to_rgb(h % 1.0, max(0.0, min(1.0, s)), max(0.0, min(1.0, v)))
    return (int(r * 255 + 0.5), int(g * 255 + 0.5), int(b * 255 + 0.5), 255)


def lerp(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t + 0.5) for i in range(3)) + (255,)


# --- glyphs (64 x 64, colour "COLOR") ---
SW = 'stroke="COLOR" stroke-width="4" stroke-linecap="round" stroke-linejoin="round" fill="none"'
switch_on = f'<rect x="18" y="14" width="28" height="36" rx="5" {SW}/><rect x="26" y="20" width="12" height="12" rx="2" fill="COLOR"/>'
switch_off = f'<rect x="18" y="14" width="28" height="36" rx="5" {SW}/><rect x="26" y="32" width="12" height="12" rx="2" fill="COLOR"/>'
outlet = f'<rect x="16" y="16" width="32" height="32" rx="8" {SW}/><circle cx="26" cy="30" r="2.5" fill="COLOR"/><circle cx="38" cy="30" r="2.5" fill="COLOR"/><path d="M28 40 h8" {SW}/>'
bulb = (f'<path d="M24 40 C18 34 18 22 24 18 C29 14 35 14 40 18 C46 22 46 34 40 40 Z" {SW}/>'
        f'<path d="M26 46 h12 M28 51 h8" {SW}/>')
rays = f'<path d="M32 6 v4 M12 14 l3 3 M52 14 l-3 3 M8 30 h4 M52 30 h4" {SW}/>'
lock = f'<path d="M24 30 V23 A8 8 0 0 1 40 23 V30" {SW}/><rect x="18" y="30" width="28" height="20" rx="4" fill="COLOR"/><circle cx="32" cy="39" r="3" fill="#ffffff"/>'
door = f'<rect x="20" y="12" width="24" height="40" rx="2" {SW}/><circle cx="37" cy="33" r="2.5" fill="COLOR"/>'
scene_switch = f'<rect x="14" y="14" width="36" height="36" rx="6" {SW}/><path d="M32 14 v36 M14 32 h36" {SW}/>'
eye = f'<path d="M10 32 C18 20 46 20 54 32 C46 44 18 44 10 32 Z" {SW}/><circle cx="32" cy="32" r="6" fill="COLOR"/>'
sun = f'<circle cx="32" cy="32" r="9" {SW}/><path d="M32 10 v6 M32 48 v6 M10 32 h6 M48 32 h6 M17 17 l4 4 M43 43 l4 4 M47 17 l-4 4 M21 43 l-4 4" {SW}/>'
ir = f'<rect x="22" y="12" width="20" height="40" rx="5" {SW}/><circle cx="32" cy="22" r="3" fill="COLOR"/><path d="M27 32 h10 M27 39 h10" {SW}/>'
waves = f'<circle cx="32" cy="42" r="4" fill="COLOR"/><path d="M22 32 A14 14 0 0 1 42 32 M15 25 A24 24 0 0 1 49 25" {SW}/>'
curtain_open = f'<path d="M10 12 h44" {SW}/><path d="M14 14 C18 28 14 40 18 52 M50 14 C46 28 50 40 46 52" {SW}/>'
curtain_close = f'<path d="M10 12 h44" {SW}/><path d="M14 14 V52 M22 14 V52 M32 14 V52 M42 14 V52 M50 14 V52" stroke="COLOR" stroke-width="3" fill="none"/>'
thermo = f'<path d="M28 38 V16 A4 4 0 0 1 36 16 V38" {SW}/><circle cx="32" cy="44" r="7" fill="COLOR"/>'
flame = f'<path d="M32 10 C40 22 46 28 44 40 C42 50 22 50 20 40 C18 30 28 26 32 10 Z" {SW}/>'
pm = f'<circle cx="22" cy="24" r="4" fill="COLOR"/><circle cx="38" cy="20" r="3" fill="COLOR"/><circle cx="42" cy="36" r="5" fill="COLOR"/><circle cx="26" cy="42" r="3" fill="COLOR"/>'
smog = f'<path d="M16 40 h30 A8 8 0 0 0 44 24 A12 12 0 0 0 22 26 A7 7 0 0 0 16 40 Z" {SW}/>'
water = f'<path d="M32 10 C40 24 46 30 46 38 A14 14 0 0 1 18 38 C18 30 24 24 32 10 Z" {SW}/>'
emergency = f'<circle cx="32" cy="32" r="16" {SW}/><path d="M32 22 v14" {SW}/><circle cx="32" cy="43" r="2.5" fill="COLOR"/>'
shake = f'<rect x="24" y="16" width="16" height="32" rx="3" {SW}/><path d="M14 24 l-4 8 4 8 M50 24 l4 8 -4 8" {SW}/>'
fob = f'<rect x="22" y="18" width="20" height="32" rx="8" {SW}/><circle cx="32" cy="12" r="4" {SW}/><circle cx="32" cy="30" r="3" fill="COLOR"/><circle cx="32" cy="40" r="3" fill="COLOR"/>'
alert = f'<path d="M32 12 L54 50 H10 Z" {SW}/><path d="M32 26 v12" {SW}/><circle cx="32" cy="44" r="2.5" fill="COLOR"/>'
co = f'<text x="32" y="40" font-family="sans-serif" font-size="20" font-weight="bold" fill="COLOR" text-anchor="middle">CO</text>'
unknown = f'<text x="32" y="42" font-family="sans-serif" font-size="28" font-weight="bold" fill="COLOR" text-anchor="middle">?</text>'
siren = f'<path d="M20 44 V30 A12 12 0 0 1 44 30 V44 Z" {SW}/><path d="M16 48 h32" {SW}/>'
scene = f'<path d="M32 12 l5.9 12 13.1 1.9 -9.5 9.3 2.3 13.1 -11.8 -6.2 -11.8 6.2 2.3 -13.1 -9.5 -9.3 13.1 -1.9 Z" {SW}/>'
group = f'<circle cx="24" cy="26" r="7" {SW}/><circle cx="41" cy="26" r="7" {SW}/><path d="M12 48 C14 38 34 38 36 48 M30 40 C36 36 50 38 52 48" {SW}/>'


def main():
    os.makedirs(OUT, exist_ok=True)
    icon("icon_device_switch_normal", switch_on)
    icon("icon_device_switch_pressed", switch_off, on=False)
    icon("icon_device_scene_switch", scene_switch)
    icon("icon_device_outlet_open", outlet)
    icon("icon_device_outlet_normal", outlet, on=False)
    icon("ic_device_doorlock", lock)
    icon("icon_device_door_lock", lock)
    icon("icon_device_sensor_generic_door_normal", door)
    icon("icon_device_bulb_temperature_on", bulb + rays.replace("COLOR", "#f5a623"))
    icon("icon_device_bulb_temperature_off", bulb, on=False)
    icon("icon_device_bulb_color_on", bulb.replace('fill="none"', 'fill="url(#rainbow)"') + rays.replace("COLOR", "#f5a623"))
    icon("icon_device_bulb_color_off", bulb, on=False)
    icon("icon_device_sensor_lighting_light_normal", sun)
    icon("icon_device_sensor_occupancy_normal", eye)
    icon("icon_device_sensor_ir", ir)
    icon("icon_device_transmission", waves)
    icon("icon_device_closure_open_big", curtain_open)
    icon("icon_device_closure_close_big", curtain_close, on=False)
    icon("icon_device_sensor_temperature_normal", thermo)
    icon("icon_device_sensor_hvac_burn_gas_normal", flame)
    icon("icon_device_sensor_intruder_pm250_normal", pm)
    icon("icon_device_sensor_hvac_smog_normal", smog)
    icon("icon_device_sensor_hvac_water", water)
    icon("icon_device_sensor_hvac_emergency", emergency)
    icon("icon_device_sensor_hvac_shake", shake)
    icon("icon_device_sensor_hvac_remote_ctl", fob)
    icon("icon_device_sensor_hvac_alert", alert)
    icon("icon_device_sensor_co_normal", co)
    icon("icon_device_unkown", unknown, on=False)
    icon("icon_device_sensor_normal", siren)
    icon("icon_device_sensor_pressed", siren.replace("COLOR", RED))
    icon("icon_scene", scene)
    icon("icon_group", group)
    # The colour-set button of colour lights: a small palette.
    svg("icon_color_set",
        '<circle cx="16" cy="16" r="15" fill="#ffffff" stroke="#9aa5b1" stroke-width="1"/>'
        '<circle cx="11" cy="11" r="3.5" fill="#e5484d"/><circle cx="21" cy="11" r="3.5" fill="#f5a623"/>'
        '<circle cx="23" cy="20" r="3.5" fill="#30a46c"/><circle cx="14" cy="22" r="3.5" fill="#3a8ee6"/>', 32, 32)
    # The colour bulb's rainbow fill lives in the picture itself.
    path = os.path.join(OUT, "icon_device_bulb_color_on.svg")
    text = open(path).read().replace(
        "<circle", '<defs><linearGradient id="rainbow" x1="0" y1="0" x2="1" y2="1">'
        '<stop offset="0" stop-color="#e5484d"/><stop offset="0.5" stop-color="#f5d90a"/>'
        '<stop offset="1" stop-color="#3a8ee6"/></linearGradient></defs><circle', 1)
    open(path, "w").write(text)
    # Control parts.
    svg("lib_imageColorPk_icon_seekbar_thumb",
        '<circle cx="8" cy="8" r="6" fill="none" stroke="#ffffff" stroke-width="2.5"/>'
        '<circle cx="8" cy="8" r="7.2" fill="none" stroke="#333333" stroke-width="0.8"/>', 16, 16)
    svg("lib_Unitslider_colorPickerKnob",
        '<circle cx="20" cy="20" r="16" fill="#ffffff" stroke="#9aa5b1" stroke-width="1.5"/>'
        '<circle cx="20" cy="20" r="6" fill="#3a8ee6"/>', 40, 40)
    svg("lib_Unitslider_checkerboard",
        '<rect width="16" height="16" fill="#ffffff"/><rect width="8" height="8" fill="#d8dde3"/>'
        '<rect x="8" y="8" width="8" height="8" fill="#d8dde3"/>', 16, 16)
    svg("bg_button_unpressed",
        '<rect width="60" height="30" fill="#3a8ee6"/>', 60, 60)
    # Colour charts. The pigment: hue across, full saturation at the top fading to white.
    png("lib_imageColorPk_pigment", 360, 300, lambda x, y: rgb(x / 360, 1 - y / 299, 1))
    # The warm-to-cold bar: candle light at the left to cold daylight at the right.
    warm, mid, cold = (255, 166, 87), (255, 236, 214), (196, 216, 255)
    png("lib_imageColorPk_img_warmcolor", 300, 80,
        lambda x, y: lerp(warm, mid, x / 149) if x < 150 else lerp(mid, cold, (x - 150) / 149))
    # The swatches: alternative charts.
    def wheel(x, y, w=240, h=160):
        dx, dy = x - w / 2, y - h / 2
        r = math.hypot(dx, dy) / (h / 2 - 2)
        if r > 1:
            return (255, 255, 255, 255)
        return rgb((math.atan2(-dy, dx) / (2 * math.pi)) % 1.0, r, 1)
    charts = [
        lambda x, y: rgb(x / 240, 1 - y / 159, 1),                 # hue and saturation
        wheel,                                                     # colour wheel
        lambda x, y: rgb(x / 240, 1, 1 - 0.8 * y / 159),           # hue and brightness
        lambda x, y: rgb(x / 240 * 0.17, 1 - 0.7 * y / 159, 1),    # warm reds to yellows
        lambda x, y: rgb(0.45 + x / 240 * 0.35, 1 - 0.7 * y / 159, 1),  # cool greens to violets
        lambda x, y: rgb(x / 240, 0.45 - 0.35 * y / 159, 1),       # pastels
    ]
    for i, chart in enumerate(charts, 1):
        png(f"img_pigment{i:02d}", 240, 160, chart)


if __name__ == "__main__":
    main()
