// The far side of a call for the player's tests: the door viewer's media made by real tools
// (the ffmpeg tool's H.264 RTP stream, a GSM tone made by sox), an audio clock that runs faster
// than real time, and measurements of what came out (tones in PCM, talk-back packets).
#pragma once

#include <arpa/inet.h>
#include <math.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/tone.h"
#include "viewer/audio/audio_device.h"

namespace lintel::testing {

inline int runTool(const std::string& cmd) {
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// RTP packets (header and payload, as they travel) of the viewer's two streams.
struct ViewerMedia {
  std::vector<std::string> video;  // payload type 98, in sending order
  std::vector<std::string> audio;  // payload type 3, 10 GSM frames (200 ms) each
  // Video and audio interleaved as a viewer sends them: an audio packet every few video ones.
  std::vector<std::string> interleaved() const {
    std::vector<std::string> out;
    size_t every = audio.empty() ? 0 : std::max<size_t>(1, video.size() / audio.size());
    size_t a = 0;
    for (size_t i = 0; i < video.size(); ++i) {
      out.push_back(video[i]);
      if (every != 0 && (i + 1) % every == 0 && a < audio.size()) out.push_back(audio[a++]);
    }
    while (a < audio.size()) out.push_back(audio[a++]);
    return out;
  }
};

inline int rtpPayloadType(const std::string& rtp) { return rtp.size() >= 2 ? static_cast<uint8_t>(rtp[1]) & 0x7F : -1; }

// ffmpeg's test picture, `frames` pictures of 640 x 480 at 25 a second with a key picture every
// `gop`, sent by the ffmpeg tool as an RTP stream (payload type 98) to a socket of ours.
inline std::vector<std::string> ffmpegVideoRtp(int frames, int gop) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int size = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  std::vector<std::string> packets;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char buf[2048];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      int r = poll(&p, 1, 20);
      if (r <= 0) {
        if (done) break;
        continue;
      }
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n >= 12 && (static_cast<uint8_t>(buf[1]) & 0x7F) == 98) packets.emplace_back(buf, static_cast<size_t>(n));
    }
  });
  char cmd[1024];
  snprintf(cmd, sizeof cmd,
           "ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=640x480:rate=25 -frames:v %d "
           "-c:v libx264 -profile:v baseline -pix_fmt yuv420p -g %d -bf 0 -threads 1 "
           "-bsf:v dump_extra=freq=keyframe -payload_type 98 -f rtp 'rtp://127.0.0.1:%d' >/dev/null 2>&1",
           frames, gop, ntohs(a.sin_port));
  int rc = runTool(cmd);
  done = true;
  reader.join();
  close(fd);
  if (rc != 0) packets.clear();
  return packets;
}

// A tone of `seconds` made by sox as GSM 06.10, cut into RTP packets of 10 frames.
inline std::vector<std::string> soxGsmRtp(const TempDir& dir, double seconds, int hz) {
  std::string gsm = dir.file("viewer.gsm");
  if (runTool("sox -n -r 8000 -c 1 '" + gsm + "' synth " + std::to_string(seconds) + " sine " + std::to_string(hz) +
              " vol 0.3") != 0)
    return {};
  std::vector<uint8_t> bytes = fileBytes(gsm);
  std::vector<std::string> packets;
  const size_t kPacket = 330;
  uint16_t seq = 1000;
  uint32_t ts = 0;
  for (size_t at = 0; at + kPacket <= bytes.size(); at += kPacket) {
    std::string rtp(12, '\0');
    rtp[0] = static_cast<char>(0x80);
    rtp[1] = 3;
    rtp[2] = static_cast<char>(seq >> 8);
    rtp[3] = static_cast<char>(seq);
    for (int i = 0; i < 4; ++i) rtp[4 + i] = static_cast<char>(ts >> (24 - 8 * i));
    rtp[8] = 0x0A;
    rtp[11] = 0x03;
    rtp.append(reinterpret_cast<const char*>(bytes.data() + at), kPacket);
    packets.push_back(std::move(rtp));
    ++seq;
    ts += 1600;
  }
  return packets;
}

