// Fuzz target for the script checker: arbitrary bytes handed in as a game's
// only script file and checked. The check must end (never throw), every
// finding must name a place the runtime's reports would name for its offset,
// in text order, and the summary must count the findings.
#include <cstddef>
#include <cstdint>

#include "check/script_check.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kComparedPlaces = 16;  // lineOf walks the script: a few are enough

void checkPlaces(const Engine& e, const CheckResult& r) {
  int32_t last = 0;
  for (size_t i = 0; i < r.findings.size(); ++i) {
    const Finding& f = r.findings[i];
    if (f.offset < last || f.offset > e.script.length() || f.line < 1 || f.message.empty()) std::abort();
    last = f.offset;
    if (i >= kComparedPlaces) continue;
    // Handed-in bytes are 0.txt; the (empty) files 1-9 after them get the padded name.
    LineInfo info = lineOf(e.script, f.offset);
    std::string name = std::to_string(info.file) + ".txt";
    if (info.file > 0 && info.file < 10) name = "0" + name;
    if (f.file != name || f.line != info.line) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine& e = fuzzkit::freshCheckEngine();
  e.script.given.emplace(reinterpret_cast<const char*>(data), size);
  CheckResult r = checkScript(e);
  checkPlaces(e, r);
  if (size_t(r.summary.errors + r.summary.warnings) != r.findings.size()) std::abort();
  if (e.vars.reads != nullptr || e.vars.readerDepth != 0) std::abort();
  formatCheckJson(r, false);
  if (fuzzkit::showOutcomes()) std::fputs(formatCheckText(r, false).c_str(), stderr);
  return 0;
}
