// The demo household's door viewers: the viewer kit's cloud (FakeKitCloud) with two bound
// viewers, "Front door" online and "Back door" offline, the simulated door viewer behind the
// online one, and the servers a call needs on 127.0.0.1 (a STUN responder for the phone's
// address gathering, a TURN server that carries the call).
//
// The cloud keeps what a viewer keeps: its settings (motion alarm, doorbell light and
// ringtone, nickname) between openings, its alarms (a picture, a picture archive, a video
// clip, each with a thumbnail, then older pictures: two pages) and its visitor rings with
// their pictures (two pages), served as files; deletions and removal stick. Only the online
// viewer answers what is sent to it, under its uid or its bound id; on raiseAlarm() it raises
// a new alarm. On ring() the online viewer rings the phone logged in to the cloud and
// then stores a visitor picture; an answered call gets the moving test picture (H.264) and
// a chime (GSM) over TURN, looped until the phone hangs up, and the phone's talk-back.
//
// Everything runs on the thread of the Qt event loop; `say` gets one line per event played.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "fakes/FakeTurnServer.h"
#include "fakes/qt/FakeKitCloud.h"
#include "fakes/qt/SimulatedDoorViewer.h"

namespace lintel::demo {

class DemoViewerHousehold : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kOnlineBid = "B1";
  static constexpr const char* kOnlineUid = "D1";
  static constexpr const char* kOnlineName = "Front door";
  static constexpr const char* kOfflineBid = "B2";
  static constexpr const char* kOfflineName = "Back door";

  struct Viewer {
    QString bid, name, nick;
    QString uid;  // empty while offline
    QJsonObject info;  // the "deviceinfo_result" fields
    QJsonObject pir;   // the "alarm_get_result" fields
    QList<QJsonObject> alarms;  // newest first
    QList<QJsonObject> rings;   // newest first
  };

  using Say = std::function<void(const std::string&)>;
  explicit DemoViewerHousehold(Say say);
  ~DemoViewerHousehold() override;

  // The servers listen (the viewer's media are made too unless no H.264 encoder is there,
  // which is said).
  bool ready() const { return ready_; }
  testing::FakeKitCloud& cloud() { return cloud_; }
  testing::SimulatedDoorViewer& viewer() { return *viewer_; }
  const QList<Viewer>& viewers() const { return viewers_; }
  const Viewer* viewerByBid(const QString& bid) const;
  // Gives every viewer the nickname `rename` makes of its own.
  void renameAll(const std::function<QString(const QString&)>& rename) {
    for (Viewer& v : viewers_) v.nick = rename(v.nick);
  }
  int stunRequests() const { return stunRequests_; }

  // The online viewer rings the phone logged in to the cloud; false (and said) when no phone
  // is logged in or the viewer was removed.
  bool ring();
  // The online viewer raises a motion alarm (a picture): stored with the others and sent to
  // the phone logged in to the cloud ("newalm"); false (and said) as for ring().
  bool raiseAlarm();

  // Records beyond the first few, so that the alarm list and the visitor log have two pages.
  static constexpr int kOlderAlarms = 22;
  static constexpr int kMoreRings = 20;

 private:
  Viewer* find(const QString& bid);
  Viewer* online(const QString& uid);
  void script();
  QString addFile(const QByteArray& bytes);
  QJsonObject makeAlarm(const Viewer& v, int type, std::int64_t time, const QString& fid, int picture);
  void addAlarms(Viewer& v, std::int64_t now);
  void addRing(Viewer& v, std::int64_t time);
  void answerStun();
  void watchCall();

  Say say_;
  testing::FakeKitCloud cloud_;
  fakes::FakeTurnServer turn_;
  QUdpSocket stun_;
  std::unique_ptr<testing::SimulatedDoorViewer> viewer_;
  QList<Viewer> viewers_;
  bool ready_ = false;
  int stunRequests_ = 0;
  int fileCount_ = 0;
  int alarmCount_ = 0;
  int ringCount_ = 0;
  QTimer callWatch_;
  bool inCall_ = false;
  bool heardTalkBack_ = false;
  int videoAtStart_ = 0;
  int closesSeen_ = 0;
};

}  // namespace lintel::demo
