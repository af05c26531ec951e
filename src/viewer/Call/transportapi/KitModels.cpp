/*
 * Turns JSON objects of the kit cloud into shared model objects. Each fromJson() creates a model
 * with its initial values, then lets a Reader look up one key at a time and call the matching
 * setter only when the value fits. Nested objects and arrays go through the fromJson() of their
 * own class, so a whole message is built in one call. The result is never null and no error is
 * reported: a message with wrong or missing keys simply yields a model with fewer properties
 * filled.
 */
#include "viewer/Call/transportapi/KitModels.h"

#include <QJsonArray>
#include <algorithm>
#include <limits>

#include "viewer/WebSocket/Tools.h"

namespace {

// Each reader leaves the property as it is when the key is absent or its value does not fit.
class Reader {
 public:
  // Keeps a reference, not a copy, so a Reader must not outlive the object it was given. Each
  // fromJson() uses it only as a local.
  explicit Reader(const QJsonObject& object) : object_(object) {}

  template <typename Model>
  void text(const char* key, Model& model, void (Model::*setter)(const QString&)) const {
    const QString value = Tools::textValue(object_.value(QLatin1String(key)));
    // Null and empty differ here: a null QString means there was no usable value, while an empty
    // one is stored.
    if (!value.isNull()) (model.*setter)(value);
  }

  template <typename Model>
  void int32(const char* key, Model& model, void (Model::*setter)(const std::int32_t&)) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    // An absent key reads as undefined and stops here, as do JSON null, arrays and objects.
    // Booleans pass.
    if (!value.isString() && !value.isDouble() && !value.isBool()) return;
    // Read at 64 bits first, so that an oversized number is clamped instead of wrapped: 3000000000
    // becomes 2147483647, not -1294967296.
    const std::int64_t wide = Tools::integerValue(value);
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    (model.*setter)(static_cast<std::int32_t>(std::clamp(wide, lo, hi)));
  }

  // Accepts the same kinds of value as int32() but needs no clamping, since the property is as
  // wide as the value read.
  template <typename Model>
  void int64(const char* key, Model& model, void (Model::*setter)(const std::int64_t&)) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    if (!value.isString() && !value.isDouble() && !value.isBool()) return;
    (model.*setter)(Tools::integerValue(value));
  }

  template <typename Model>
  void texts(const char* key, Model& model, void (Model::*setter)(const std::optional<QStringList>&)) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    // Anything but an array leaves the property absent, whereas an empty array stores a present,
    // empty list. Callers can tell the two apart.
    if (!value.isArray()) return;
    QStringList list;
    for (const QJsonValue& element : value.toArray()) {
      const QString text = Tools::textValue(element);
      // Elements without a text value are skipped, so positions in the list may differ from those
      // in the message.
      if (!text.isNull()) list.append(text);
    }
    (model.*setter)(list);
  }

  // Makes a new model for each object in the array and skips other elements: two objects with a
  // number between them give a list of two. Order is kept and duplicates are not merged.
  template <typename Element, typename Model>
  void models(const char* key, Model& model, void (Model::*setter)(const KitList<Element>&)) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    if (!value.isArray()) return;
    QList<std::shared_ptr<Element>> list;
    for (const QJsonValue& element : value.toArray())
      if (element.isObject()) list.append(Element::fromJson(element.toObject()));
    (model.*setter)(list);
  }

 private:
  const QJsonObject& object_;
};

}  // namespace

// An empty object still gives a model, with null texts and role 0.
std::shared_ptr<BindBody> BindBody::fromJson(const QJsonObject& object) {
  auto m = std::make_shared<BindBody>();
  Reader r(object);
  r.text("name", *m, &BindBody::setName);
  r.text("nick", *m, &BindBody::setNick);
  r.int32("role", *m, &BindBody::setRole);
  r.text("bid", *m, &BindBody::setBid);
  return m;
}

std::shared_ptr<OnlinesModel> OnlinesModel::fromJson(const QJsonObject& object) {
  auto m = std::make_shared<OnlinesModel>();
  Reader r(object);
  r.text("bid", *m, &OnlinesModel::setBid);
  r.text("uid", *m, &OnlinesModel::setUid);
  r.text("nid", *m, &OnlinesModel::setNid);
  r.int32("status", *m, &OnlinesModel::setStatus);
  r.text("localupg", *m, &OnlinesModel::setLocalupg);
  r.text("remoteupg", *m, &OnlinesModel::setRemoteupg);
  return m;
}

std::shared_ptr<YKBindReturnModel> YKBindReturnModel::fromJson(const QJsonObject& object) {
  auto m = std::make_shared<YKBindReturnModel>();
  Reader r(object);
  r.text("method", *m, &YKBindReturnModel::setMethod);
  r.text("code", *m, &YKBindReturnModel::setCode);
  const QJsonValue added = object.value(QStringLiteral("added_bdy"));
  // Reader handles arrays of models but not a single one, so this object is read by hand. When it
  // is missing or not an object, the pointer stays null and must be checked before use.
  if (added.isObject()) m->setAdded_bdy(BindBody::fromJson(added.toObject()));
  r.models<OnlinesModel>("onlines", *m, &YKBindReturnModel::setOnlines);
  return m;
}