// A WAV tone for talk-back capture through the file backend.
inline bool soxWav(const std::string& path, double seconds, int hz) {
  return runTool("sox -n -r 8000 -c 1 -b 16 -e signed '" + path + "' synth " + std::to_string(seconds) + " sine " +
                 std::to_string(hz) + " vol 0.3") == 0;
}

// Talk-back RTP payloads (GSM) decoded by sox into 16-bit samples.
inline std::vector<int16_t> soxDecodeGsm(const TempDir& dir, const std::vector<std::string>& rtp_packets) {
  std::string gsm = dir.file("talk.gsm"), raw = dir.file("talk.raw");
  {
    std::ofstream out(gsm, std::ios::binary);
    for (const auto& p : rtp_packets)
      if (p.size() > 12) out.write(p.data() + 12, static_cast<std::streamsize>(p.size() - 12));
  }
  if (runTool("sox -t gsm -r 8000 -c 1 '" + gsm + "' -t raw -e signed -b 16 '" + raw + "'") != 0) return {};
  std::vector<uint8_t> bytes = fileBytes(raw);
  std::vector<int16_t> pcm(bytes.size() / 2);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return pcm;
}

inline std::vector<int16_t> pcmFile(const std::string& path) {
  std::vector<uint8_t> bytes = fileBytes(path);
  std::vector<int16_t> pcm(bytes.size() / 2);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return pcm;
}

inline double rmsOf(const int16_t* s, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<double>(s[i]) * s[i];
  return n == 0 ? 0 : sqrt(sum / static_cast<double>(n));
}

// The loudest 200 ms of `pcm`: its level and its frequency.
struct ToneFound {
  double rms = 0;
  double hz = 0;
};
inline ToneFound loudestBuffer(const std::vector<int16_t>& pcm) {
  ToneFound best;
  size_t at = 0;
  for (size_t i = 0; i + 1600 <= pcm.size(); i += 1600) {
    double r = rmsOf(pcm.data() + i, 1600);
    if (r > best.rms) {
      best.rms = r;
      at = i;
    }
  }
  if (best.rms > 0) best.hz = strongestHz(pcm.data() + at, 1600);
  return best;
}

// Audio time running `factor` times faster than the monotonic clock, so that the play loop and
// the file capture get through their buffers in a fraction of real time.
class FastAudioClock {
 public:
  explicit FastAudioClock(int factor) : factor_(factor) {
    clock_gettime(CLOCK_MONOTONIC, &base_);
    audio_clock_t c{&FastAudioClock::now, &FastAudioClock::sleepUntil, this};
    audio_clock_install(&c);
  }
  ~FastAudioClock() { audio_clock_install(nullptr); }
  FastAudioClock(const FastAudioClock&) = delete;
  FastAudioClock& operator=(const FastAudioClock&) = delete;

 private:
  static int64_t ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }
  static void now(void* user, timespec* out) {
    auto* self = static_cast<FastAudioClock*>(user);
    timespec real;
    clock_gettime(CLOCK_MONOTONIC, &real);
    int64_t t = ns(self->base_) + (ns(real) - ns(self->base_)) * self->factor_;
    out->tv_sec = static_cast<time_t>(t / 1000000000);
    out->tv_nsec = static_cast<long>(t % 1000000000);
  }
  static void sleepUntil(void* user, const timespec* deadline, const int* cancel) {
    auto* self = static_cast<FastAudioClock*>(user);
    int64_t until = ns(self->base_) + (ns(*deadline) - ns(self->base_)) / self->factor_;
    for (;;) {
      if (cancel != nullptr && __atomic_load_n(cancel, __ATOMIC_ACQUIRE)) return;
      timespec real;
      clock_gettime(CLOCK_MONOTONIC, &real);
      int64_t left = until - ns(real);
      if (left <= 0) return;
      int64_t step = left < 2000000 ? left : 2000000;  // wake now and then to see a cancel
      timespec d{static_cast<time_t>(step / 1000000000), static_cast<long>(step % 1000000000)};
      nanosleep(&d, nullptr);
    }
  }
  int factor_;
  timespec base_{};
};

}  // namespace lintel::testing
