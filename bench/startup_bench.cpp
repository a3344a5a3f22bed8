// Start-up to the first presented frame: the lumora program on an empty game,
// headless, stopped at its first wait, beside a process that only starts
// SDL's dummy video driver. Both are whole processes started the same way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// An empty game in a temporary folder, made once.
const std::string& emptyGame() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/lumora-startup-XXXXXX";
    std::string d = mkdtemp(tmpl);
    std::ofstream(d + "/0.txt") << "*define\ngame\n*start\nend\n";
    return d;
  }();
  return dir;
}

// Runs a program to its end; false when it could not be started.
bool runProcess(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return true;
}

// The whole process up to its first presented frame: --max-ms 1 ends the run
// at the first wait, which follows the first presentation.
void BM_StartupToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    if (!runProcess({LUMORA_BINARY, emptyGame(), "--headless", "--max-ms", "1"})) state.SkipWithError("no lumora");
  }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SdlDummyVideoInit(benchmark::State& state) {
  for (auto _ : state) {
    if (!runProcess({LUMORA_SDL_PEER})) state.SkipWithError("no peer");
  }
}
BENCHMARK(BM_SdlDummyVideoInit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
