// The line map of the script checker: offsets to file and line in one search.
#include "check/script_lines.h"

#include <algorithm>

#include "platform/platform.h"

namespace {

// The name the runtime's error reports give file `f`: the padded "0f.txt"
// only for a file 0-9 read under that name.
std::string numberedName(const ScriptBuffer& script, int32_t f) {
  std::string plain = std::to_string(f) + ".txt";
  bool usePlain = f >= 10 || (script.given ? f == 0 : plat::fileExists(plain));
  return usePlain ? plain : "0" + plain;
}

}  // namespace

ScriptLines::ScriptLines(const ScriptBuffer& script) : script_(script) {
  const char* t = script.bytes();
  for (int32_t j = 0; j < script.length(); ++j) {
    if (t[j] == '\n') lineFeeds_.push_back(j);
  }
  if (script.given) {
    source_ = "given bytes";
  } else if (!script.fromTextFiles) {
    scrambledName_ = plat::fileExists("lumotale.zat") ? "lumotale.zat" : "lumotale.dat";
    source_ = scrambledName_;
  } else {
    source_ = "numbered files";
  }
  if (scrambledName_.empty()) {
    for (int32_t f = 0; f < kMaxScriptFiles; ++f) fileNames_.push_back(numberedName(script, f));
  }
}

ScriptPlace ScriptLines::placeOf(int32_t offset) const {
  offset = std::clamp(offset, 0, script_.length());
  auto feedsBefore = [&](int32_t end) {  // line feeds at offsets below `end`
    return int32_t(std::lower_bound(lineFeeds_.begin(), lineFeeds_.end(), end) - lineFeeds_.begin());
  };
  const int32_t lines = feedsBefore(offset);
  if (!scrambledName_.empty()) return {scrambledName_, lines + 1};
  int32_t f = 0;
  while (f < kMaxScriptFiles - 1 && offset > script_.fileEnds[f]) ++f;
  const int32_t firstLine = f == 0 ? 0 : feedsBefore(script_.fileEnds[f - 1] + 1);
  return {fileNames_[size_t(f)], lines - firstLine + 1};
}
