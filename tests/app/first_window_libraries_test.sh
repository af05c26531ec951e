#!/usr/bin/env bash
# The libraries loaded on first use stay out of the process until the login window has
# painted: the program does not name them among its libraries, and the dynamic loader's record
# of a start with the start-up trace set to quit at the first paint names none of them. Each
# is loaded for real by its own users' tests (sounds and cameras: the media module,
# src/platform/ui/media_module.h; the others: src/platform/lazy_library.h; FFmpeg:
# src/viewer/ffmpeg).
set -euo pipefail
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

deferred='libQt6Multimedia|liblintel_media|libpulse|libzbar|libportaudio|libasound|libgsm|libspeexdsp|libqrencode|libminizip|libavcodec|libavformat|libswscale'

if readelf -d "$app" | grep NEEDED | grep -E "\[($deferred)\."; then
  fail "the program links a library that is loaded on first use"
fi

status=0
LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loads" QT_QPA_PLATFORM=offscreen LINTEL_LOG_LEVEL=info \
  LINTEL_STARTUP_TRACE=quit LINTEL_HOME="$work/home" timeout 600 "$app" > "$work/out" 2>&1 || status=$?
[[ $status == 0 ]] || { tail -40 "$work/out"; fail "the application ended with $status"; }
grep -q "lintel startup: [0-9.]* ms first paint" "$work/out" || { tail -40 "$work/out"; fail "no first paint"; }
loads=$(cat "$work"/loads.*)
grep -q 'file=libQt6Widgets' <<<"$loads" || fail "the dynamic loader's record names no library"
if grep -E "file=[^ ]*($deferred)[.-]" <<<"$loads" | head -5; then
  fail "a library loaded on first use was loaded before the first window"
fi
echo "PASS"
