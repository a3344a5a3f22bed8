// Where an offset of the loaded script lies, as a file name and a line, for
// every finding of a check at once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/script_buffer.h"

struct ScriptPlace {
  std::string file;  // "3.txt", "03.txt", or the scrambled file's name
  int32_t line = 0;  // from 1
};

// The line feeds of a script, found once. Numbered files are counted as the
// runtime's error reports count them (lineOf); a scrambled script is one
// file, counted from its first byte, so its lines are those of the text it
// was made from.
struct ScriptLines {
  explicit ScriptLines(const ScriptBuffer& script);
  ScriptPlace placeOf(int32_t offset) const;
  const std::string& source() const { return source_; }

 private:
  const ScriptBuffer& script_;
  std::vector<int32_t> lineFeeds_;  // offsets of every '\n', ascending
  std::string scrambledName_;       // empty for numbered files
  std::string source_;              // what the script was read from
  std::vector<std::string> fileNames_;  // per file number, as reports name it
};
