// Helpers shared by the hub's source files (not part of its public face).
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "gateway/GatewayModels.h"

namespace lintel::hub {

// True when `object` is a `className` or derives from one (by Qt class name).
bool isKindOf(const QObject* object, const char* className);
// True when `object` declares `method` (a slot or Q_INVOKABLE taking no arguments).
bool answers(const QObject* object, const char* method);
// Calls `method` on `object` at once; false when it does not answer.
bool invoke(QObject* object, const char* method);

inline QString qtext(const lintel::gateway::Text& t) { return t ? QString::fromStdString(*t) : QString(); }
QString localized(const char* key);

// The device tab's class name and the slot that reloads its table.
inline constexpr char kDeviceTab[] = "DeviceViewController";
inline constexpr char kReloadDevices[] = "reloadDeviceTableView";

}  // namespace lintel::hub
