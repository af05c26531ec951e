// The crash record. An exception that reaches std::terminate stores its reason, the stack as
// text lines and its user-info (none removes the key) in the application's user defaults,
// which write their file at once. A fatal signal cannot do that safely: its handler writes the
// signal number and the raw stack to a crash file with async-signal-safe calls only, and the
// next launch moves that file into the same keys before it logs them.
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/AppDelegate.h"
#include "platform/log.h"
#include "platform/user_defaults.h"

using namespace lintel::platform;

namespace {

constexpr int kMaxFrames = 64;
char crashFilePath[4096];
UserDefaults* crashStore = nullptr;
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

Array currentStack() {
  void* frames[kMaxFrames];
  int n = backtrace(frames, kMaxFrames);
  Array lines;
  char** symbols = backtrace_symbols(frames, n);
  if (!symbols) return lines;
  for (int i = 0; i < n; ++i) lines.emplace_back(std::string(symbols[i]));
  std::free(symbols);
  return lines;
}

void writeAll(int fd, const char* text, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<std::size_t>(w);
  }
}

void onFatalSignal(int sig) {
  int fd = open(crashFilePath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    char line[32] = "signal ";
    int len = 7;
    char digits[12];
    int d = 0;
    for (int v = sig; v > 0 && d < 11; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
    while (d > 0 && len < 30) line[len++] = digits[--d];
    line[len++] = '\n';
    writeAll(fd, line, static_cast<std::size_t>(len));
    void* frames[kMaxFrames];
    int n = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, n, fd);
    close(fd);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

[[noreturn]] void onTerminate() {
  std::string reason = "terminate called without an exception";
  Dictionary userInfo;
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const AppException& e) {
      reason = e.what();
      userInfo = e.userInfo();
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
      reason = "unknown exception";
    }
  }
  Array stack = currentStack();
  std::string trace;
  for (const Value& line : stack) trace += "\n" + line.toString();
  LINTEL_LOGE("app", "Crash:%s", reason.c_str());
  LINTEL_LOGE("app", "Stack Trace: %s", trace.c_str());
  UserDefaults& defaults = crashStore ? *crashStore : UserDefaults::standardUserDefaults();
  defaults.setObject(Value(reason), AppDelegate::kCrashReasonKey);
  if (!stack.empty()) defaults.setObject(Value(stack), AppDelegate::kCrashStackKey);
  // No user-info removes the key (a null value removes it).
  defaults.setObject(userInfo.empty() ? Value() : Value(userInfo), AppDelegate::kCrashStackInfoKey);
  // The abort that follows is the exception's, not a crash of its own.
  signal(SIGABRT, SIG_DFL);
  std::abort();
}

}  // namespace

std::string AppDelegate::signalCrashFilePath(const UserDefaults& defaults) {
  return (std::filesystem::path(defaults.path()).parent_path() / "crash.txt").string();
}

void AppDelegate::installUncaughtExceptionHandler(UserDefaults* defaults) {
  crashStore = defaults;
  std::string path = signalCrashFilePath(defaults ? *defaults : UserDefaults::standardUserDefaults());
  std::strncpy(crashFilePath, path.c_str(), sizeof crashFilePath - 1);
  // backtrace() loads its unwinder on first use, which a signal handler must not do.
  void* frames[2];
  backtrace(frames, 2);
  std::set_terminate(onTerminate);
  for (int sig : kFatalSignals) {
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(sig, &action, nullptr);
  }
}

void AppDelegate::adoptSignalCrashFile(UserDefaults& defaults) {
  std::string path = signalCrashFilePath(defaults);
  std::ifstream in(path);
  if (!in) return;
  std::string first;
  std::getline(in, first);
  Array stack;
  for (std::string line; std::getline(in, line);) stack.emplace_back(line);
  in.close();
  std::remove(path.c_str());
  defaults.setObject(Value(first.empty() ? std::string("fatal signal") : first), kCrashReasonKey);
  defaults.setObject(Value(stack), kCrashStackKey);
  defaults.removeObjectForKey(kCrashStackInfoKey);
}
