// Real peers: a tone captured through the file backend goes out as talk-back and comes back
// intact through sox (GSM 06.10) and ffmpeg (RTP payload type 3 described by an SDP file);
// a GSM file that sox made plays through the play stream and the file backend.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "audio_test_support.h"
#include "support/engine_log.h"
#include "support/temp_dir.h"
#include "viewer/audio/audio_manager.h"
#include "viewer/audio/audio_play.h"
#include "viewer/utils/ref_pool.h"

using namespace lintel::testing;

namespace {

constexpr double kToneAmplitude = 6000;
// 600 ms: a steady tone, before the noise suppressor learns it. The preprocessor lives as
// long as the process, so each test sends a tone of its own that no other test has used.
constexpr int kBuffers = 3;

// Captures the tone through the file backend and a recorder; returns the talk-back frames.
std::vector<std::vector<uint8_t>> talkBack(const TempDir& dir, double hz) {
  writeSamples(dir.file("tone.raw"), tone(hz, kToneAmplitude, 1600 * kBuffers));
  AudioBackend backend(AUDIO_BACKEND_FILE, dir.file("tone.raw"));
  AudioTestClock clock(true);
  audio_manager_init();
  PacketSink sink;
  pin_t* rec = nullptr;
  EXPECT_EQ(audiomanager_create_recorder(&rec, 8000, 0, 1, 1600, ENGINE_CODEC_GSM, 0), 0);
  if (!rec) return {};
  rec->set_output(rec, sink.pin());
  rec->start(rec);
  EXPECT_TRUE(waitUntil([&] { return sink.size() == kBuffers; }));
  rec->stop(rec);
  auto frames = sink.frames();
  sink.clear();  // every packet back in its pool before the recorder goes
  rec->destroy(rec);
  return frames;
}

// The decoded talk-back carries the tone: its frequency, and its level within 3 dB, over the
// part after the first frames (the preprocessor starts from nothing).
void expectTone(const std::vector<int16_t>& pcm, double hz) {
  ASSERT_GE(pcm.size(), static_cast<size_t>(1600 * kBuffers));
  const int16_t* mid = pcm.data() + 800;
  size_t n = 1600 * kBuffers - 1600;
  EXPECT_NEAR(strongestHz(mid, n), hz, 20);
  double level_db = 20 * std::log10(rms(mid, n) / (kToneAmplitude / std::sqrt(2.0)));
  EXPECT_NEAR(level_db, 0, 3);
}

TEST(AudioPeers, SoxDecodesTheTalkBackIntoTheToneThatWentIn) {
  TempDir dir;
  auto frames = talkBack(dir, 1400);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kBuffers));
  {
    std::ofstream gsm(dir.file("talk.gsm"), std::ios::binary);
    for (const auto& f : frames) gsm.write(reinterpret_cast<const char*>(f.data() + 16), static_cast<long>(f.size() - 16));
  }
  ASSERT_TRUE(run("sox -t gsm -r 8000 -c 1 " + dir.file("talk.gsm") + " -t raw -e signed -b 16 " + dir.file("out.raw")));
  expectTone(readSamples(dir.file("out.raw")), 1400);
}

bool udpPortBound(int port) {
  std::ifstream f("/proc/net/udp");
  std::string line;
  char want[16];
  snprintf(want, sizeof want, ":%04X ", port);
  while (std::getline(f, line))
    if (line.find(want) != std::string::npos && line.find(want) < 20) return true;
  return false;
}

int freeUdpPort() {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

TEST(AudioPeers, FfmpegReceivesTheTalkBackRtpAndDecodesIt) {
  TempDir dir;
  auto frames = talkBack(dir, 1800);
  ASSERT_EQ(frames.size(), static_cast<size_t>(kBuffers));
  int port = freeUdpPort();
  {
    std::ofstream sdp(dir.file("talk.sdp"));
    sdp << "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=talk-back\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
        << "m=audio " << port << " RTP/AVP 3\r\na=rtpmap:3 GSM/8000\r\n";
  }
  int result = -1;
  std::thread ffmpeg([&] {
    std::ostringstream cmd;
    cmd << "timeout 120 ffmpeg -nostdin -loglevel error -protocol_whitelist file,udp,rtp -i " << dir.file("talk.sdp")
        << " -frames:a " << kBuffers * 10 << " -f s16le -ar 8000 -ac 1 -y " << dir.file("out.raw");
    result = std::system((cmd.str() + " >/dev/null 2>&1").c_str());
  });
  // A busy machine may take long to start ffmpeg: a long deadline, never waited out when it runs.
  bool listening = waitUntil([&] { return udpPortBound(port); }, std::chrono::milliseconds(90000));
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (const auto& f : frames)  // the UDP transport sends the RTP packet behind the frame header
    sendto(s, f.data() + 4, f.size() - 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(s);
  ffmpeg.join();
  ASSERT_TRUE(listening);
  ASSERT_EQ(result, 0);
  expectTone(readSamples(dir.file("out.raw")), 1800);
}

TEST(AudioPeers, AGsmFileFromSoxPlaysThroughTheFileBackendAsSoxDecodesIt) {
  TempDir dir;
  ASSERT_TRUE(run("sox -n -r 8000 -c 1 " + dir.file("tone.gsm") + " synth 1.2 sine 600 vol 0.3"));
  ASSERT_TRUE(run("sox -t gsm " + dir.file("tone.gsm") + " -t raw -e signed -b 16 " + dir.file("ref.raw")));
  std::vector<uint8_t> gsm = readFile(dir.file("tone.gsm"));
  std::vector<uint8_t> ref = readFile(dir.file("ref.raw"));
  ASSERT_EQ(gsm.size(), 6u * 330);
  ASSERT_EQ(ref.size(), 6u * 3200);

  AudioBackend backend(AUDIO_BACKEND_FILE, "", dir.file("played.raw"));
  AudioTestClock clock;
  ref_pool_t pool{};
  ASSERT_EQ(ref_pool_create(&pool, AVPACKET_SIZE(1500), 8), 0);
  const audio_codec_param_t params = {8000, 0, 1, 1600, 3, ENGINE_CODEC_GSM};
  pin_t* stream = nullptr;
  ASSERT_EQ(audioplay_stream_create2(&stream, &params, 0), 0);
  for (int i = 0; i < 6; ++i) {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool, 1));
    p->kind = AVPACKET_KIND_AUDIO;
    p->seq = 100 + i;
    p->offset = 12;
    p->len = 330;
    memcpy(p->buf + 12, gsm.data() + 330 * i, 330);
    ASSERT_EQ(stream->write(stream, p), 0);
  }
  ASSERT_EQ(stream->start(stream), 0);
  // The loop and the output each wait for their next deadline; the file grows by one buffer
  // per 200 ms of audio time.
  for (size_t n = 2; n <= 6; ++n) {
    ASSERT_TRUE(waitUntil([&] { return readFile(dir.file("played.raw")).size() >= (n - 1) * 3200 && clock.sleepers() == 2; }));
    clock.advanceMs(200);
  }
  ASSERT_TRUE(waitUntil([&] { return readFile(dir.file("played.raw")).size() >= 6 * 3200; }));
  stream->stop(stream);
  stream->destroy(stream);
  std::vector<uint8_t> played = readFile(dir.file("played.raw"));
  ASSERT_GE(played.size(), ref.size());
  EXPECT_TRUE(std::equal(ref.begin(), ref.end(), played.begin()));
  EXPECT_EQ(ref_pool_free_count(&pool), 8);
  ref_pool_destroy(&pool);
}

}  // namespace
