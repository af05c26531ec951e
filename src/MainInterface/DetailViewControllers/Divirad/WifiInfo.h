// The Wi-Fi network the computer is on, as NetworkManager tells it over D-Bus: the first
// wireless device with an active access point gives that access point's SSID.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

// On `bus`; nothing when NetworkManager does not answer or no wireless device is connected.
std::optional<QString> currentWifiSsid(const QDBusConnection& bus);
// On the system bus, or on the connection named with setWifiInfoConnectionName (tests).
std::optional<QString> currentWifiSsid();
void setWifiInfoConnectionName(const QString& name);
