// Japanese line breaking: the kinsoku look-ahead that keeps characters
// together at a line's end, the tables of characters that may not start or
// end a line, the indent of wrapped lines, and the commands that set them
// and the ruby layout.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "engine/values.h"
#include "platform/encoding.h"
#include "text/text_commands.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace {

constexpr size_t kLookAheadBytes = 128;    // how far the look-ahead scans
constexpr size_t kLookAheadChars = 64;     // two-byte characters it can collect from that
constexpr size_t kMaxKinsokuBytes = 1024;  // each table; `addkinsoku` past it keeps what fits
constexpr int32_t kMaxIndent = 255;        // cells

// May not start a line: 、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』
constexpr char kDefaultNoLineStart[] =
    "\x81\x41\x81\x42\x81\x43\x81\x44\x81\x45\x81\x48\x81\x49\x81\x4A\x81\x4B\x81\x52"
    "\x81\x53\x81\x54\x81\x55\x81\x58\x81\x5B\x81\x6A\x81\x6E\x81\x70\x81\x76\x81\x78";
// May not end a line: （［｛「『
constexpr char kDefaultNoLineEnd[] = "\x81\x69\x81\x6D\x81\x6F\x81\x75\x81\x77";

using plat::isLeadByte;

// Whether the two-byte character at `c` is in `table` (two-byte characters only).
bool inTable(const std::string& table, const char* c) {
  for (size_t i = 0; i + 1 < table.size(); i += 2)
    if (table[i] == c[0] && table[i + 1] == c[1]) return true;
  return false;
}

// The two-byte characters of `text`: a table keeps no single bytes, which
// the look-ahead never collects and so could never match.
std::string twoByteCharacters(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (isLeadByte((unsigned char)text[i]) && i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      ++i;
    }
  }
  return out;
}

// Appends whole characters of `more` to `table` while they fit.
void appendTable(std::string& table, std::string_view more) {
  std::string chars = twoByteCharacters(more);
  size_t room = kMaxKinsokuBytes > table.size() ? kMaxKinsokuBytes - table.size() : 0;
  table.append(chars.substr(0, room & ~size_t(1)));
}

// setkinsoku / addkinsoku: no-start, no-end.
void readKinsokuTables(Engine& e, bool replace) {
  std::string start, end;
  readString(e, start);
  expectComma(e);
  readString(e, end);
  KinsokuSettings& k = e.text.kinsoku;
  if (replace) k.noLineStart.clear(), k.noLineEnd.clear();
  appendTable(k.noLineStart, start);
  appendTable(k.noLineEnd, end);
}

// Nothing but blanks, colons and a comment up to the end of the script line.
bool nothingFollows(const Engine& e) {
  const char* text = e.script.bytes();
  for (int32_t p = e.loop.scriptPos; p < e.script.length(); ++p) {
    char c = text[p];
    if (c == '\n' || c == '\r' || c == '\0') return true;
    if (c != ' ' && c != '\t' && c != ':' && c != ';') return false;
  }
  return true;
}

}  // namespace

void setDefaultKinsoku(KinsokuSettings& k) {
  k.noLineStart = kDefaultNoLineStart;
  k.noLineEnd = kDefaultNoLineEnd;
}

int32_t keepTogether(const Engine& e, std::string_view line, size_t p) {
  const KinsokuSettings& k = e.text.kinsoku;
  if (k.kinsokuOff) return 0;
  // The two-byte characters that follow, tags and half-width bytes skipped.
  const char* chars[kLookAheadChars];
  size_t count = 0;
  size_t end = std::min(line.size(), p + kLookAheadBytes);
  for (size_t q = p; q < end && line[q] != '\0' && count < kLookAheadChars; ++q) {
    if (isLeadByte((unsigned char)line[q]) && q + 1 < line.size()) chars[count++] = line.data() + q++;
  }
  size_t i = 0;
  while (i + 1 < count && (inTable(k.noLineEnd, chars[i]) || inTable(k.noLineStart, chars[i + 1]))) ++i;
  return int32_t(i);
}

// ---- single-byte text

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isDigitOrVariable(std::string_view s, size_t q) { return q < s.size() && ((s[q] >= '0' && s[q] <= '9') || s[q] == '%'); }

// The bytes of a number after `!w`, `!d` or `!s` from q: digits, or `%` and digits.
size_t numberEnd(std::string_view s, size_t q) {
  if (q < s.size() && s[q] == '%') ++q;
  while (q < s.size() && s[q] >= '0' && s[q] <= '9') ++q;
  return q;
}

// The length of a `!` tag at p, 0 when the `!` is an exclamation mark.
size_t bangTagLength(std::string_view s, size_t p) {
  char k = p + 1 < s.size() ? s[p + 1] : '\0';
  if ((k == 'w' || k == 'd') && isDigitOrVariable(s, p + 2)) return numberEnd(s, p + 2) - p;
  if (k == 's' && p + 2 < s.size() && s[p + 2] == 'd') return 3;
  if (k == 's' && isDigitOrVariable(s, p + 2)) return numberEnd(s, p + 2) - p;
  return 0;
}

