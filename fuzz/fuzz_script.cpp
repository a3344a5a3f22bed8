// Fuzz target: arbitrary bytes as a game's only script file, run end to end
// (loading, the label table, the define block and the game) on the headless
// backend under a step and virtual-time budget. Every fault must end in a
// report that names its place; the report is kept, not shown.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine& e = fuzzkit::freshEngine();
  e.script.given.emplace(reinterpret_cast<const char*>(data), size);
  // The start-up cycles of runProgram, without its lock, message box and
  // persistent files: `definereset` runs the next cycle.
  fuzzkit::Outcome o = fuzzkit::runRecorded([&] {
    for (;;) runStartupCycle(e);
  });
  if (o.report) fuzzkit::checkReport(*o.report);
  return 0;
}
