// Live recording: the rebuilt units written as they are into an MP4 (or MPEG) file.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/engine_log.h"
#include "video_test_util.h"
#include "viewer/video/live_record.h"

using namespace lintel::testing;

namespace {

// The clip as the play stream hands it over: parameter sets and SEI (which the viewer sends
// aggregated) in one buffer with the picture after them.
std::vector<std::vector<uint8_t>> pictureBuffers() {
  std::vector<std::vector<uint8_t>> out;
  std::vector<uint8_t> buf;
  for (const auto& unit : splitUnits(sharedClip())) {
    auto bits = withStartCode(unit);
    buf.insert(buf.end(), bits.begin(), bits.end());
    int type = unitType(unit);
    if (type >= 1 && type <= 5) out.push_back(std::move(buf)), buf.clear();
  }
  return out;
}

void writeClip(int limit = -1) {
  int n = 0;
  for (const auto& buf : pictureBuffers()) {
    if (limit >= 0 && n++ >= limit) break;
    live_record_write_unit(buf.data(), (uint32_t)buf.size());
  }
}

std::vector<nlohmann::json> videoPackets(const nlohmann::json& j) {
  std::vector<nlohmann::json> out;
  for (const auto& p : j.value("packets", nlohmann::json::array()))
    if (p.value("codec_type", "") == "video") out.push_back(p);
  return out;
}

TEST(LiveRecord, Mp4StartsWithTheStoredParameterSetsAsAKeyPacketAtTimeZero) {
  ASSERT_FALSE(sharedClip().empty());
  TempDir dir;
  std::string path = dir.file("call.mp4");
  ASSERT_EQ(start_live_record(path.c_str(), 640, 480), 0);
  EXPECT_TRUE(live_record_is_on());
  writeClip();
  stop_live_record();
  EXPECT_FALSE(live_record_is_on());

  auto j = probe(path, "-fflags +noparse");  // the packets' flags as stored
  ASSERT_TRUE(j.contains("format")) << "ffprobe refused the recording";
  EXPECT_NE(j["format"].value("format_name", "").find("mp4"), std::string::npos);
  ASSERT_EQ(j["streams"].size(), 1u);  // the audio stream has no packet and stays out of the file
  EXPECT_EQ(j["streams"][0].value("codec_name", ""), "h264");
  EXPECT_EQ(j["streams"][0].value("width", 0), 640);
  EXPECT_EQ(j["streams"][0].value("height", 0), 480);
  auto packets = videoPackets(j);
  ASSERT_EQ(packets.size(), 31u);
  EXPECT_EQ(packets[0].value("size", ""), "34");
  EXPECT_EQ(packets[0].value("pts", -1), 0);
  EXPECT_EQ(packets[0].value("flags", "").substr(0, 1), "K");
  EXPECT_EQ(packets[1].value("pts_time", ""), "0.050000");  // one tick of 1/20 s per unit
  // ffmpeg decodes every picture of the file.
  std::string frames = readOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=nb_read_frames -of csv=p=0 '" + path + "'");
  EXPECT_EQ(std::stoi(frames), 30);
}

TEST(LiveRecord, At360LinesUnitsWaitForTheStreamsOwnParameterSetsOrKeyPicture) {
  TempDir dir;
  std::string path = dir.file("call360.mp4");
  ASSERT_EQ(start_live_record(path.c_str(), 640, 360), 0);
  // Two picture slices first: dropped.
  auto units = splitUnits(sharedClip());
  int slices = 0;
  for (const auto& u : units) {
    if (unitType(u) != 1) continue;
    auto bits = withStartCode(u);
    live_record_write_unit(bits.data(), (uint32_t)bits.size());
    if (++slices == 2) break;
  }
  writeClip();
  stop_live_record();
  auto packets = videoPackets(probe(path, "-fflags +noparse"));
  auto buffers = pictureBuffers();
  ASSERT_EQ(packets.size(), buffers.size());
  EXPECT_EQ(packets[0].value("size", ""), std::to_string(buffers[0].size()));  // the clip's own SPS first
  EXPECT_EQ(packets[0].value("flags", "").substr(0, 1), "K");
  // Every unit counts one tick, the dropped ones included.
  EXPECT_EQ(packets[0].value("pts_time", ""), "0.100000");
  // Back to 480 lines for the other tests.
  ASSERT_EQ(start_live_record(path.c_str(), 640, 480), 0);
  stop_live_record();
}

TEST(LiveRecord, OpeningFailuresAndRepeats) {
  TempDir dir;
  EngineLogCapture log;
  // A folder that does not exist.
  EXPECT_EQ(start_live_record(dir.file("none/x.mp4").c_str(), 640, 480), -1);
  EXPECT_FALSE(live_record_is_on());
  EXPECT_EQ(start_live_record("", 640, 480), -1);
  // One recording at a time.
  std::string path = dir.file("a.mp4");
  ASSERT_EQ(start_live_record(path.c_str(), 640, 480), 0);
  EXPECT_EQ(start_live_record(dir.file("b.mp4").c_str(), 640, 480), -1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("b.mp4")));
  stop_live_record();
  stop_live_record();  // nothing open: nothing happens
  EXPECT_EQ(write_video_frame(vplay_default_param_sets, sizeof vplay_default_param_sets), 0);
  // The recording that was open is still a file ffprobe reads (header and trailer only).
  EXPECT_TRUE(probe(path).contains("format"));
}

TEST(LiveRecord, AnUnknownExtensionFallsBackToMpegAtTheGivenPath) {
  TempDir dir;
  EngineLogCapture log;
  std::string path = dir.file("call.unknownext");
  ASSERT_EQ(start_live_record(path.c_str(), 640, 480), 0);
  EXPECT_TRUE(log.contains("Could not deduce output format from file extension: using MPEG."));
  writeClip(12);
  stop_live_record();
  EXPECT_FALSE(std::filesystem::exists("record.mp4"));
  auto j = probe(path);
  EXPECT_EQ(j["format"].value("format_name", ""), "mpeg");
}

TEST(LiveRecord, TheAacHandleOpensAndClosesOnce) {
  EngineLogCapture log;
  rec_audio_uninit();  // nothing open: nothing happens
  EXPECT_FALSE(log.contains("[rec_audio_uninit]"));
  ASSERT_EQ(rec_audio_init(), 0);
  EXPECT_TRUE(rec_audio_is_open());
  rec_audio_uninit();
  EXPECT_FALSE(rec_audio_is_open());
  EXPECT_EQ(log.count("[rec_audio_uninit]"), 3);
}

}  // namespace
