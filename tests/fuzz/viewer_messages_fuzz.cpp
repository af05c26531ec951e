// The viewer kit's JSON messages (signalling over the WebSocket and the cloud's answers): the
// lenient JSON reading, then every model that the kit builds from a message object. The
// WebSocket frames themselves are read by Qt's QWebSocket; what they carry comes here.
#include <QJsonObject>
#include <QString>

#include "fuzz_support.h"
#include "viewer/Call/transportapi/KitModels.h"
#include "viewer/WebSocket/Tools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lintel::fuzz::quietLogs();
  const QJsonValue parsed =
      Tools::analysisJson(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (!parsed.isObject()) return 0;
  const QJsonObject object = parsed.toObject();
  BindBody::fromJson(object);
  OnlinesModel::fromJson(object);
  YKBindReturnModel::fromJson(object);
  YKDeviceList::fromJson(object);
  YKDeviceInfo::fromJson(object);
  Alarms::fromJson(object);
  AlarmList::fromJson(object);
  RingS::fromJson(object);
  DoorBellList::fromJson(object);
  Tools::integerValue(object.value(QStringLiteral("code")));
  return 0;
}
