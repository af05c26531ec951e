// Helpers of the video engine's tests: H.264 clips made by the ffmpeg tool, their NAL units,
// RTP-like packets for the play stream, a pin that counts pictures, and ffprobe's view of a
// file.
#pragma once

#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/utils/ref_pool.h"
#include "viewer/video/h264_rtp.h"
#include "viewer/rtp/pin.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace lintel::testing {

inline int runCommand(const std::string& cmd) {
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline std::string readOutput(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ffmpeg's lavfi test picture as Baseline H.264 (Annex B, parameter sets before each key
// picture), `frames` pictures, a key picture every `gop`.
inline std::string ffmpegClipArgs(int width, int height, int frames, int gop) {
  char args[512];
  snprintf(args, sizeof args,
           "-hide_banner -loglevel error -f lavfi -i testsrc=size=%dx%d:rate=25 -frames:v %d -c:v libx264 "
           "-profile:v baseline -pix_fmt yuv420p -g %d -bf 0 -threads 1 -bsf:v dump_extra=freq=keyframe",
           width, height, frames, gop);
  return args;
}

inline std::vector<uint8_t> makeClip(const TempDir& dir, int width, int height, int frames, int gop) {
  std::string out = dir.file("clip.h264");
  std::string cmd = "ffmpeg -y " + ffmpegClipArgs(width, height, frames, gop) + " -f h264 '" + out + "'";
  if (runCommand(cmd) != 0) return {};
  return readFile(out);
}

// The NAL units of an Annex B buffer, without their start codes.
inline std::vector<std::vector<uint8_t>> splitUnits(const std::vector<uint8_t>& bits) {
  std::vector<std::vector<uint8_t>> units;
  size_t code = 0;
  size_t at = h264_find_start_code(bits.data(), bits.size(), 0, &code);
  while (code != 0) {
    size_t start = at + code;
    size_t next = h264_find_start_code(bits.data(), bits.size(), start, &code);
    size_t end = next;
    while (end > start && bits[end - 1] == 0) --end;
    if (end > start) units.emplace_back(bits.begin() + start, bits.begin() + end);
    at = next;
  }
  return units;
}

inline int unitType(const std::vector<uint8_t>& unit) { return unit.empty() ? -1 : unit[0] & 0x1F; }

// One RTP payload as the demuxer hands it on.
struct Payload {
  std::vector<uint8_t> bytes;
  bool marker = false;
  int picture = -1;  // index of the access unit it belongs to
};

// Cuts a clip into payloads with our packetiser: each access unit (parameter sets and SEI go
// with the picture after them) is packetised alone and its last payload gets the marker.
inline std::vector<Payload> packetiseClip(const std::vector<uint8_t>& clip, unsigned mtu = H264_DEFAULT_MTU) {
  std::vector<Payload> out;
  std::vector<uint8_t> au;
  int picture = 0;
  for (const auto& unit : splitUnits(clip)) {
    au.insert(au.end(), {0, 0, 0, 1});
    au.insert(au.end(), unit.begin(), unit.end());
    int type = unitType(unit);
    if (type < 1 || type > 5) continue;
    h264_packetizer_t p;
    h264_packetizer_init(&p, mtu);
    unsigned pos = 0;
    std::vector<uint8_t> buf(mtu);
    while (pos < au.size()) {
      size_t len = 0;
      if (h264_packetize(&p, au.data(), au.size(), &pos, buf.data(), buf.size(), &len) != 0) break;
      if (len == 0) continue;
      out.push_back(Payload{std::vector<uint8_t>(buf.begin(), buf.begin() + len), false, picture});
    }
    if (!out.empty()) out.back().marker = true;
    au.clear();
    ++picture;
  }
  return out;
}

// Packets for a play stream, from a pool of their own.
class PacketSource {
 public:
  PacketSource() { ref_pool_create(&pool_, AVPACKET_SIZE(1500), 400); }
  ~PacketSource() { ref_pool_destroy(&pool_); }
  avpacket_t* make(const std::vector<uint8_t>& payload, int64_t seq, bool marker) {
    avpacket_t* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool_, 1));
    if (p == nullptr) return nullptr;
    p->kind = AVPACKET_KIND_VIDEO;
    p->offset = 12;
    if (!payload.empty()) memcpy(p->buf + 12, payload.data(), payload.size());
    p->len = (int32_t)payload.size();
    p->seq = seq;
    p->marker = marker ? 1 : 0;
    return p;
  }
  int freeCount() { return ref_pool_free_count(&pool_); }

 private:
  ref_pool_t pool_{};
};

// A pin that takes decoded pictures (the video play device's place).
struct PictureSink {
  pin_t base{};
  std::atomic<int> pictures{0};
  std::atomic<int> width{0}, height{0};
  PictureSink() {
    base.write = [](pin_t* self, avpacket_t* packet) {
      auto* sink = reinterpret_cast<PictureSink*>(self);
      auto* picture = reinterpret_cast<AVFrame*>(packet);
      sink->width = picture->width;
      sink->height = picture->height;
      sink->pictures++;
      return 0;
    };
  }
};

// ffprobe's streams, packets and format of a file as JSON (empty object when it fails).
inline nlohmann::json probe(const std::string& path, const std::string& extra = "") {
  std::string out = readOutput("ffprobe -v error -print_format json -show_format -show_streams -show_packets " + extra +
                               " '" + path + "' 2>/dev/null");
  auto j = nlohmann::json::parse(out, nullptr, false);
  return j.is_discarded() ? nlohmann::json::object() : j;
}

}  // namespace lintel::testing

namespace lintel::testing {

// One clip per test program: 640 x 480, 30 pictures, a key picture every 10.
inline const std::vector<uint8_t>& sharedClip() {
  static TempDir dir;
  static const std::vector<uint8_t> clip = makeClip(dir, 640, 480, 30, 10);
  return clip;
}

// Annex B bytes of one unit.
inline std::vector<uint8_t> withStartCode(const std::vector<uint8_t>& unit) {
  std::vector<uint8_t> out = {0, 0, 0, 1};
  out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

}  // namespace lintel::testing
