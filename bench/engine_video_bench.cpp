// The video engine's live path for a 20 s 720p clip: RTP payloads through the video play
// stream (sequence queue, RFC 6184 unpacketising, H.264 decoding on one thread) to the call's
// display drawing every picture into a 375 x 667 view, against the ffmpeg tool decoding the
// same stream alone with one thread (`ffmpeg -threads 1 -i clip.h264 -f null -`) and against
// the same decoding in process. All are measured in the same run.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"
#include "viewer/video/h264_rtp.h"
#include "viewer/display/display_capture.h"
#include "viewer/display/display_ios.h"
#include "viewer/video/video_decoder.h"
#include "viewer/video/vplay_stream.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

void quiet(int, const char*, size_t, void*) {}

struct Clip {
  lintel::testing::TempDir dir;
  std::string path;
  std::vector<std::vector<uint8_t>> payloads;
  std::vector<bool> markers;
  int pictures = 0;
};

// 20 s of ffmpeg's moving test picture at 1280 x 720, 25 pictures a second, Baseline, a key
// picture every 50, parameter sets in band; packetised with the engine's own packetiser.
const Clip& clip() {
  static Clip* c = [] {
    auto* c = new Clip;
    c->path = c->dir.file("clip720.h264");
    std::string cmd =
        "ffmpeg -y -hide_banner -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=25 -t 20 -c:v libx264 "
        "-preset veryfast -profile:v baseline -pix_fmt yuv420p -g 50 -b:v 2M -bsf:v dump_extra=freq=keyframe -f h264 '" +
        c->path + "'";
    if (std::system(cmd.c_str()) != 0) return c;
    FILE* f = fopen(c->path.c_str(), "rb");
    std::vector<uint8_t> bits;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bits.insert(bits.end(), buf, buf + n);
    fclose(f);
    // One access unit at a time: parameter sets and SEI go with the picture after them.
    std::vector<uint8_t> au;
    size_t code = 0;
    size_t at = h264_find_start_code(bits.data(), bits.size(), 0, &code);
    while (code != 0) {
      size_t start = at + code;
      size_t next = h264_find_start_code(bits.data(), bits.size(), start, &code);
      au.insert(au.end(), {0, 0, 0, 1});
      au.insert(au.end(), bits.begin() + start, bits.begin() + next);
      int type = bits[start] & 0x1F;
      at = next;
      if (type < 1 || type > 5) continue;
      h264_packetizer_t p;
      h264_packetizer_init(&p, H264_DEFAULT_MTU);
      unsigned pos = 0;
      std::vector<uint8_t> out(H264_DEFAULT_MTU);
      while (pos < au.size()) {
        size_t len = 0;
        if (h264_packetize(&p, au.data(), au.size(), &pos, out.data(), out.size(), &len) != 0) break;
        if (len == 0) continue;
        c->payloads.emplace_back(out.begin(), out.begin() + len);
        c->markers.push_back(false);
      }
      c->markers.back() = true;
      au.clear();
      c->pictures++;
    }
    return c;
  }();
  return *c;
}

// The display's end of the path: every picture drawn into a phone-sized view.
struct DisplayOutput {
  pin_t base{};
  display_capture_t view{375, 667};
  display_t display{};
  std::atomic<int> pictures{0};
  DisplayOutput() {
    display_create(&display, view.window());
    base.write = [](pin_t* self, avpacket_t* packet) {
      auto* out = reinterpret_cast<DisplayOutput*>(self);
      if (out->display.render(&out->display, reinterpret_cast<AVFrame*>(packet)) == 0) out->pictures++;
      return 0;
    };
  }
  ~DisplayOutput() { display_destroy(&display); }
};

void BM_LivePath(benchmark::State& state) {
  const Clip& c = clip();
  if (c.payloads.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  log_set_sink(quiet, nullptr);
  av_log_set_level(AV_LOG_QUIET);
  ref_pool_t pool{};
  ref_pool_create(&pool, AVPACKET_SIZE(1500), 400);
  const std::vector<uint8_t> sync = {0x09, 0xF0};
  for (auto _ : state) {
    DisplayOutput out;
    pin_t* stream = nullptr;
    vplay_stream_create(&stream);
    stream->set_output(stream, &out.base);
    auto begin = std::chrono::steady_clock::now();
    stream->start(stream);
    uint16_t seq = 1;
    auto send = [&](const std::vector<uint8_t>& payload, bool marker) {
      avpacket_t* p = nullptr;
      while ((p = static_cast<avpacket_t*>(ref_pool_alloc(&pool, 1))) == nullptr) std::this_thread::yield();
      p->kind = AVPACKET_KIND_VIDEO;
      p->offset = 0;
      memcpy(p->buf, payload.data(), payload.size());
      p->len = (int32_t)payload.size();
      p->seq = seq++;
      p->marker = marker;
      while (stream->write(stream, p) != 0) std::this_thread::yield();
    };
    send(sync, true);
    for (size_t i = 0; i < c.payloads.size(); ++i) send(c.payloads[i], c.markers[i]);
    while (out.pictures.load() < c.pictures) std::this_thread::sleep_for(std::chrono::microseconds(200));
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    stream->stop(stream);
    stream->destroy(stream);
  }
  ref_pool_destroy(&pool);
  log_set_sink(nullptr, nullptr);
  state.counters["pictures"] = c.pictures;
  state.counters["packets"] = (double)c.payloads.size();
}
BENCHMARK(BM_LivePath)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FfmpegToolDecodeAlone(benchmark::State& state) {
  const Clip& c = clip();
  if (c.payloads.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  std::string cmd = "ffmpeg -hide_banner -loglevel error -threads 1 -i '" + c.path + "' -f null - ";
  for (auto _ : state) {
    auto begin = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
  state.counters["pictures"] = c.pictures;
}
BENCHMARK(BM_FfmpegToolDecodeAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The decoder alone, in process, for reference: what the live path adds is the difference.
void BM_DecodeOnlyInProcess(benchmark::State& state) {
  const Clip& c = clip();
  av_log_set_level(AV_LOG_QUIET);
  log_set_sink(quiet, nullptr);
  std::vector<uint8_t> nal(VPLAY_NAL_BUF_SIZE);
  for (auto _ : state) {
    video_decoder_t dec;
    video_decoder_create(&dec);
    h264_unpacketizer_t u;
    h264_unpacketizer_init(&u);
    unsigned pos = 0;
    auto begin = std::chrono::steady_clock::now();
    for (size_t i = 0; i < c.payloads.size(); ++i) {
      bool complete = false;
      h264_unpacketize(&u, c.payloads[i].data(), c.payloads[i].size(), nal.data(), nal.size(), &pos, &complete);
      if (!complete) continue;
      int got = 0;
      video_decoder_decode(&dec, nal.data(), (int)pos, &got);
      pos = 0;
    }
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    video_decoder_destroy(&dec);
  }
  log_set_sink(nullptr, nullptr);
}
BENCHMARK(BM_DecodeOnlyInProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
