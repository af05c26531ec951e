// What a whole call on loopback needs besides the fakes: the door viewer's media made by real
// tools (the ffmpeg tool's H.264 test picture as an Annex-B stream, a GSM tone made by sox)
// and a wait for coturn to answer.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/stun_server.h"
#include "support/temp_dir.h"
#include "viewer/stun/stun.h"

namespace lintel::testing {

struct ViewerMediaFiles {
  std::string h264;  // Annex-B
  std::string gsm;   // 33-byte frames
};

inline std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool runQuiet(const std::string& cmd) {
  const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

// `seconds` of ffmpeg's 640 x 480 test picture at 25 a second (a key picture every `gop`, with
// its parameter sets) and of a 600 Hz tone.
inline ViewerMediaFiles viewerMediaFiles(const TempDir& dir, double seconds = 2.0, int gop = 10) {
  ViewerMediaFiles out;
  const std::string h264 = dir.file("viewer" + std::to_string(gop) + ".h264"), gsm = dir.file("viewer.gsm");
  const std::string frames = std::to_string(static_cast<int>(seconds * 25));
  if (runQuiet("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=640x480:rate=25 -frames:v " +
               frames +
               " -c:v libx264 -profile:v baseline -pix_fmt yuv420p -g " + std::to_string(gop) + " -bf 0 -threads 1 "
               "-bsf:v dump_extra=freq=keyframe -f h264 '" + h264 + "'"))
    out.h264 = readWhole(h264);
  if (runQuiet("sox -n -r 8000 -c 1 '" + gsm + "' synth " + std::to_string(seconds) + " sine 600 vol 0.3"))
    out.gsm = readWhole(gsm);
  return out;
}

// Sends binding requests to coturn until it answers (it needs a moment to start).
inline bool waitForStun(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to = loopback(port);
  StunMessage req;
  stun_init_message(&req, STUN_METHOD_BINDING, nullptr, 0);
  char out[64];
  const unsigned int len = stunEncodeMessage(&req, out, sizeof out, nullptr);
  bool answered = false;
  for (int i = 0; i < 100 && !answered; ++i) {
    sendto(fd, out, len, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd p{fd, POLLIN, 0};
    answered = poll(&p, 1, 100) == 1;
  }
  close(fd);
  return answered;
}

}  // namespace lintel::testing
