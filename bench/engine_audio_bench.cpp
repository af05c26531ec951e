// The media engine's audio, per 200 ms buffer of the call's parameters (8000 Hz mono, 1600
// samples): talk-back encoding (speex preprocessor, ten GSM frames, the RTP packet) and
// playback decoding (ten GSM frames into one 3200-byte buffer). The counter "rt_percent"
// is the wall time spent as a percentage of the 200 ms of audio handled.
#include <benchmark/benchmark.h>
#include <math.h>

#include <chrono>
#include <vector>

#include "viewer/audio/audio_codec.h"
#include "viewer/audio/audio_record.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"

namespace {

void quiet(int, const char*, size_t, void*) {}

using Clock = std::chrono::steady_clock;

void reportRealTime(benchmark::State& state, Clock::time_point began) {
  double spent = std::chrono::duration<double>(Clock::now() - began).count();
  double audio = static_cast<double>(state.iterations()) * 0.2;
  state.counters["rt_percent"] = audio > 0 ? 100.0 * spent / audio : 0;
}

// A voice-like signal: two tones whose level rises and falls four times a second.
std::vector<int16_t> voice(int samples, int offset = 0) {
  std::vector<int16_t> out(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    double t = (offset + i) / 8000.0;
    double env = 0.5 + 0.5 * sin(2 * M_PI * 4 * t);
    out[static_cast<size_t>(i)] =
        static_cast<int16_t>(env * (5000 * sin(2 * M_PI * 440 * t) + 2000 * sin(2 * M_PI * 1250 * t)));
  }
  return out;
}

int release(pin_t*, avpacket_t* packet) {
  ref_pool_free(packet);
  return 0;
}

void BM_TalkBackEncodePerBuffer(benchmark::State& state) {
  log_set_sink(quiet, nullptr);
  pin_t* stream = nullptr;
  audiorecord_stream_create(&stream, ENGINE_CODEC_GSM, 0);
  pin_t out{};
  out.write = release;
  stream->set_output(stream, &out);
  std::vector<int16_t> pcm = voice(1600 * 50);
  size_t at = 0;
  Clock::time_point began = Clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(stream->write_buf(stream, reinterpret_cast<const uint8_t*>(pcm.data() + at), 3200));
    at = (at + 1600) % pcm.size();
  }
  reportRealTime(state, began);
  stream->destroy(stream);
  log_set_sink(nullptr, nullptr);
}
BENCHMARK(BM_TalkBackEncodePerBuffer);

void BM_PlaybackDecodePerBuffer(benchmark::State& state) {
  audio_codec_t codec{};
  audio_factory_codec_create(&codec, ENGINE_CODEC_GSM);
  std::vector<int16_t> pcm = voice(1600 * 50);
  std::vector<uint8_t> gsm(50 * 330);
  audio_codec_encode(&codec, pcm.data(), static_cast<int>(pcm.size()), gsm.data(), static_cast<int>(gsm.size()));
  std::vector<uint8_t> out(3200);
  size_t at = 0;
  Clock::time_point began = Clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(audio_codec_decode(&codec, gsm.data() + at, 330, out.data(), 3200));
    at = (at + 330) % gsm.size();
  }
  reportRealTime(state, began);
  audio_codec_destroy(&codec);
}
BENCHMARK(BM_PlaybackDecodePerBuffer);

}  // namespace
