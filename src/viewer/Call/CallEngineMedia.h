// The media side of calls in the application: the engine bridge's transports and player, and
// the display view drawn inside the live view. Without the engine built in, every channel
// and player fails to be made (logged), so calls end in "timeout".
#pragma once

#include <memory>
#include <string>

#include "viewer/Call/CallMedia.h"

namespace lintel::viewer {

struct EngineCallMediaOptions {
  // Where the peer-to-peer transport learns its host address from (empty: the engine's
  // default). Loopback set-ups point it at 127.0.0.1.
  std::string localProbeIp;
  int localProbePort = 0;
  // A drawing surface to use instead of a display view (a capture surface in tests and
  // tools); the call then draws there whatever view it is given.
  void* surface = nullptr;
};

std::shared_ptr<CallMedia> makeEngineCallMedia(const EngineCallMediaOptions& options = {});
// Whether this build carries the media engine.
bool engineCallMediaAvailable();
// The engine's own log lines (standard output, no threshold) go to the application's log
// instead, tagged "engine": its debug and information lines at the debug level, its warnings
// as warnings, its errors and failed assertions as errors; so the default level shows only
// what went wrong. The FFmpeg libraries' lines (standard error) go there too, tagged
// "ffmpeg", at the debug level but for their fatal errors. For programs (the application,
// the demo); tests read the engine's lines themselves.
void sendEngineLinesToLog();

}  // namespace lintel::viewer
