// Cold start as the user waits for it: from the start of the lintel process to its login
// window painted (the "first paint" line of its start-up trace, $LINTEL_STARTUP_TRACE=quit,
// after which it quits), beside a bare Qt window program (startup_bare_window) started the
// same way in the same iteration, so that both see the same load of the machine. Each run is
// a new process on the platform of $QT_QPA_PLATFORM (offscreen when unset) over one fresh
// application home for the whole run (an unmeasured first start writes its settings).
//
// $LINTEL_STARTUP_BENCH_APP names another build of the program to time instead (a build of
// an earlier commit, beside the same yardstick).
//
// Counters: app_ms and bare_ms (start to first paint), ratio (app over bare, over the
// iteration's sums), app_exit_ms (start to the process's end, quit included).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double toPaintMs = 0;  // start to the "first paint" line
  double toExitMs = 0;   // start to the process's end
};

std::string home() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/lintel-startup-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) throw std::runtime_error("no temporary home");
    return std::string(made);
  }();
  return dir;
}

// Starts `program` with its output on a pipe, reads until the first-paint line and then to the
// end of the output, and reaps it. A run that shows no first paint within 60 s is killed and
// ends the benchmark with an error.
Run runOnce(const char* program, benchmark::State& state) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "LINTEL_", 7) != 0) env.emplace_back(*e);
  }
  if (!std::getenv("QT_QPA_PLATFORM")) env.emplace_back("QT_QPA_PLATFORM=offscreen");
  env.emplace_back("LINTEL_HOME=" + home());
  env.emplace_back("LINTEL_STARTUP_TRACE=quit");
  env.emplace_back("LINTEL_LOG_LEVEL=warning");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    state.SkipWithError((std::string("cannot start ") + program).c_str());
    return {};
  }

  Run run;
  std::string seen;
  bool painted = false;
  char buffer[4096];
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 60000) <= 0) break;
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    if (!painted) {
      seen.append(buffer, std::size_t(n));
      if (seen.find("first paint\n") != std::string::npos) {
        painted = true;
        run.toPaintMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        seen.clear();
      }
    }
  }
  if (!painted) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.toExitMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  ::close(fds[0]);
  if (!painted || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    state.SkipWithError((std::string(program) + " showed no first paint or did not quit cleanly").c_str());
  }
  return run;
}

const char* programUnderTest() {
  const char* other = std::getenv("LINTEL_STARTUP_BENCH_APP");
  return other && *other ? other : LINTEL_APP;
}

void BM_ColdStartToLoginWindow(benchmark::State& state) {
  runOnce(programUnderTest(), state);  // the first start writes the home's settings
  double app = 0, bare = 0, appExit = 0;
  for (auto _ : state) {
    const Run b = runOnce(LINTEL_BARE_WINDOW, state);
    const Run a = runOnce(programUnderTest(), state);
    if (state.error_occurred()) break;
    state.SetIterationTime(a.toPaintMs / 1000);
    app += a.toPaintMs;
    bare += b.toPaintMs;
    appExit += a.toExitMs;
  }
  const double n = double(state.iterations());
  state.counters["app_ms"] = app / n;
  state.counters["bare_ms"] = bare / n;
  state.counters["ratio"] = bare > 0 ? app / bare : 0;
  state.counters["app_exit_ms"] = appExit / n;
}
BENCHMARK(BM_ColdStartToLoginWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(home());
  return 0;
}
