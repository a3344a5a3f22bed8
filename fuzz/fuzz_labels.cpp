// Fuzz target for the script loader and the label table: arbitrary bytes
// handed to the loader as a game's only script file, then the label table,
// a jump to every label, and error reports placed at some of them. The
// buffer must keep its shape, every label must be found again by its name
// and lie inside the script, and every report must name its place.
// Everything it calls is of the engine layer and changes only the core
// records, so a reset of those is enough between inputs.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/labels.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kReportedLabels = 8;  // line lookups walk the script: a few are enough

// The joined buffer: file 0 is the input less the CRs of CR LF line ends,
// then one line feed for each of the hundred files; a header the engine can use.
void checkLoaded(const Engine& e, const ScriptHeader& h, size_t inputSize) {
  const ScriptBuffer& s = e.script;
  if (size_t(s.fileEnds[0]) > inputSize || s.length() != s.fileEnds[kMaxScriptFiles - 1] + 1) std::abort();
  for (int32_t i = 0; i < kMaxScriptFiles; ++i) {
    if (s.text[size_t(s.fileEnds[i])] != '\n') std::abort();
    if (i > 0 && s.fileEnds[i] != s.fileEnds[i - 1] + 1) std::abort();
  }
  bool knownSize = (h.width == 640 && h.height == 480) || (h.width == 800 && h.height == 600) ||
                   (h.width == 400 && h.height == 300) || (h.width == 320 && h.height == 240);
  if (!knownSize || e.vars.globalBorder < 0 || e.vars.globalBorder > kNumVariables) std::abort();
}

// Each label: in text order, inside the script, a lower-case name of at most
// the token length that finds this very label.
void checkLabels(const Engine& e) {
  const LabelState& ls = e.labels;
  if (ls.labels.size() > size_t(kMaxLabels)) std::abort();
  int32_t last = 0;
  for (size_t i = 0; i < ls.labels.size(); ++i) {
    const Label& l = ls.labels[i];
    std::string_view name = ls.nameOf(l);
    if (l.offset < last || l.offset > e.script.length()) std::abort();
    last = l.offset;
    if (name.size() > size_t(kMaxTokenLength)) std::abort();
    if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) std::abort();
    if (findLabel(e, name) != int32_t(i)) std::abort();
  }
}

// The line map of an offset: a file of the hundred, a line from 1, and the
// remembered line feeds before the offset.
void checkLineOf(const Engine& e, int32_t offset) {
  LineInfo info = lineOf(e.script, offset);
  if (info.file < 0 || info.file >= kMaxScriptFiles || info.line < 1) std::abort();
  if (info.lineFeedCount < 0 || info.lineFeedCount > 3) std::abort();
  for (int32_t k = 3 - info.lineFeedCount; k < 3; ++k) {
    int32_t lf = info.lineFeeds[k];
    if (lf < 0 || lf >= offset || e.script.text[size_t(lf)] != '\n') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine& e = fuzzkit::freshCoreEngine();
  e.script.given.emplace(reinterpret_cast<const char*>(data), size);
  checkLoaded(e, loadScript(e), size);
  fuzzkit::Outcome o = fuzzkit::runRecorded([&] { buildLabelTable(e); });
  if (o.report) {
    fuzzkit::checkReport(*o.report);
    return 0;
  }
  checkLabels(e);
  const LabelState& ls = e.labels;
  for (size_t i = 0; i < ls.labels.size(); ++i) {
    std::string name(ls.nameOf(ls.labels[i]));
    jumpToLabel(e, name);
    if (e.loop.scriptPos != ls.labels[i].offset || !labelLogHas(e, name)) std::abort();
    if (i >= kReportedLabels) continue;
    checkLineOf(e, e.loop.scriptPos);
    o = fuzzkit::runRecorded([&] { reportError(e, "エラー", "報告"); });
    if (!o.report) std::abort();
    fuzzkit::checkReport(*o.report);
  }
  return 0;
}