// A byte that ends a word: a blank, a mark, or anything that is not drawn
// as a single-byte character.
bool endsWord(unsigned char c) { return c == ' ' || c == '`' || c == '@' || c == '\\' || !isSingleByteChar(c); }

}  // namespace

bool isSingleByteChar(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF); }

size_t singleByteTagLength(std::string_view s, size_t p) {
  if (p >= s.size()) return 0;
  switch (s[p]) {
    case '\t': case '\r':
      return 1;
    case '!':
      return bangTagLength(s, p);
    case '#':
      for (size_t i = 1; i <= 6; ++i)
        if (p + i >= s.size() || !isHexDigit(s[p + i])) return 0;
      return 7;
    case '_':
      return p + 1 < s.size() && (s[p + 1] == '@' || s[p + 1] == '\\') ? 1 : 0;
    case '{': {
      size_t q = p;
      while (q < s.size() && s[q] != '}') q += isLeadByte((unsigned char)s[q]) ? 2 : 1;
      return std::min(q + 1, s.size()) - p;
    }
    default:
      return 0;
  }
}

NextUnit nextUnit(std::string_view s, size_t p, TextMode mode, int32_t lineHalves) {
  bool single = mode.singleByte;
  // Tags that draw nothing are looked through; a backquote switches the mode.
  for (size_t tag = 0; p < s.size(); p += tag) {
    if (s[p] == '`') {
      single = !single;
      mode.midWord = false;
      tag = 1;
      continue;
    }
    tag = single ? singleByteTagLength(s, p) : 0;
    if (tag == 0) break;
  }
  if (p >= s.size()) return {};
  unsigned char c = (unsigned char)s[p];
  if (isLeadByte(c) || !single) return {2, true};
  if (mode.midWord || endsWord(c)) return {};
  int32_t halves = 0;
  for (size_t q = p; q < s.size() && halves <= lineHalves;) {
    unsigned char b = (unsigned char)s[q];
    if (size_t tag = singleByteTagLength(s, q)) {
      q += tag;
      continue;
    }
    if (endsWord(b) || (b == '/' && q + 1 == s.size())) break;
    ++halves;
    ++q;
  }
  return {halves > lineHalves ? 1 : std::max(halves, 1), false};
}

// ---- commands

void cmdKinsoku(Engine& e) {
  std::string word;
  readToken(e, word);
  e.text.kinsoku.kinsokuOff = word == "off" ? 1 : 0;
}

void cmdSetkinsoku(Engine& e) { readKinsokuTables(e, true); }
void cmdAddkinsoku(Engine& e) { readKinsokuTables(e, false); }

void cmdIndent(Engine& e) { e.text.kinsoku.indent = std::clamp(evalExpression(e), 0, kMaxIndent); }

// rubyon [w, h [, face]]: sizes of -1 are half the glyph size.
void cmdRubyon(Engine& e) {
  RubySettings& r = e.text.ruby;
  r.rubyOn = 1;
  r.rubyFace.clear();
  if (nothingFollows(e)) {
    r.rubyWidth = r.rubyHeight = -1;
    return;
  }
  r.rubyWidth = evalExpression(e);
  expectComma(e);
  r.rubyHeight = evalExpression(e);
  if (skipSpaces(e) == ',') {
    expectComma(e);
    readString(e, r.rubyFace);
  }
}

void cmdRubyoff(Engine& e) { e.text.ruby.rubyOn = 0; }

void cmdZenkakko(Engine& e) { e.loop.bracketTagsOn = 1; }

namespace {

// Every display line from now on is single-byte text. It belongs in the
// define block; later it still takes effect, with a notice.
void startSingleByteGame(Engine& e, const char* command) {
  if (e.loop.runMode == RunMode::Game)
    std::fprintf(stderr, "lumora: %s belongs in the define block; display lines are single-byte text from here on\n",
                 command);
  e.text.singleByteGame = 1;
  e.text.singleByteLine = 1;
}

}  // namespace

// english: no arguments, like the other switches of the define block.
void cmdEnglish(Engine& e) { startSingleByteGame(e, "english"); }

// language english (a word or a string): the same as `english`; any other
// language is accepted and ignored.
void cmdLanguage(Engine& e) {
  std::string word;
  if (isStringStart(skipSpaces(e))) readString(e, word);
  else readToken(e, word);
  std::transform(word.begin(), word.end(), word.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
  if (word == "english") {
    startSingleByteGame(e, "language english");
    return;
  }
  std::fprintf(stderr, "lumora: language \"%s\" is not one this runtime lays out; the command is ignored\n",
               plat::cp932ToUtf8(word).c_str());
}
