// Libraries opened at the first call: nothing of the library is in the process before; first
// calls from several threads at once open it once and all reach the real functions; a library
// or function that is not there ends the program with a message naming it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>
#include <vector>

#include "platform/lazy_library.h"
#include "support/mapped_libraries.h"

namespace {

using lintel::platform::LazyLibrary;
using lintel::testing::mapped;

// zlib stands in for the libraries the program defers: this test program does not link it.
LazyLibrary& zlib() {
  static LazyLibrary library("libz.so.1");
  return library;
}

TEST(LazyLibrary, OpensAtTheFirstCallFromAnyThreadAndOnce) {
  // The library stays open for the process: only the first run of this case (the program
  // repeated, --gtest_repeat) can watch it open; a later run finds it open and skips.
  static int runs = 0;
  if (runs++ > 0) GTEST_SKIP() << "libz was opened by this case's first run in this process";
  ASSERT_FALSE(mapped("libz.so"));
  EXPECT_FALSE(zlib().loaded());

  const char text[] = "lintel";
  const auto* bytes = reinterpret_cast<const Bytef*>(text);
  std::vector<uLong> adlers(4), crcs(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      adlers[i] = LINTEL_LAZY_CALL(zlib(), adler32)(1, bytes, sizeof text - 1);
      crcs[i] = LINTEL_LAZY_CALL(zlib(), crc32)(0, bytes, sizeof text - 1);
    });
  }
  for (auto& t : threads) t.join();

  EXPECT_TRUE(zlib().loaded());
  EXPECT_TRUE(mapped("libz.so"));
  EXPECT_STREQ(LINTEL_LAZY_CALL(zlib(), zlibVersion)(), ZLIB_VERSION);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(adlers[i], 0x08e50289UL) << i;  // Adler-32 of "lintel"
    EXPECT_EQ(crcs[i], crcs[0]) << i;
  }
  EXPECT_NE(crcs[0], 0UL);
}

TEST(LazyLibraryDeathTest, AMissingLibraryOrFunctionEndsTheProgramWithItsName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        LazyLibrary missing("libnothing-here.so.9");
        missing.load();
      },
      "cannot load the library libnothing-here.so.9");
  EXPECT_DEATH(zlib().symbol("no_such_function_in_zlib"), "no function no_such_function_in_zlib in libz.so.1");
}

}  // namespace
