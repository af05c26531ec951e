// FFmpeg loaded on first use: nothing of it is in the process until a function is called; a
// log callback set before stays unloaded and is FFmpeg's once it loads; first calls from
// several threads at once load it once and all get the real functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "support/mapped_libraries.h"
#include "viewer/ffmpeg/ffmpeg_loader.h"

namespace {

using lintel::testing::mapped;

std::mutex g_linesMutex;
std::vector<std::string> g_lines;

void keepLine(void*, int level, const char* fmt, va_list vl) {
  if (level > AV_LOG_ERROR) return;
  char line[256];
  std::vsnprintf(line, sizeof line, fmt, vl);
  std::string text(line);
  std::lock_guard lock(g_linesMutex);
  g_lines.push_back(std::move(text));
}

TEST(FFmpegLoader, LoadsAtTheFirstCallWithTheLogCallbackSetBefore) {
  // FFmpeg loads once per process and stays: only the first run of this case (the program
  // repeated, --gtest_repeat) can watch the load; a later run finds it loaded and skips.
  static int runs = 0;
  if (runs++ > 0) GTEST_SKIP() << "FFmpeg was loaded by this case's first run in this process";
  ASSERT_FALSE(lintel::viewer::ffmpeg::loaded());
  ASSERT_FALSE(mapped("libavcodec"));

  av_log_set_callback(keepLine);
  EXPECT_FALSE(lintel::viewer::ffmpeg::loaded());
  EXPECT_FALSE(mapped("libavutil"));

  // First calls from several threads at once.
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      if (avcodec_find_decoder(AV_CODEC_ID_H264)) ++found;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(found.load(), 4);
  EXPECT_TRUE(lintel::viewer::ffmpeg::loaded());
  for (const char* lib : {"libavutil", "libavcodec", "libavformat", "libswscale", "libswresample"})
    EXPECT_TRUE(mapped(lib)) << lib;

  // The callback set before the load has FFmpeg's lines, ours and its own.
  av_log(nullptr, AV_LOG_ERROR, "before %d\n", 7);
  AVCodecContext* context = avcodec_alloc_context3(nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_LT(avcodec_open2(context, nullptr, nullptr), 0);  // no codec: FFmpeg logs an error
  avcodec_free_context(&context);
  {
    std::lock_guard lock(g_linesMutex);
    ASSERT_GE(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0], "before 7\n");
  }

  // Once loaded, a callback goes to FFmpeg at once.
  av_log_set_callback(av_log_default_callback);
  const std::size_t kept = g_lines.size();
  av_log_set_level(AV_LOG_QUIET);
  av_log(nullptr, AV_LOG_ERROR, "after\n");
  EXPECT_EQ(g_lines.size(), kept);
}

}  // namespace
