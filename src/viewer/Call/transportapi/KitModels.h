// Models of the kit cloud's messages: plain value holders, made from a message in one step by
// fromJson(). The mapping is lenient: a key that names a property fills it; a number given for
// a text property is kept as its decimal text, a decimal text given for an integer property as
// its integer value; a nested object or an array of objects becomes models of the declared
// class; unknown keys are ignored; a property without its key keeps its initial value (text,
// array and object absent, numbers 0).
//
// Lists hold shared models, so that a screen that changes one (a rename, a read mark) changes
// it for every list that shows it.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#define LINTEL_KIT_PROPERTY(Type, name, Setter)    \
 public:                                           \
  const Type& name() const { return name##_; }     \
  void Setter(const Type& value) { name##_ = value; } \
                                                   \
 private:                                          \
  Type name##_{};

template <typename T>
using KitList = std::optional<QList<std::shared_ptr<T>>>;

class BindBody {
  LINTEL_KIT_PROPERTY(QString, name, setName)
  LINTEL_KIT_PROPERTY(QString, nick, setNick)
  LINTEL_KIT_PROPERTY(std::int32_t, role, setRole)
  LINTEL_KIT_PROPERTY(QString, bid, setBid)
 public:
  static std::shared_ptr<BindBody> fromJson(const QJsonObject& object);
};

class OnlinesModel {
  LINTEL_KIT_PROPERTY(QString, bid, setBid)
  LINTEL_KIT_PROPERTY(QString, uid, setUid)
  LINTEL_KIT_PROPERTY(QString, nid, setNid)
  LINTEL_KIT_PROPERTY(std::int32_t, status, setStatus)
  LINTEL_KIT_PROPERTY(QString, localupg, setLocalupg)
  LINTEL_KIT_PROPERTY(QString, remoteupg, setRemoteupg)
 public:
  static std::shared_ptr<OnlinesModel> fromJson(const QJsonObject& object);
};

class YKBindReturnModel {
  LINTEL_KIT_PROPERTY(QString, method, setMethod)
  LINTEL_KIT_PROPERTY(QString, code, setCode)
  LINTEL_KIT_PROPERTY(std::shared_ptr<BindBody>, added_bdy, setAdded_bdy)
  LINTEL_KIT_PROPERTY(KitList<OnlinesModel>, onlines, setOnlines)
 public:
  static std::shared_ptr<YKBindReturnModel> fromJson(const QJsonObject& object);
};

class YKDeviceList {
  LINTEL_KIT_PROPERTY(QString, method, setMethod)
  LINTEL_KIT_PROPERTY(KitList<BindBody>, bdylist, setBdylist)
  LINTEL_KIT_PROPERTY(KitList<OnlinesModel>, onlines, setOnlines)
 public:
  static std::shared_ptr<YKDeviceList> fromJson(const QJsonObject& object);
};

class YKDeviceInfo {
  LINTEL_KIT_PROPERTY(QString, method, setMethod)
  LINTEL_KIT_PROPERTY(QString, from, setFrom)
  LINTEL_KIT_PROPERTY(QString, to, setTo)
  LINTEL_KIT_PROPERTY(std::int32_t, battery_level, setBattery_level)
  LINTEL_KIT_PROPERTY(std::int32_t, battery_status, setBattery_status)
  LINTEL_KIT_PROPERTY(std::int32_t, storage_total_size, setStorage_total_size)
  LINTEL_KIT_PROPERTY(std::int32_t, storage_free_size, setStorage_free_size)
  LINTEL_KIT_PROPERTY(QString, wifi_config, setWifi_config)
  LINTEL_KIT_PROPERTY(std::int32_t, wifi_level, setWifi_level)
  LINTEL_KIT_PROPERTY(std::int32_t, alarm_enable, setAlarm_enable)
  LINTEL_KIT_PROPERTY(std::int32_t, db_light_enable, setDb_light_enable)
  LINTEL_KIT_PROPERTY(QString, sw_version, setSw_version)
  LINTEL_KIT_PROPERTY(QString, hw_version, setHw_version)
  LINTEL_KIT_PROPERTY(QString, sn, setSn)
  LINTEL_KIT_PROPERTY(QString, device_type, setDevice_type)
  LINTEL_KIT_PROPERTY(QString, support_type, setSupport_type)
  LINTEL_KIT_PROPERTY(QString, doorbell_ring, setDoorbell_ring)
  LINTEL_KIT_PROPERTY(QString, doorbell_ring_name, setDoorbell_ring_name)
 public:
  static std::shared_ptr<YKDeviceInfo> fromJson(const QJsonObject& object);
};

class Alarms {
  LINTEL_KIT_PROPERTY(QString, aid, setAid)
  LINTEL_KIT_PROPERTY(std::optional<QStringList>, fid, setFid)
  LINTEL_KIT_PROPERTY(QString, bid, setBid)
  LINTEL_KIT_PROPERTY(QString, uid, setUid)
  LINTEL_KIT_PROPERTY(std::int32_t, type, setType)
  LINTEL_KIT_PROPERTY(std::optional<QStringList>, pvid, setPvid)
  LINTEL_KIT_PROPERTY(std::int64_t, create, setCreate)
  LINTEL_KIT_PROPERTY(std::int64_t, time, setTime)
  LINTEL_KIT_PROPERTY(bool, isSelceted, setIsSelceted)
  LINTEL_KIT_PROPERTY(bool, isRead, setIsRead)
 public:
  static std::shared_ptr<Alarms> fromJson(const QJsonObject& object);
};

class AlarmList {
  LINTEL_KIT_PROPERTY(QString, method, setMethod)
  LINTEL_KIT_PROPERTY(std::int32_t, offset, setOffset)
  LINTEL_KIT_PROPERTY(std::int32_t, limit, setLimit)
  LINTEL_KIT_PROPERTY(std::int32_t, max, setMax)
  LINTEL_KIT_PROPERTY(KitList<Alarms>, alarms, setAlarms)
  LINTEL_KIT_PROPERTY(QString, alarmDevSn, setAlarmDevSn)
  LINTEL_KIT_PROPERTY(QString, code, setCode)
 public:
  static std::shared_ptr<AlarmList> fromJson(const QJsonObject& object);
};

class RingS {
  LINTEL_KIT_PROPERTY(QString, fid, setFid)
  LINTEL_KIT_PROPERTY(QString, bid, setBid)
  LINTEL_KIT_PROPERTY(std::int64_t, ringtime, setRingtime)
 public:
  static std::shared_ptr<RingS> fromJson(const QJsonObject& object);
};

class DoorBellList {
  LINTEL_KIT_PROPERTY(QString, method, setMethod)
  LINTEL_KIT_PROPERTY(std::int32_t, offset, setOffset)
  LINTEL_KIT_PROPERTY(std::int32_t, limit, setLimit)
  LINTEL_KIT_PROPERTY(std::int32_t, max, setMax)
  LINTEL_KIT_PROPERTY(KitList<RingS>, rings, setRings)
 public:
  static std::shared_ptr<DoorBellList> fromJson(const QJsonObject& object);
};

#undef LINTEL_KIT_PROPERTY
