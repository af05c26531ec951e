// The kit API's call operations.
#include <memory>
#include <thread>

#include "viewer/Call/Call.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"

QString ZOVovizizoRuzeveziz::ostraOpenCall(const QString& uid, QWidget* showView, bool enableVideo) {
  // This expression holds the only reference made here to the new Call, so the object outlives
  // makeCall() only if something else has taken a share of it by then.
  return std::make_shared<Call>()->makeCall(uid, enableVideo, showView);
}

void ZOVovizizoRuzeveziz::ostraCloseCall(const std::optional<QString>& sid) { Call::hangup(sid); }

void ZOVovizizoRuzeveziz::ostraAudioRecordEnable(bool enable) {
  if (enable) Call::startRecordAudio();
  else Call::stopRecordAudio();
}

void ZOVovizizoRuzeveziz::ostraAudioPlayEnable(bool enable) {
  if (enable) Call::resumeAudioPlay();
  else Call::pauseAudioPlay();
}

int ZOVovizizoRuzeveziz::ostraSnapCapture(std::int32_t kind, const QString& fileurl) {
  // Kind 11 gives 864x480, kind 9 gives 640x360 and any other kind 640x480.
  const int width = kind == 11 ? 864 : 640;
  const int height = kind == 9 ? 360 : 480;
  Call::capture(fileurl, width, height);
  // Blocks the calling thread for the whole wait. The 0 returned afterwards does not depend on the
  // capture's outcome.
  std::this_thread::sleep_for(Call::snapshotWait());
  return 0;
}

int ZOVovizizoRuzeveziz::ostraVideoRecord(std::int32_t, const QString&) { return 0; }

int ZOVovizizoRuzeveziz::ostraStopVideoRecord() {
  Call::stopRecordVideo();
  return 0;
}
