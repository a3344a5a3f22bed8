// Loading and labelling a large script, beside reading the same bytes; checking
// it, beside loading and labelling it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/labels.h"
#include "platform/platform.h"
#include "app/engine_host.h"
#include "check/script_check.h"

namespace {

constexpr int kLabels = 10000;
constexpr size_t kScriptBytes = 5 * 1024 * 1024;

// A 5 MB game script with 10,000 labels in a temporary folder, made once.
const std::string& scriptFolder() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/lumora-bench-XXXXXX";
    std::string d = mkdtemp(tmpl);
    std::string text;
    text.reserve(kScriptBytes + 4096);
    int label = 0;
    const std::string body = "mov %1, %2 + 3 : add %3, 1\n\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x42@\n";
    while (text.size() < kScriptBytes) {
      if (label < kLabels && text.size() >= size_t(label) * (kScriptBytes / kLabels)) {
        text += "*label" + std::to_string(label++) + "\n";
      }
      text += body;
    }
    std::ofstream(d + "/0.txt", std::ios::binary).write(text.data(), std::streamsize(text.size()));
    plat::Options o;
    o.gameDir = d;
    std::string error;
    plat::init(o, error);
    return d;
  }();
  return dir;
}

void BM_ReadScriptBytes(benchmark::State& state) {
  std::string path = scriptFolder() + "/0.txt";
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    plat::readFile(path, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadScriptBytes)->Unit(benchmark::kMillisecond);

void BM_LoadAndLabelScript(benchmark::State& state) {
  scriptFolder();
  auto e = makeEngine();
  for (auto _ : state) {
    loadScript(*e);
    buildLabelTable(*e);
    benchmark::DoNotOptimize(e->labels.labels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(e->script.length()));
  state.counters["labels"] = double(e->labels.labels.size());
}
BENCHMARK(BM_LoadAndLabelScript)->Unit(benchmark::kMillisecond);

// The whole check of the same script (it loads and labels it too), each
// time on a new engine, made outside the timing.
void BM_CheckScript(benchmark::State& state) {
  scriptFolder();
  CheckResult r;
  for (auto _ : state) {
    state.PauseTiming();
    auto e = makeEngine();
    state.ResumeTiming();
    r = checkScript(*e);
    benchmark::DoNotOptimize(r.findings.data());
  }
  state.counters["statements"] = double(r.summary.statements);
  state.counters["findings"] = double(r.findings.size());
}
BENCHMARK(BM_CheckScript)->Unit(benchmark::kMillisecond);

}  // namespace
