#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/qt/pictures.h"
#include "platform/qt/qt_main_queue.h"
#include "support/patience.h"

using namespace lintel::platform;
using namespace std::chrono_literals;

namespace {
bool spinUntil(const std::function<bool()>& done, int ms = lintel::testing::kPatienceMs) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}
}  // namespace

TEST(QtMainQueue, PostsFromThreadsRunOnTheGuiThreadInOrderPerThread) {
  QtMainQueue queue;
  std::vector<int> seen;
  std::atomic<int> offMain{0};
  std::thread t([&] {
    for (int i = 0; i < 100; ++i)
      queue.post([&, i] {
        if (!queue.isMainThread()) ++offMain;
        seen.push_back(i);
      });
  });
  t.join();
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 100; }));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_EQ(offMain.load(), 0);
}

TEST(QtMainQueue, DelayedPostsRunInDeadlineOrderAndCancelHolds) {
  QtMainQueue queue;
  std::vector<int> seen;
  // Deadlines far apart: on a busy machine the thread may stand still for a while between
  // two posts, which must not turn the order of the deadlines around.
  queue.postAfter(1000ms, [&] { seen.push_back(2); });
  TaskId cancelled = queue.postAfter(500ms, [&] { seen.push_back(99); });
  queue.postAfter(10ms, [&] { seen.push_back(1); });
  EXPECT_TRUE(queue.cancel(cancelled));
  ASSERT_TRUE(spinUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_FALSE(queue.cancel(cancelled));
}

TEST(Pictures, MissingNameGivesAPlaceholderOfTheAskedSize) {
  QPixmap pm = imageNamed("no-such-picture", QSize(30, 20));
  EXPECT_EQ(pm.size(), QSize(30, 20));
  EXPECT_FALSE(hasImageNamed("no-such-picture"));
}

// A picture is read and rendered once per name, size and pixel ratio: later calls give the
// same pixmap even when the file has gone; another size is rendered on its own.
TEST(Pictures, RenderedPicturesComeFromTheCache) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.filePath("pictures")));
  const QString file = dir.filePath("pictures/cached_dot.svg");
  {
    QFile svg(file);
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' "
              "fill='#ff0000'/></svg>");
  }
  qputenv("LINTEL_RESOURCES", dir.path().toUtf8());
  QPixmap first = imageNamed("cached_dot", QSize(24, 24));
  ASSERT_EQ(first.toImage().pixelColor(12, 12), QColor(255, 0, 0));
  ASSERT_TRUE(QFile::remove(file));
  EXPECT_FALSE(hasImageNamed("cached_dot"));
  QPixmap again = imageNamed("cached_dot", QSize(24, 24));
  EXPECT_EQ(again.cacheKey(), first.cacheKey()) << "the same rendered pixmap, not the placeholder";
  QPixmap other = imageNamed("cached_dot", QSize(30, 30));
  EXPECT_EQ(other.size(), QSize(30, 30));
  EXPECT_NE(other.toImage().pixelColor(15, 15), QColor(255, 0, 0)) << "another size is rendered from the file";
  qunsetenv("LINTEL_RESOURCES");
}

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
