// What the lock record tests share: a lock, its two files cleared, and the files read back
// through Python's plistlib as plain JSON (strings, numbers, arrays, objects).
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <memory>
#include <string>

#include "support/long_names.h"
#include "MainInterface/DetailViewControllers/DoorLock/DoorLockTools.h"
#include "gateway/GatewayModels.h"
#include "platform/value.h"
#include "support/plist_reader.h"

namespace locktest {

inline std::shared_ptr<DeviceInfo> lockDevice(std::uint32_t uid = 0x10005, const char* name = "Door") {
  auto d = std::make_shared<DeviceInfo>();
  d->setUId(uid);
  d->setDeviceId(10);
  d->setDeviceName(lintel::testing::longName(name));
  return d;
}

// Names a user of `lock` (stored as the users screen stores a nickname; in the long-names pass
// as long as that screen's field takes).
inline void saveLockUser(const DeviceInfo& lock, const std::string& id, const std::string& nickname) {
  using lintel::testing::LimitUnit;
  DoorLockTools::defaultTools().saveUserTolocalFileWithDeviceInfo(
      lock, id, lintel::testing::longName(nickname, lintel::testing::kLongLockUserCharacters, LimitUnit::Characters));
}

inline void removeLockFiles(const DeviceInfo& lock) {
  std::error_code ec;
  for (const std::string& p : {DoorLockTools::historyFilePath(lock.uId()), DoorLockTools::usersFilePath(lock.uId())}) {
    std::filesystem::remove(p, ec);
    std::filesystem::remove(p + ".corrupt", ec);
  }
}

// plistlib's typed JSON ({"string": "x"}, {"array": [...]}, ...) made plain.
inline QJsonValue plain(const QJsonValue& typed) {
  const QJsonObject o = typed.toObject();
  if (o.contains("array")) {
    QJsonArray out;
    for (const QJsonValue& v : o.value("array").toArray()) out.append(plain(v));
    return out;
  }
  if (o.contains("dict")) {
    QJsonObject out;
    const QJsonObject d = o.value("dict").toObject();
    for (auto it = d.begin(); it != d.end(); ++it) out.insert(it.key(), plain(it.value()));
    return out;
  }
  return o.isEmpty() ? QJsonValue() : o.begin().value();
}

// The file as Python reads it (null when it cannot be read).
inline QJsonValue readByPython(const std::string& path) {
  const std::string json = lintel::testing::plistAsJsonByPython(path);
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]"));
  return doc.isArray() && doc.array().size() == 1 ? plain(doc.array().at(0)) : QJsonValue();
}

inline lintel::platform::Value opRecord(const std::string& user, const std::string& op, std::int64_t time,
                                        const char* type = "0") {
  return lintel::platform::Dictionary{{"userID", user}, {"operation", op}, {"time", std::to_string(time)}, {"type", type}};
}

// "time" of every record of a plain array, in order.
inline std::vector<std::int64_t> times(const QJsonValue& records) {
  std::vector<std::int64_t> out;
  for (const QJsonValue& r : records.toArray()) out.push_back(r.toObject().value("time").toString().toLongLong());
  return out;
}

}  // namespace locktest
