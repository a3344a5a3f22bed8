// Interpreter speed: a tight add/if/goto loop interpreted from script text,
// in statements per second, beside Lua 5.4 running the same loop as a while
// loop in the same run (three statements per turn in both).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/engine_host.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "interp/main_loop.h"
#include "platform/platform.h"
#include "save/save_state.h"

namespace {

constexpr int64_t kTurns = 2000000;       // loop turns per interpreter run
constexpr int64_t kLuaTurns = 20000000;   // Lua is timed by itself, so it runs longer
constexpr int64_t kStatementsPerTurn = 3; // add, if, goto / increment, test, loop back
constexpr const char* kLuaBinary = "/usr/bin/lua5.4";

EnginePtr loopEngine() {
  static bool started = [] {
    plat::Options options;
    std::string error;
    return plat::init(options, error);
  }();
  (void)started;
  auto e = makeEngine();
  e->script.text = "*define\ngame\n*start\n*loop\nadd %0,1\nif %0 < " + std::to_string(kTurns) +
                   " goto *loop\nend\n";
  e->save.readText.assign(size_t(e->script.length()) / 8 + 1, 0);
  buildLabelTable(*e);
  return e;
}

void BM_InterpreterAddIfGoto(benchmark::State& state) {
  auto e = loopEngine();
  int64_t statements = 0;
  for (auto _ : state) {
    e->vars.numVars[0] = 0;
    jumpToLabel(*e, "start");
    try {
      runMainLoop(*e, RunMode::Game);
    } catch (const ProgramExit&) {
    }
    if (e->vars.numVars[0] != kTurns) state.SkipWithError("the loop did not run to its end");
    statements += kTurns * kStatementsPerTurn;
  }
  state.counters["statements/s"] = benchmark::Counter(double(statements), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpreterAddIfGoto)->Unit(benchmark::kMillisecond);

// The Lua loop times itself (os.clock around the loop) and prints seconds.
void BM_Lua54WhileLoop(benchmark::State& state) {
  if (!std::filesystem::exists(kLuaBinary)) {
    state.SkipWithError("lua5.4 is not installed (apt-get install lua5.4)");
    return;
  }
  std::filesystem::path dir = std::filesystem::temp_directory_path();
  std::filesystem::path script = dir / "lumora_bench_loop.lua";
  std::filesystem::path output = dir / "lumora_bench_loop.out";
  std::ofstream(script) << "local n = " << kLuaTurns
                        << "\nlocal t = os.clock()\nlocal i = 0\nwhile true do\n  i = i + 1\n"
                           "  if not (i < n) then break end\nend\nio.write(os.clock() - t, ' ', i)\n";
  int64_t statements = 0;
  for (auto _ : state) {
    std::string command = std::string(kLuaBinary) + " \"" + script.string() + "\" >\"" + output.string() + "\"";
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("lua5.4 failed");
      return;
    }
    double seconds = 0;
    int64_t turns = 0;
    std::ifstream(output) >> seconds >> turns;
    if (turns != kLuaTurns) state.SkipWithError("the Lua loop did not run to its end");
    state.SetIterationTime(seconds);
    statements += kLuaTurns * kStatementsPerTurn;
  }
  state.counters["statements/s"] = benchmark::Counter(double(statements), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Lua54WhileLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
