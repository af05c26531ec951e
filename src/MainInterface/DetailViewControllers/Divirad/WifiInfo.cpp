/*
 * Follows D-Bus objects from the device list to a wireless device, its access point and that
 * point's SSID. The calls block the caller's thread until an answer or a timeout. A property that
 * cannot be read comes back empty, which makes the search go on to the next device.
 */
#include "MainInterface/DetailViewControllers/Divirad/WifiInfo.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include "platform/log.h"

namespace {

constexpr char kService[] = "org.freedesktop.NetworkManager";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
// The limit holds for each call, so a lookup over several devices can take longer in all.
constexpr int kTimeoutMs = 2000;
constexpr unsigned kWifiDeviceType = 2;

QString& connectionName() {
  static QString name;
  return name;
}

QVariant property(const QDBusConnection& bus, const QString& path, const char* interface, const char* name) {
  QDBusInterface props(kService, path, kProperties, bus);
  props.setTimeout(kTimeoutMs);
  QDBusReply<QDBusVariant> reply = props.call(QStringLiteral("Get"), QString::fromLatin1(interface), QString::fromLatin1(name));
  // An invalid QVariant converts to 0, an empty path or empty bytes, so the caller needs no
  // separate error branch.
  return reply.isValid() ? reply.value().variant() : QVariant();
}

}  // namespace

std::optional<QString> currentWifiSsid(const QDBusConnection& bus) {
  if (!bus.isConnected()) return std::nullopt;
  QDBusInterface manager(kService, QStringLiteral("/org/freedesktop/NetworkManager"), kService, bus);
  manager.setTimeout(kTimeoutMs);
  QDBusReply<QList<QDBusObjectPath>> devices = manager.call(QStringLiteral("GetDevices"));
  if (!devices.isValid()) {
    LINTEL_LOGI("viewer", "no network information: %s", devices.error().message().toUtf8().constData());
    return std::nullopt;
  }
  for (const QDBusObjectPath& device : devices.value()) {
    if (property(bus, device.path(), "org.freedesktop.NetworkManager.Device", "DeviceType").toUInt() != kWifiDeviceType)
      continue;
    const QString ap = qvariant_cast<QDBusObjectPath>(
                           property(bus, device.path(), "org.freedesktop.NetworkManager.Device.Wireless", "ActiveAccessPoint"))
                           .path();
    // NetworkManager gives "/" as the path when no access point is active.
    if (ap.isEmpty() || ap == QLatin1String("/")) continue;
    const QByteArray ssid = property(bus, ap, "org.freedesktop.NetworkManager.AccessPoint", "Ssid").toByteArray();
    if (!ssid.isEmpty()) return QString::fromUtf8(ssid);
  }
  return std::nullopt;
}

std::optional<QString> currentWifiSsid() {
  if (connectionName().isEmpty()) return currentWifiSsid(QDBusConnection::systemBus());
  // Attaches to a connection already registered under this name; an unknown name gives an
  // unconnected bus, and so no SSID.
  return currentWifiSsid(QDBusConnection(connectionName()));
}

void setWifiInfoConnectionName(const QString& name) { connectionName() = name; }
