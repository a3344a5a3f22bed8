// Script loading: numbered text files or a scrambled file joined into one
// buffer, the header line, and the map from an offset back to file and line.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "platform/platform.h"

namespace {

// Drops the CR of every CR LF from `out` at `start` on, in place; most
// scripts have none at all.
void dropCarriageReturns(std::string& out, size_t start) {
  char* p = out.data() + start;
  char* end = out.data() + out.size();
  char* cr = static_cast<char*>(std::memchr(p, '\r', size_t(end - p)));
  if (cr == nullptr) return;
  char* dst = cr;
  for (char* src = cr; src < end; ++src) {
    if (*src == '\r' && src + 1 < end && src[1] == '\n') continue;
    *dst++ = *src;
  }
  out.resize(size_t(dst - out.data()));
}

// Appends a numbered file read as text (CR LF becomes LF). False when it is missing.
bool readTextFile(const char* name, std::string& out) {
  std::string path = plat::findFile(name);
  size_t start = out.size();
  if (path.empty() || !plat::readFileAppend(path, out)) return false;
  dropCarriageReturns(out, start);
  return true;
}

// Appends numbered file `i` (i.txt, or 0i.txt for 0-9); handed-in bytes
// stand for 0.txt and for no other file.
void appendNumberedFile(const ScriptBuffer& s, int32_t i, std::string& out) {
  if (s.given) {
    if (i != 0) return;
    size_t start = out.size();
    out += *s.given;
    dropCarriageReturns(out, start);
    return;
  }
  char name[24];  // "0" + an int + ".txt"
  std::snprintf(name, sizeof name, "%d.txt", i);
  if (!readTextFile(name, out) && i < 10) {
    std::snprintf(name, sizeof name, "0%d.txt", i);
    readTextFile(name, out);
  }
}

void loadNumberedFiles(ScriptBuffer& s) {
  s.fromTextFiles = 1;
  for (int32_t i = 0; i < kMaxScriptFiles; ++i) {
    appendNumberedFile(s, i, s.text);
    s.fileEnds[i] = s.length();
    s.text += '\n';
  }
}

// A scrambled script: every byte XORed with the key of its kind. The CR of
// CR LF line ends is dropped, so a line end reads like one of a text file.
void loadScrambled(ScriptBuffer& s, const char* name, uint8_t key) {
  std::vector<uint8_t> bytes;
  std::string path = plat::findFile(name);
  if (!path.empty()) plat::readFile(path, bytes);
  s.text.reserve(bytes.size() + 1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t c = bytes[i] ^ key;
    if (c == '\r' && i + 1 < bytes.size() && (bytes[i + 1] ^ key) == '\n') continue;
    s.text += char(c);
  }
  s.text += '\n';
}

}  // namespace

ScriptHeader parseScriptHeader(const std::string& text) {
  ScriptHeader h;
  if (text.compare(0, 8, ";mode800") == 0) { h.width = 800; h.height = 600; }
  else if (text.compare(0, 8, ";mode400") == 0) { h.width = 400; h.height = 300; }
  else if (text.compare(0, 8, ";mode320") == 0) { h.width = 320; h.height = 240; }
  if (text.compare(0, 6, ";value") == 0) {
    h.globalBorder = std::atoi(text.c_str() + 6);
  } else if (h.width != 640 && text.compare(8, 6, ",value") == 0) {
    h.globalBorder = std::atoi(text.c_str() + 14);
  }
  return h;
}

ScriptHeader loadScript(Engine& e) {
  ScriptBuffer& s = e.script;
  s.text.clear();
  std::memset(s.fileEnds, 0, sizeof s.fileEnds);
  s.fileEnds[kMaxScriptFiles - 1] = 0xFFFFFF;
  s.fromTextFiles = 0;
  bool haveFileZero = s.given || plat::fileExists("0.txt") || plat::fileExists("00.txt");
  if (!haveFileZero && plat::fileExists("lumotale.zat")) loadScrambled(s, "lumotale.zat", kScrambleKeyZat);
  else if (!haveFileZero && plat::fileExists("lumotale.dat")) loadScrambled(s, "lumotale.dat", kScrambleKeyDat);
  else loadNumberedFiles(s);

  ScriptHeader h = parseScriptHeader(s.text);
  // A border outside the variable range would index past the tables.
  e.vars.globalBorder = std::clamp(h.globalBorder, 0, kNumVariables);
  return h;
}

LineInfo lineOf(const ScriptBuffer& script, int32_t offset) {
  LineInfo info;
  const char* text = script.bytes();
  int32_t lines = 0, firstLine = 0, f = 0;
  if (offset > script.length()) offset = script.length();
  for (int32_t j = 0; j < offset; ++j) {
    if (j > script.fileEnds[f] && f < kMaxScriptFiles - 1) {
      ++f;
      firstLine = lines;
    }
    if (text[j] == '\n') {
      info.lineFeeds[0] = info.lineFeeds[1];
      info.lineFeeds[1] = info.lineFeeds[2];
      info.lineFeeds[2] = j;
      if (info.lineFeedCount < 3) ++info.lineFeedCount;
      ++lines;
    }
  }
  // Just past a file's closing line feed is the first line of the next file.
  while (offset > script.fileEnds[f] && f < kMaxScriptFiles - 1) {
    ++f;
    firstLine = lines;
  }
  info.file = f;
  info.line = lines - firstLine + 1;
  return info;
}
