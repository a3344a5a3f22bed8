// Fuzz target for display lines and their inline tags, without the
// interpreter: the input is a short script of text and value commands and
// display lines. Each display line is gathered (embedded variables expanded)
// and typeset into the text window of a headless screen the script's header
// sizes (divided as the run policy says). Every line must end within the
// script, or in a report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/labels.h"
#include "engine/variable_commands.h"
#include "fuzz_support.h"
#include "graphics/screen.h"
#include "interp/main_loop.h"
#include "text/text_commands.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace {

// Text and value commands; those that jump (text routines, traps) or read
// the clock, the calendar or outside files are left out.
const fuzzkit::CommandNames& textCommands() {
  static const fuzzkit::CommandNames names = [] {
    fuzzkit::CommandNames n;
    fuzzkit::addCommands(n, kTextCommands, {"textgosub", "pretextgosub", "texec", "trap", "lr_trap", "r_trap",
                                            "trap2", "lr_trap2", "timertrap", "lr_trap_value"});
    fuzzkit::addCommands(n, kVariableCommands, {"date", "time", "getini", "getreg", "waittimer", "resettimer",
                                                "gettimer"});
    return n;
  }();
  return names;
}

// A display line; the define block ends at the first, so that short inputs
// reach the text at once.
void showDisplayLine(Engine& e, unsigned char) {
  static std::string line;
  static std::vector<int32_t> sources;
  e.loop.runMode = RunMode::Game;
  gatherTextLine(e, line, sources);
  showTextLine(e, line, 0, sources);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine& e = fuzzkit::freshEngine();
  e.script.given.emplace(reinterpret_cast<const char*>(data), size);
  ScriptHeader header = loadScript(e);
  createScriptScreen(e, header);
  startTextCycle(e);
  e.loop.runMode = RunMode::Define;
  fuzzkit::Outcome o = fuzzkit::runRecorded([&] { fuzzkit::runStatements(e, textCommands(), showDisplayLine); });
  if (o.report) fuzzkit::checkReport(*o.report);
  return 0;
}
