// Fuzz target for the value and expression readers and the commands built on
// them (variables, strings, arithmetic, arrays, aliases, limits, conditions),
// without the interpreter: each statement of the input is one of those
// commands, or a bare value read by the reader its first byte calls for.
// Every statement must move on inside the script or end in a report.
#include <cstddef>
#include <cstdint>

#include "engine/labels.h"
#include "fuzz_support.h"

namespace {

// A line that is not a command: a string for '$' and '"', a colour for '#',
// an expression for what can start one; any other line is skipped.
void readBareValue(Engine& e, unsigned char c) {
  static constexpr std::string_view kExpressionStarts = "%?(-+0123456789";
  std::string value;
  if (c == '$' || c == '"') readString(e, value);
  else if (c == '#') readColorArgument(e);
  else if (kExpressionStarts.find(char(c)) != std::string_view::npos) evalExpression(e);
  else skipPastLineEnd(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine& e = fuzzkit::freshCoreEngine();
  e.script.given.emplace(reinterpret_cast<const char*>(data), size);
  loadScript(e);
  e.loop.runMode = RunMode::Define;
  // Labels for `labelexist` and string label arguments; a table that cannot
  // be built leaves none.
  if (fuzzkit::runRecorded([&] { buildLabelTable(e); }).report) e.labels = LabelState{};
  e.loop.scriptPos = 0;
  fuzzkit::Outcome o = fuzzkit::runRecorded([&] { fuzzkit::runStatements(e, fuzzkit::valueCommands(), readBareValue); });
  if (o.report) fuzzkit::checkReport(*o.report);
  if (e.vars.readerDepth != 0) std::abort();
  return 0;
}
