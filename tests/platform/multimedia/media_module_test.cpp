// The media module (Qt Multimedia) is loaded by the first played sound, not before, and then
// plays sounds to their end; when it cannot be loaded, sounds are recorded but silent, the
// scanner and the picture picker find no camera, and one line says why.
//
// Each case needs a process in which nothing has loaded the module yet: CTest runs them one
// per process (tests/platform/multimedia/CMakeLists.txt).
#define LINTEL_UI_TEST_MAIN
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include <string>
#include <vector>

#include "MainInterface/DetailViewControllers/Device/PicturePicker.h"
#include "MainInterface/RCodeScannerViewController.h"
#include "platform/log.h"
#include "platform/strings.h"
#include "platform/ui/media_module.h"
#include "platform/ui/system_sound.h"
#include "support/mapped_libraries.h"
#include "support/patience.h"
#include "support/ui_test.h"

namespace media = lintel::platform::media;
using namespace lintel::platform;

namespace {

using lintel::testing::mapped;

constexpr char kMultimedia[] = "libQt6Multimedia.so";
constexpr const char* kModule = media::kModuleFileName;

// The lines logged under `tag` while it lives.
class LogLines {
 public:
  explicit LogLines(std::string tag) : tag_(std::move(tag)) {
    setLogSink([this](LogLevel, const std::string& tag, const std::string& text) {
      std::lock_guard lock(mutex_);
      if (tag == tag_) lines_.push_back(text);
    });
  }
  ~LogLines() { setLogSink(nullptr); }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::string tag_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A sound server of the test's own, for the sounds to play to their end: PulseAudio (what Qt
// Multimedia plays through here) with one sink that drops what it gets, on a socket in a
// temporary folder, named to the process's sound clients in $PULSE_SERVER. It goes with the
// process, after the application object (and the players) have gone.
class SoundServer {
 public:
  static bool start() {
    static SoundServer server;
    return server.ready_;
  }

 private:
  SoundServer() {
    const QByteArray dir = QFile::encodeName(dir_.path());
    const QByteArray socket = dir + "/native";
    std::vector<std::string> args = {"pulseaudio", "-n", "--daemonize=no", "--log-level=error", "--exit-idle-time=-1",
                                     "--use-pid-file=no", "--disable-shm=yes", "-F", "/dev/null",
                                     "--load=module-null-sink sink_name=silence",
                                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" +
                                         socket.toStdString()};
    std::vector<std::string> env = {"HOME=" + dir.toStdString(), "XDG_RUNTIME_DIR=" + dir.toStdString(),
                                    "PATH=/usr/bin:/bin"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
      ::execve("/usr/bin/pulseaudio", argv.data(), envp.data());
      ::_exit(127);
    }
    if (pid_ < 0) {
      ADD_FAILURE() << "cannot start pulseaudio";
      return;
    }
    ready_ = QTest::qWaitFor(
        [&] {
          int status = 0;
          if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
          }
          return QFileInfo::exists(QString::fromLocal8Bit(socket));
        },
        lintel::testing::kPatienceMs);
    ready_ = ready_ && pid_ > 0 && QFileInfo::exists(QString::fromLocal8Bit(socket));
    if (!ready_) ADD_FAILURE() << "pulseaudio (scripts/packages.txt) did not start";
    ::setenv("PULSE_SERVER", ("unix:" + socket).constData(), 1);
  }
  ~SoundServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

