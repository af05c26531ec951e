// The video play device: display, first-picture hook and snapshots.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/engine_log.h"
#include "video_test_util.h"
#include "viewer/video/video_decoder.h"
#include "viewer/video/vplay_device.h"

using namespace lintel::testing;

namespace {

// Decodes the first `n` pictures of the shared clip; the decoder keeps the last one.
class Pictures {
 public:
  Pictures() { video_decoder_create(&dec_); }
  ~Pictures() { video_decoder_destroy(&dec_); }
  // Feeds units until one yields a picture, skipping over parameter sets and SEI, and returns null
  // once the clip's units run out. The frame belongs to the decoder, so use it before the next
  // call or the end of this object.
  const AVFrame* next() {
    while (at_ < units_.size()) {
      auto bits = withStartCode(units_[at_++]);
      int got = 0;
      video_decoder_decode(&dec_, bits.data(), (int)bits.size(), &got);
      if (got) return dec_.picture;
    }
    return nullptr;
  }

 private:
  video_decoder_t dec_;
  std::vector<std::vector<uint8_t>> units_ = splitUnits(sharedClip());
  size_t at_ = 0;
};

// A pin's write takes an avpacket_t pointer, but the play device expects an AVFrame behind it. The
// cast only changes the pointer's type; no packet is built.
int write(pin_t* dev, const AVFrame* picture) {
  return dev->write(dev, reinterpret_cast<avpacket_t*>(const_cast<AVFrame*>(picture)));
}

// A display that counts what it is asked to do; a test resets the counts before it counts.
struct CountingDisplay {
  // The callbacks below are lambdas without captures, stored in the display's function pointers,
  // so their counts have to live in statics shared by every display made here.
  static inline std::atomic<int> renders{0}, starts{0}, stops{0}, destroys{0};
  static inline void* surface = nullptr;
  static void reset() {
    renders = starts = stops = destroys = 0;
    surface = nullptr;
  }
  static int create(display_t* d, void* s) {
    surface = s;
    // The comma expression counts the call and then returns 0, which reports success.
    d->render = [](display_t*, const AVFrame*) { return ++renders, 0; };
    d->start = [](display_t*) { return ++starts, 0; };
    d->stop = [](display_t*) { return ++stops, 0; };
    d->destroy = [](display_t*) { ++destroys; };
    return 0;
  }
  static int fail(display_t*, void*) { return -1; }
};

// Two start and stop rounds with three pictures each give 6 renders but only 2 hook calls. The
// frame counter reaches 3 in each round and falls back to 0 at stop, so a second call starts
// afresh.
TEST(VplayDevice, DrawsThroughItsDisplayAndCallsTheHookOncePerStart) {
  Pictures pics;
  static std::atomic<int> hooks{0};
  // The counter is static so the hook can reach it without a capture; it therefore keeps its value
  // if the test runs again in the same process.
  hooks = 0;
  CountingDisplay::reset();
  vplay_set_display_factory(CountingDisplay::create);
  int surface = 0;
  pin_t* dev = nullptr;
  ASSERT_EQ(vplay_device_create(&dev, &surface), 0);
  // The factory is a global setting, so it is put back before the checks. The device keeps the
  // display it already made, as the later counts show.
  vplay_set_display_factory(nullptr);
  EXPECT_EQ(dev->type, PIN_TYPE_VIDEO_PLAY_DEVICE);
  EXPECT_EQ(CountingDisplay::surface, &surface);
  dev->first_frame_hook = [](pin_t*) { ++hooks; };
  for (int call = 0; call < 2; ++call) {
    ASSERT_EQ(dev->start(dev), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(write(dev, pics.next()), 0);
    EXPECT_EQ(vplay_frame_counter(), 3);
    dev->stop(dev);
    EXPECT_EQ(vplay_frame_counter(), 0);
  }
  EXPECT_EQ(hooks, 2);
  EXPECT_EQ(CountingDisplay::renders, 6);
  EXPECT_EQ(CountingDisplay::starts, 2);
  EXPECT_EQ(CountingDisplay::stops, 2);
  dev->destroy(dev);
  EXPECT_EQ(CountingDisplay::destroys, 1);
}

TEST(VplayDevice, ADisplayThatCannotBeMadeFailsTheDevice) {
  EngineLogCapture log;
  vplay_set_display_factory(CountingDisplay::fail);
  // A non-null dummy, so the null check below proves that a failed create clears the caller's
  // pointer.
  pin_t* dev = reinterpret_cast<pin_t*>(1);
  EXPECT_EQ(vplay_device_create(&dev, nullptr), -1);
  EXPECT_EQ(dev, nullptr);
  vplay_set_display_factory(nullptr);
  EXPECT_TRUE(log.contains("[FATL]") && log.contains("create display failed"));
}

TEST(VplayDevice, SnapshotPathsUpTo1024CharactersAreTaken) {
  EngineLogCapture log;
  pin_t* dev = nullptr;
  ASSERT_EQ(vplay_device_create(&dev, nullptr), 0);
  std::string path(1024, 'a');
  // A result of 0 means the request was taken, not that a file was written: no picture arrives in
  // this test. 1024 characters pass and 1025 are refused.
  EXPECT_EQ(dev->snapshot(dev, path.c_str(), 640, 480), 0);
  EXPECT_FALSE(log.contains("input length too long"));
  path += 'a';
  EXPECT_EQ(dev->snapshot(dev, path.c_str(), 640, 480), -1);
  EXPECT_TRUE(log.contains("input length too long \n"));
  // A width of 0 is refused even though the path is short enough.
  EXPECT_EQ(dev->snapshot(dev, "/tmp/x.jpg", 0, 480), -1);
  dev->destroy(dev);
}

// A snapshot request waits in the device until the next picture is written. A second request
// replaces the first, and the picture that serves it uses it up, so the second write leaves no
// further file.
TEST(VplayDevice, OnlyTheLastRequestBeforeAPictureIsWritten) {
  Pictures pics;
  TempDir dir;
  pin_t* dev = nullptr;
  ASSERT_EQ(vplay_device_create(&dev, nullptr), 0);
  dev->start(dev);
  std::string first = dir.file("first.jpg"), second = dir.file("second.jpg");
  ASSERT_EQ(dev->snapshot(dev, first.c_str(), 640, 480), 0);
  ASSERT_EQ(dev->snapshot(dev, second.c_str(), 640, 480), 0);
  write(dev, pics.next());
  write(dev, pics.next());  // no request left: nothing more is written
  dev->stop(dev);
  dev->destroy(dev);
  EXPECT_FALSE(std::filesystem::exists(first));
  ASSERT_TRUE(std::filesystem::exists(second));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no leftovers

  auto j = probe(second, "-count_frames");
  ASSERT_EQ(j["streams"].size(), 1u);
  EXPECT_EQ(j["streams"][0].value("codec_name", ""), "mjpeg");
  EXPECT_EQ(j["streams"][0].value("width", 0), 640);
  EXPECT_EQ(j["streams"][0].value("height", 0), 480);
  EXPECT_EQ(j["streams"][0].value("nb_read_frames", ""), "1");
  auto bytes = readFile(second);
  // Stops the test before the indexing below if the file is too short.
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);  // one JPEG picture, nothing around it
}

// Calls get_pict directly, without a device. One decoded picture serves every case, which works
// because next is not called again while it is in use.
TEST(VplayDevice, GetPictScalesAndFallsBackToMjpeg) {
  Pictures pics;
  const AVFrame* picture = pics.next();
  ASSERT_NE(picture, nullptr);
  TempDir dir;
  EngineLogCapture log;
  struct Case {
    std::string name;
    int width, height;
  };
  // Larger than the picture, smaller, and a name whose extension names no format.
  for (const Case& c : {Case{"big.jpg", 1280, 960}, Case{"small.jpg", 160, 120}, Case{"capture.unknownext", 640, 480},
                        Case{"percent%d.jpg", 64, 48}}) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    ASSERT_EQ(get_pict(picture, path.c_str(), c.width, c.height), 0);
    ASSERT_TRUE(std::filesystem::exists(path));  // a "%d" in the name is taken as it stands
    // Without this option ffprobe's image reader could take "%d" as a sequence pattern and look
    // for numbered files instead of this one.
    auto j = probe(path, "-pattern_type none");
    ASSERT_EQ(j["streams"].size(), 1u);
    EXPECT_EQ(j["streams"][0].value("codec_name", ""), "mjpeg");
    EXPECT_EQ(j["streams"][0].value("width", 0), c.width);
    EXPECT_EQ(j["streams"][0].value("height", 0), c.height);
  }
  // The message comes from the unknown extension; that file must still hold an MJPEG picture of
  // the requested size.
  EXPECT_TRUE(log.contains("Could not deduce output format from file extension: using mjpeg."));
  // A folder that does not exist: refused, nothing left behind.
  EXPECT_EQ(get_pict(picture, dir.file("none/x.jpg").c_str(), 640, 480), -1);
  EXPECT_EQ(get_pict(picture, dir.file("x.jpg").c_str(), -1, 480), -1);
}

}  // namespace
