// The script held in memory: every source file joined (or descrambled) into
// one NUL-terminated byte string, with the file boundaries for error reports.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

constexpr int32_t kMaxScriptFiles = 100;
constexpr uint8_t kScrambleKeyZat = 0x5A;  // "lumotale.zat"
constexpr uint8_t kScrambleKeyDat = 0x84;  // "lumotale.dat"

// Code that changes `text` of a running engine must call clearDispatchCache.
struct ScriptBuffer {
  std::string text;                      // CP932 bytes; text.c_str()[length] is NUL
  int32_t fileEnds[kMaxScriptFiles] = {}; // offset of the line feed appended after file i
  int32_t fromTextFiles = 0;             // 1 numbered text files, 0 scrambled
  std::optional<std::string> given;      // bytes handed in by the host: loaded as the only file, 0.txt
  int32_t length() const { return int32_t(text.size()); }
  const char* bytes() const { return text.c_str(); }
};

struct Engine;
struct ScriptHeader;

// Finds the script files of the game, joins or descrambles them into
// e.script, sets the global border from the header line and returns the
// header (the screen size is the program's to apply). When the host handed
// in the bytes (e.script.given), they are read as a game whose only script
// file is 0.txt, and no file is looked at.
ScriptHeader loadScript(Engine& e);

// Where an offset lies: file number, line in that file, and the offsets of the
// last three line feeds before it (oldest first).
struct LineInfo {
  int32_t file = 0;
  int32_t line = 0;
  int32_t lineFeeds[3] = {};
  int32_t lineFeedCount = 0;  // how many of them were seen (0-3)
};
LineInfo lineOf(const ScriptBuffer& script, int32_t offset);

// The two header values a script's first bytes can set.
struct ScriptHeader {
  int32_t width = 640, height = 480;
  int32_t globalBorder = 200;
};
ScriptHeader parseScriptHeader(const std::string& text);