  QTemporaryDir dir_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace

// Without a ManualLoop: the player's loader and the sound server answer through Qt's own loop.
TEST(MediaModule, TheFirstPlayedSoundLoadsItAndEachPlayRunsToItsCompletion) {
  // The module loads once per process and stays: only the first run of this case (the program
  // repeated, --gtest_repeat) can watch it load; a later run finds it loaded and skips.
  static int runs = 0;
  if (runs++ > 0) GTEST_SKIP() << "the module was loaded by this case's first run in this process";
  ASSERT_FALSE(media::moduleLoaded()) << "needs a process of its own";
  EXPECT_FALSE(mapped(kMultimedia));
  EXPECT_FALSE(mapped(kModule));
  ASSERT_TRUE(SoundServer::start());

  const std::uint32_t id = createSystemSoundID(LINTEL_TEST_SOUND);
  ASSERT_NE(id, 0u);
  int completions = 0;
  setSystemSoundCompletion(id, [&] { ++completions; });
  vibrate();  // neither registering a sound nor the vibration loads it
  EXPECT_FALSE(media::moduleLoaded());
  EXPECT_FALSE(mapped(kMultimedia));

  clearPlayedSystemSounds();
  playSystemSound(id);
  EXPECT_TRUE(media::moduleLoaded());
  EXPECT_TRUE(mapped(kModule));
  EXPECT_TRUE(mapped(kMultimedia));
  EXPECT_TRUE(QTest::qWaitFor([&] { return completions == 1; }, lintel::testing::kPatienceMs));
  // The second play goes through the same player.
  playSystemSound(id);
  EXPECT_TRUE(QTest::qWaitFor([&] { return completions == 2; }, lintel::testing::kPatienceMs));
  EXPECT_EQ(playedSystemSounds(), (std::vector<QString>{"sms-received1", "sms-received1"}));

  // The path cannot change once it has loaded.
  media::setModulePath("/nowhere/liblintel_media.so");
  EXPECT_NE(media::module(), nullptr);
  removeSystemSoundCompletion(id);
  disposeSystemSoundID(id);
}

class MissingMediaModule : public lintel::testing::UiTest {
 protected:
  void TearDown() override {
    PicturePicker::setShared(nullptr);
    UiTest::TearDown();
  }
};

TEST_F(MissingMediaModule, SoundsAreRecordedButSilentAndThereIsNoCamera) {
  if (media::moduleLoaded()) GTEST_SKIP() << "needs a process in which nothing has loaded the module";
  // The module is tried once per process: only the first run of this case (the program
  // repeated, --gtest_repeat) sees the failed load; a later run skips.
  static int runs = 0;
  if (runs++ > 0) GTEST_SKIP() << "the module's load failed in this case's first run in this process";
  LogLines log("media");
  media::setModulePath(QDir::temp().filePath("no-such-folder/liblintel_media.so"));

  const std::uint32_t id = createSystemSoundID(LINTEL_TEST_SOUND);
  ASSERT_NE(id, 0u);
  int completions = 0;
  setSystemSoundCompletion(id, [&] { ++completions; });
  clearPlayedSystemSounds();
  const int plays = systemSoundPlayCount();
  playSystemSound(id);
  playSystemSound(id);
  EXPECT_EQ(systemSoundPlayCount(), plays + 2);
  EXPECT_EQ(playedSystemSounds(), (std::vector<QString>{"sms-received1", "sms-received1"}));
  EXPECT_EQ(media::module(), nullptr);
  EXPECT_FALSE(media::moduleLoaded());
  EXPECT_FALSE(mapped(kMultimedia));
  finishSystemSoundLoads();  // nothing is loading
  QCoreApplication::processEvents();
  EXPECT_EQ(completions, 0);

  // The scanner offers the picture file, as on a machine without a camera.
  {
    RCodeScannerViewController scanner;
    scanner.view();
    scanner.viewWillAppear(false);
    EXPECT_FALSE(scanner.hasCamera());
    EXPECT_EQ(scanner.messageLabel()->text(), QString::fromStdString(localizedString("noCamera")));
    EXPECT_FALSE(scanner.pictureButton()->isHidden());
  }

  // The picture picker has no camera, and a camera asked for all the same is cancelled.
  PicturePicker& picker = PicturePicker::shared();
  EXPECT_FALSE(picker.isSourceTypeAvailable(PicturePicker::Source::Camera));
  EXPECT_TRUE(picker.isSourceTypeAvailable(PicturePicker::Source::PhotoLibrary));
  int picked = 0, cancelled = 0;
  picker.present(
      PicturePicker::Source::Camera, nullptr, [&](const PickedMedia&) { ++picked; }, [&] { ++cancelled; });
  EXPECT_EQ(picked, 0);
  EXPECT_EQ(cancelled, 1);

  // One line says why, however often the module was asked for.
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("cannot load the media module"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("no-such-folder"), std::string::npos) << lines[0];
  EXPECT_FALSE(mapped(kMultimedia));
  removeSystemSoundCompletion(id);
  disposeSystemSoundID(id);
}
