// The audio device layer: file capture paced by the audio clock, WAV reading, file playback
// at the pace of the audio, the track's ring of busy buffers, and running without a device.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "support/engine_log.h"
#include "support/temp_dir.h"
#include "viewer/audio/audio_device.h"
#include "viewer/audio/audio_play.h"

using namespace lintel::testing;

namespace {

// Runs audio inputs, outputs and the play track against the file, null and PortAudio backends. The
// backend, and the test clock where one is used, are set up before the device is created. Small
// collectors record under a mutex what the callbacks deliver, since the test polls them while the
// device is running. In the paced tests the clock moves only once the device is asleep on it,
// which makes the counts exact; after stop the collectors are read without the lock.
struct Captured {
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> buffers;
  // Static so that it fits a plain function pointer, with the collector coming back through user.
  // The bytes are copied so that they can be compared after the callback has returned.
  static void on_input(void* user, uint8_t* data, int len) {
    auto* self = static_cast<Captured*>(user);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->buffers.emplace_back(data, data + len);
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return buffers.size();
  }
};

TEST(AudioInput, FileCaptureDeliversOneBufferPerBufferDurationThenStops) {
  TempDir dir;
  // 4700 samples are 9400 bytes, delivered as 3200, 3200 and 3000: the tail goes out as a short
  // buffer, without padding.
  std::vector<int16_t> pcm = tone(700, 5000, 1600 * 2 + 1500);  // two buffers and 3000 bytes
  writeSamples(dir.file("in.raw"), pcm);
  AudioBackend backend(AUDIO_BACKEND_FILE, dir.file("in.raw"));
  AudioTestClock clock;
  Captured got;
  audio_input_t* q = nullptr;
  ASSERT_EQ(audio_input_new(&q, 8000, 1, 3200, 16, Captured::on_input, &got), 0);
  EXPECT_EQ(audio_input_backend(q), AUDIO_BACKEND_FILE);
  EXPECT_EQ(audio_input_buffer_capacity(q), 3200);
  ASSERT_EQ(audio_input_start(q), 0);
  for (size_t i = 1; i <= 3; ++i) {
    // Without this wait the clock could move before the capture has set its next deadline, and the
    // count check below would race with the delivery.
    ASSERT_TRUE(waitUntil([&] { return clock.sleepers() == 1; }));
    EXPECT_EQ(got.count(), i - 1);  // a buffer is there only once its time has passed
    clock.advanceMs(200);
    ASSERT_TRUE(waitUntil([&] { return got.count() == i; }));
  }
  // Five more buffer durations pass after the file has run out, and the count must stay at three.
  clock.advanceMs(1000);
  audio_input_stop(q);
  ASSERT_EQ(got.count(), 3u);
  EXPECT_EQ(got.buffers[0].size(), 3200u);
  EXPECT_EQ(got.buffers[2].size(), 3000u);
  EXPECT_EQ(0, memcmp(got.buffers[1].data(), pcm.data() + 1600, 3200));
  audio_input_dispose(q);
}

TEST(AudioInput, ReadsTheSamplesOfAWavFileThatSoxWrote) {
  TempDir dir;
  ASSERT_TRUE(run("sox -n -r 8000 -c 1 -b 16 -e signed " + dir.file("tone.wav") + " synth 0.4 sine 900"));
  ASSERT_TRUE(run("sox " + dir.file("tone.wav") + " -t raw " + dir.file("tone.raw")));
  std::vector<uint8_t> raw = readFile(dir.file("tone.raw"));
  // 0.4 s at 8000 samples per second is 3200 samples, or 6400 bytes: exactly two buffers.
  ASSERT_EQ(raw.size(), 6400u);
  AudioBackend backend(AUDIO_BACKEND_FILE, dir.file("tone.wav"));
  // The test never advances this clock, so the capture's waits have to pass on their own.
  AudioTestClock clock(true);
  Captured got;
  audio_input_t* q = nullptr;
  ASSERT_EQ(audio_input_new(&q, 8000, 1, 3200, 16, Captured::on_input, &got), 0);
  ASSERT_EQ(audio_input_start(q), 0);
  ASSERT_TRUE(waitUntil([&] { return got.count() == 2; }));
  audio_input_stop(q);
  std::vector<uint8_t> joined(got.buffers[0]);
  joined.insert(joined.end(), got.buffers[1].begin(), got.buffers[1].end());
  // Equality with the headerless file shows that no byte of the WAV header is delivered as sound.
  EXPECT_EQ(joined, raw);
  audio_input_dispose(q);
}

TEST(AudioInput, WithoutAUsableCaptureFileCaptureDeliversNothing) {
  TempDir dir;
  // This file exists and is valid WAV, but its 8-bit samples do not match the 16 bits asked for,
  // so it ends like the missing one.
  ASSERT_TRUE(run("sox -n -r 8000 -c 1 -b 8 -e unsigned " + dir.file("u8.wav") + " synth 0.4 sine 900"));
  for (std::string path : {dir.file("missing.wav"), dir.file("u8.wav")}) {
    EngineLogCapture log;
    AudioBackend backend(AUDIO_BACKEND_FILE, path);
    Captured got;
    audio_input_t* q = nullptr;
    ASSERT_EQ(audio_input_new(&q, 8000, 1, 3200, 16, Captured::on_input, &got), 0);
    EXPECT_EQ(audio_input_backend(q), AUDIO_BACKEND_NULL) << path;
    EXPECT_EQ(log.count("no audio capture device"), 1) << path;
    // Starting succeeds on the null backend too, so a caller need not treat a missing device as an
    // error.
    EXPECT_EQ(audio_input_start(q), 0);
    audio_input_stop(q);
    EXPECT_EQ(got.count(), 0u);
    audio_input_dispose(q);
  }
}

// The only test here that opens PortAudio: its first opening in the process is the one where
// the sound libraries under it (ALSA, JACK) report what they find.
TEST(AudioInput, PortAudioWithoutADeviceFallsBackToTheNullBackendAndWritesNothingOnStandardError) {
  EngineLogCapture log;
  AudioBackend backend(AUDIO_BACKEND_PORTAUDIO);
  Captured got;
  audio_input_t* in = nullptr;
  audio_output_t* out = nullptr;
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(audio_input_new(&in, 8000, 1, 3200, 16, Captured::on_input, &got), 0);
  ASSERT_EQ(audio_output_new(&out, 8000, 1, 3200, 16, [](void*, int) {}, nullptr), 0);
  // Ends the capture, so it has to come after both openings for either one's output to be seen.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // What JACK had to say (no JACK server runs here) went to the engine's log, as debug lines.
  for (const std::string& line : log.lines()) {
    if (line.find("jack: ") == std::string::npos) continue;
    EXPECT_NE(line.find("[DEBG]"), std::string::npos) << line;
  }
  // A machine with a real device keeps PortAudio here, so the fallback is checked only when it
  // took place.
  if (audio_input_backend(in) == AUDIO_BACKEND_NULL) {
    EXPECT_EQ(log.count("no audio capture device"), 1);
    EXPECT_EQ(audio_input_start(in), 0);
    audio_input_stop(in);
    EXPECT_EQ(got.count(), 0u);
  }
  if (audio_output_backend(out) == AUDIO_BACKEND_NULL) {
    EXPECT_EQ(log.count("no audio play device"), 1);
  }
  audio_input_dispose(in);
  audio_output_dispose(out);
}

struct Played {
  std::mutex mutex;
  std::vector<int> order;
  // Records the index that was given to enqueue, which shows both the order and the number of
  // times each buffer comes back.
  static void on_played(void* user, int index) {
    auto* self = static_cast<Played*>(user);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->order.push_back(index);
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return order.size();
  }
};

TEST(AudioOutput, FilePlaybackKeepsThePaceOfTheAudioAndStopHandsBuffersBack) {
  TempDir dir;
  AudioBackend backend(AUDIO_BACKEND_FILE, "", dir.file("out.raw"));
  AudioTestClock clock;
  Played played;
  audio_output_t* q = nullptr;
  ASSERT_EQ(audio_output_new(&q, 8000, 1, 3200, 4, Played::on_played, &played), 0);
  std::vector<uint8_t> a(3200, 1), b(1600, 2), c(3200, 3);
  EXPECT_EQ(audio_output_enqueue(q, 0, a.data(), 3200), -1);  // not started
  ASSERT_EQ(audio_output_start(q), 0);
  ASSERT_EQ(audio_output_enqueue(q, 0, a.data(), 3200), 0);
  ASSERT_EQ(audio_output_enqueue(q, 1, b.data(), 1600), 0);
  ASSERT_EQ(audio_output_enqueue(q, 2, c.data(), 3200), 0);
  EXPECT_EQ(audio_output_enqueue(q, 3, c.data(), 3201), -1);  // longer than a buffer
  // The whole first buffer is in the file as soon as it starts, while its callback waits out the
  // 200 ms. A size of exactly 3200 also shows that the second has not been started early.
  ASSERT_TRUE(waitUntil([&] { return readFile(dir.file("out.raw")).size() == 3200 && clock.sleepers() == 1; }));
  EXPECT_EQ(played.count(), 0u);
  clock.advanceMs(200);  // the first buffer has played; the second (100 ms) starts
  ASSERT_TRUE(waitUntil([&] { return played.count() == 1 && readFile(dir.file("out.raw")).size() == 4800; }));
  clock.advanceMs(100);
  // 3200 + 1600 + 3200 is 8000: the third buffer is written once the second has had its 100 ms.
  ASSERT_TRUE(waitUntil([&] { return played.count() == 2 && readFile(dir.file("out.raw")).size() == 8000; }));
  audio_output_stop(q);  // the third is handed back unplayed to the end
  // Stop reports the unfinished buffer as well, so every accepted index comes back once and in
  // order; the two refused calls leave no trace.
  EXPECT_EQ(played.order, (std::vector<int>{0, 1, 2}));
  std::vector<uint8_t> file = readFile(dir.file("out.raw"));
  // Each buffer has its own fill value, so the first byte at offsets 0, 3200 and 4800 proves the
  // order in the file.
  EXPECT_EQ(file[0], 1);
  EXPECT_EQ(file[3200], 2);
  EXPECT_EQ(file[4800], 3);
  audio_output_dispose(q);
}

TEST(AudioTrack, SixteenBusyBuffersGiveNoBufferUntilOneHasPlayed) {
  EngineLogCapture log;
  AudioBackend backend(AUDIO_BACKEND_NULL);
  AudioTestClock clock;
  play_pin_t* track = nullptr;
  ASSERT_EQ(ios_track_create(&track, 8000, 0, 1, 1600), 0);
  uint8_t* buf = nullptr;
  int len = 0;
  ASSERT_EQ(ios_track_getplaybuf(track, &buf, &len), 0);
  // A buffer can be fetched before start, but posting it then is dropped and leaves nothing busy.
  ios_track_post(track, 3200);
  EXPECT_TRUE(log.contains("iphone track stopped, do nothing"));
  EXPECT_EQ(ios_track_busy_count(track), 0);
  ASSERT_EQ(ios_track_start(track), 0);
  // A second start only logs and leaves the running track as it was.
  ios_track_start(track);
  EXPECT_TRUE(log.contains("iphone track is running"));
  std::vector<uint8_t*> given;
  for (int i = 0; i < AUDIO_TRACK_BUFFERS; ++i) {
    ASSERT_EQ(ios_track_getplaybuf(track, &buf, &len), 0);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(len, 3200);
    given.push_back(buf);
    ASSERT_EQ(ios_track_post(track, 3200), 0);
  }
  EXPECT_EQ(ios_track_busy_count(track), 16);
  // A full ring is not an error: the call still returns 0, and the null pointer is the only sign,
  // so callers must check it.
  EXPECT_EQ(ios_track_getplaybuf(track, &buf, &len), 0);
  EXPECT_EQ(buf, nullptr);
  EXPECT_TRUE(log.contains("buffer is busy"));
  EXPECT_EQ(ios_track_post(track, -1), -1);  // a negative length never reaches the device
  ASSERT_TRUE(waitUntil([&] { return clock.sleepers() == 1; }));
  // 3200 bytes last 200 ms, so exactly one buffer is freed; the null backend keeps the pace of the
  // audio too.
  clock.advanceMs(200);
  ASSERT_TRUE(waitUntil([&] { return ios_track_busy_count(track) == 15; }));
  ASSERT_EQ(ios_track_getplaybuf(track, &buf, &len), 0);
  EXPECT_EQ(buf, given[0]);  // the ring goes round
  ios_track_stop(track);
  // The 15 buffers still waiting are released by stop at once, without the clock moving.
  EXPECT_EQ(ios_track_busy_count(track), 0);
  ios_track_stop(track);
  EXPECT_TRUE(log.contains("iphone track not running"));
  ios_track_destroy(track);
}

}  // namespace