// Either list may be absent independently of the other, so test each optional before reading it.
std::shared_ptr<YKDeviceList> YKDeviceList::fromJson(const QJsonObject& object) {
  auto m = std::make_shared<YKDeviceList>();
  Reader r(object);
  r.text("method", *m, &YKDeviceList::setMethod);
  r.models<BindBody>("bdylist", *m, &YKDeviceList::setBdylist);
  r.models<OnlinesModel>("onlines", *m, &YKDeviceList::setOnlines);
  return m;
}

// A number missing from the message stays 0 and cannot be told from a reported 0. Storage sizes
// above 2147483647 are held at that limit.
std::shared_ptr<YKDeviceInfo> YKDeviceInfo::fromJson(const QJsonObject& object) {
  auto m = std::make_shared<YKDeviceInfo>();
  Reader r(object);
  r.text("method", *m, &YKDeviceInfo::setMethod);
  r.text("from", *m, &YKDeviceInfo::setFrom);
  r.text("to", *m, &YKDeviceInfo::setTo);
  r.int32("battery_level", *m, &YKDeviceInfo::setBattery_level);
  r.int32("battery_status", *m, &YKDeviceInfo::setBattery_status);
  r.int32("storage_total_size", *m, &YKDeviceInfo::setStorage_total_size);
  r.int32("storage_free_size", *m, &YKDeviceInfo::setStorage_free_size);
  r.text("wifi_config", *m, &YKDeviceInfo::setWifi_config);
  r.int32("wifi_level", *m, &YKDeviceInfo::setWifi_level);
  r.int32("alarm_enable", *m, &YKDeviceInfo::setAlarm_enable);
  r.int32("db_light_enable", *m, &YKDeviceInfo::setDb_light_enable);
  r.text("sw_version", *m, &YKDeviceInfo::setSw_version);
  r.text("hw_version", *m, &YKDeviceInfo::setHw_version);
  r.text("sn", *m, &YKDeviceInfo::setSn);
  r.text("device_type", *m, &YKDeviceInfo::setDevice_type);
  r.text("support_type", *m, &YKDeviceInfo::setSupport_type);
  r.text("doorbell_ring", *m, &YKDeviceInfo::setDoorbell_ring);
  r.text("doorbell_ring_name", *m, &YKDeviceInfo::setDoorbell_ring_name);
  return m;
}

// The isSelceted and isRead flags are not taken from the message: they start false and are changed
// only through their setters.
std::shared_ptr<Alarms> Alarms::fromJson(const QJsonObject& object) {
  auto m = std::make_shared<Alarms>();
  Reader r(object);
  r.text("aid", *m, &Alarms::setAid);
  r.texts("fid", *m, &Alarms::setFid);
  r.text("bid", *m, &Alarms::setBid);
  r.text("uid", *m, &Alarms::setUid);
  r.int32("type", *m, &Alarms::setType);
  r.texts("pvid", *m, &Alarms::setPvid);
  // Both times need the 64-bit reader: 1700000000000 is kept whole here, while int32() would cut
  // it to 2147483647.
  r.int64("create", *m, &Alarms::setCreate);
  r.int64("time", *m, &Alarms::setTime);
  return m;
}

// Parsing the same message twice gives separate Alarms objects, so a change reaches several lists
// only when they share the pointers from one parse.
std::shared_ptr<AlarmList> AlarmList::fromJson(const QJsonObject& object) {
  auto m = std::make_shared<AlarmList>();
  Reader r(object);
  r.text("method", *m, &AlarmList::setMethod);
  r.int32("offset", *m, &AlarmList::setOffset);
  r.int32("limit", *m, &AlarmList::setLimit);
  r.int32("max", *m, &AlarmList::setMax);
  r.models<Alarms>("alarms", *m, &AlarmList::setAlarms);
  r.text("alarmDevSn", *m, &AlarmList::setAlarmDevSn);
  r.text("code", *m, &AlarmList::setCode);
  return m;
}

std::shared_ptr<RingS> RingS::fromJson(const QJsonObject& object) {
  auto m = std::make_shared<RingS>();
  Reader r(object);
  r.text("fid", *m, &RingS::setFid);
  r.text("bid", *m, &RingS::setBid);
  r.int64("ringtime", *m, &RingS::setRingtime);
  return m;
}

// Follows the shape of AlarmList, but a "code" key in this message is ignored because the model
// has no property for it.
std::shared_ptr<DoorBellList> DoorBellList::fromJson(const QJsonObject& object) {
  auto m = std::make_shared<DoorBellList>();
  Reader r(object);
  r.text("method", *m, &DoorBellList::setMethod);
  r.int32("offset", *m, &DoorBellList::setOffset);
  r.int32("limit", *m, &DoorBellList::setLimit);
  r.int32("max", *m, &DoorBellList::setMax);
  r.models<RingS>("rings", *m, &DoorBellList::setRings);
  return m;
}
