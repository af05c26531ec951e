// A program that quits with a cloud request in flight ends cleanly: its open request is
// cancelled (its completion runs once, with an error) and the request manager goes before
// the application, many times over, at each moment of the request.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <string>

#include "support/patience.h"

namespace {

struct ChildRun {
  bool normalExit = false;
  int code = -1;
  QByteArray out, err;
};

ChildRun runChild(const char* mode) {
  QProcess child;
  child.start(QStringLiteral(LINTEL_QUIT_CHILD), {QString::fromLatin1(mode)});
  ChildRun r;
  // The child runs many rounds: a loaded machine may take minutes over them.
  if (!child.waitForFinished(5 * lintel::testing::kPatienceMs)) {
    child.kill();
    child.waitForFinished();
    return r;
  }
  r.normalExit = child.exitStatus() == QProcess::NormalExit;
  r.code = child.exitCode();
  r.out = child.readAllStandardOutput();
  r.err = child.readAllStandardError();
  return r;
}

class QuitInFlight : public ::testing::TestWithParam<const char*> {};

TEST_P(QuitInFlight, EndsCleanlyEveryTime) {
  const bool loopRuns = std::string(GetParam()) != "noloop";
  for (int i = 0; i < 8; ++i) {
    const ChildRun r = runChild(GetParam());
    SCOPED_TRACE(testing::Message() << "run " << i << "\nstdout:\n" << r.out.constData() << "stderr:\n"
                                    << r.err.constData());
    ASSERT_TRUE(r.normalExit);
    ASSERT_EQ(r.code, 0);
    EXPECT_FALSE(r.err.contains("invalid nullptr parameter"));
    // Quitting the loop cancels the request, and its caller hears of it once; an application
    // destroyed without quitting its loop drops it silently.
    EXPECT_EQ(r.out.count("done: "), loopRuns ? 1 : 0);
    if (loopRuns) {
      EXPECT_TRUE(r.out.contains("Operation canceled")) << r.out.constData();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, QuitInFlight, ::testing::Values("connecting", "asked", "noloop"));

}  // namespace
