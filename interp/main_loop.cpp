// The interpreter's main loop: traps, save points and read-text marks before
// each statement; commands to the dispatcher; display lines gathered (with
// embedded variables) and handed to text output.
#include "interp/main_loop.h"

#include <cstdio>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/trace.h"
#include "engine/values.h"
#include "graphics/movie_player.h"
#include "interp/dispatch.h"
#include "ui/save_game.h"
#include "platform/platform.h"
#include "save/save_point.h"
#include "save/save_state.h"
#include "sound/sound.h"
#include "text/backlog.h"
#include "text/click_wait.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace {

using plat::isLeadByte;

// Runs the tag routine of `pretextgosub` for the tag whose '[' is at scriptPos.
void runTag(Engine& e, bool& tagJustRan) {
  LoopState& L = e.loop;
  const char* text = e.script.bytes();
  pushReturn(e, L.scriptPos, "gosub文のせいでスタックが溢れました。");
  int32_t p = L.scriptPos + 1;
  L.currentTag.clear();
  while (text[p] != ']' && text[p] != '\0' && text[p] != '\n') L.currentTag += text[p++];
  backlogAddTag(e, L.currentTag);
  jumpToLabel(e, L.tagRoutineLabel);
  L.savePointArmed = 0;
  tagJustRan = true;
}

// 【name】 becomes [[name]] in the buffer, so it runs like a bracketed tag.
void rewriteBracketTag(Engine& e) {
  std::string& text = e.script.text;
  int32_t p = e.loop.scriptPos;
  clearDispatchCache(e);  // the text changes under the cached statements
  text[size_t(p)] = '[';
  text[size_t(p) + 1] = '[';
  int32_t q = p + 2;
  while (q < e.script.length()) {
    unsigned char c = (unsigned char)text[size_t(q)];
    if (c == 0x81 && (unsigned char)text[size_t(q) + 1] == 0x7A) {
      text[size_t(q)] = ']';
      text[size_t(q) + 1] = ']';
      e.loop.scriptPos = p + 1;
      return;
    }
    if (c == '\n') break;
    q += isLeadByte(c) && q + 1 < e.script.length() ? 2 : 1;
  }
  reportError(e, "構文エラー", "【に対応する】がありません。");
}

void appendFullWidthNumber(std::string& out, int32_t value) {
  int64_t v = value;
  if (v < 0) {
    out += "\x81\x7C";
    v = -v;
  }
  char digits[16];
  int n = std::snprintf(digits, sizeof digits, "%lld", (long long)v);
  for (int i = 0; i < n; ++i) {
    out += '\x82';
    out += char(0x4F + (digits[i] - '0'));
  }
}

// A backquote or `>` at the start of a display line makes it single-byte text.
bool opensSingleByteLine(char c) { return c == '`' || c == '>'; }

// Whether the display line holding `pos` is in single-byte text just before
// it: its start, and every backquote since (none is a two-byte character's
// second byte). Worked out from the script, so no routine that ran while the
// line waited can lose it.
int32_t singleByteBefore(const Engine& e, int32_t pos) {
  const char* text = e.script.bytes();
  int32_t q = pos;
  while (q > 0 && text[q - 1] != '\n') --q;
  bool single = e.text.singleByteGame != 0;
  if (opensSingleByteLine(text[q])) single = true, ++q;
  while (q < pos) {
    unsigned char c = (unsigned char)text[q];
    if (c == '`') single = !single;
    q += isLeadByte(c) && q + 1 < pos ? 2 : 1;
  }
  return single ? 1 : 0;
}

// In single-byte text `$`, `%` and `?` name a variable only before a digit
// or a numeric alias: otherwise they are the prose's own punctuation
// ("Why?", "50%").
bool isPunctuationInProse(const Engine& e, int32_t p) {
  const char* text = e.script.bytes();
  char c = text[p];
  if (c != '$' && c != '%' && c != '?') return false;
  auto isNameByte = [](char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_'; };
  std::string name;
  for (int32_t q = p + 1; isNameByte(text[q]) && name.size() <= size_t(kMaxTokenLength); ++q)
    name += char(text[q] >= 'A' && text[q] <= 'Z' ? text[q] + ('a' - 'A') : text[q]);
  if (!name.empty() && name[0] >= '0' && name[0] <= '9') return false;
  return !e.vars.numAliasIndex.count(name);
}

// The readers step over the blanks after a value; single-byte text keeps
// them, for they part the words.
void keepBlanksAfterValue(const Engine& e, int32_t start, std::string& line) {
  const char* text = e.script.bytes();
  int32_t end = e.loop.scriptPos;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  line.append(text + end, size_t(e.loop.scriptPos - end));
}

// A number in a display line: full-width digits, or ASCII ones in
// single-byte text.
void appendNumber(std::string& out, int32_t value, bool singleByte) {
  if (singleByte) {
    out += std::to_string(value);
    return;
  }
  appendFullWidthNumber(out, value);
}

}  // namespace

void gatherTextLine(Engine& e, std::string& line, std::vector<int32_t>& sources) {
  LoopState& L = e.loop;
  const char* text = e.script.bytes();
  constexpr size_t kLimit = size_t(kTextLineBufferSize) - 1;
  line.clear();
  sources.clear();
  bool literal = false, cut = false;
  // A display line begins in the game's mode; one that begins with a
  // backquote, or with `>` (story text, which lets prose begin with a
  // letter), is single-byte text, and the mark is not shown. A line a wait
  // cut (text-gosub, right-click routine) goes on in the mode it stopped in.
  bool atLineStart = L.scriptPos == 0 || text[L.scriptPos - 1] == '\n' || text[L.scriptPos - 1] == '\r';
  e.text.singleByteLine = atLineStart ? e.text.singleByteGame : singleByteBefore(e, L.scriptPos);
  if (atLineStart && opensSingleByteLine(text[L.scriptPos])) {
    e.text.singleByteLine = 1;
    ++L.scriptPos;
  }
  if (!atLineStart && e.text.singleByteLine) {
    // The blanks the main loop stepped over after the wait mark part words.
    int32_t q = L.scriptPos;
    while (q > 0 && (text[q - 1] == ' ' || text[q - 1] == '\t')) --q;
    if (q > 0 && (text[q - 1] == '@' || text[q - 1] == '\\')) L.scriptPos = q;
  }
  bool singleByte = e.text.singleByteLine != 0;
  int32_t lineStart = L.scriptPos;
  // Where the script line holding an open `{` ended: a brace never closed
  // is reported there, not at the end of the script.
  int32_t braceLineEnd = -1;
  size_t braceLineBytes = 0;
  while (text[L.scriptPos] != '\0' && (literal || text[L.scriptPos] != '\n')) {
    size_t before = line.size();
    unsigned char c = (unsigned char)text[L.scriptPos];
    if (literal && c == '\n' && braceLineEnd < 0) {
      braceLineEnd = L.scriptPos;
      braceLineBytes = line.size();
    }
    if (literal) {
      line += char(c);
      ++L.scriptPos;
      if (c == '}') literal = false;
    } else if (isLeadByte(c) && text[L.scriptPos + 1] != '\0') {
      line += char(c);
      line += text[L.scriptPos + 1];
      L.scriptPos += 2;
    } else if (c == '`') {
      line += char(c);
      ++L.scriptPos;
      singleByte = !singleByte;
    } else if (c == '{' || c == '}') {
      line += char(c);
      ++L.scriptPos;
      literal = c == '{';
    } else if (e.text.textGosubOn && (c == '@' || c == '\\')) {
      line += char(c);
      ++L.scriptPos;
      sources.push_back(L.scriptPos);
      break;
    } else if (singleByte && isPunctuationInProse(e, L.scriptPos)) {
      line += char(c);
      ++L.scriptPos;
    } else if (c == '$') {
      int32_t start = L.scriptPos;
      std::string value;
      readString(e, value);
      line += value;
      if (singleByte) keepBlanksAfterValue(e, start, line);
    } else if ((c == '%' || c == '?') && !(L.scriptPos - lineStart >= 2 && text[L.scriptPos - 2] == '!')) {
      int32_t start = L.scriptPos;
      appendNumber(line, readNumber(e), singleByte);
      if (singleByte) keepBlanksAfterValue(e, start, line);
    } else {
      line += char(c);
      ++L.scriptPos;
    }
    sources.resize(line.size(), L.scriptPos);
    if (line.size() > kLimit) {
      // Keep whole characters only.
      size_t keep = 0;
      while (keep < line.size()) {
        size_t step = isLeadByte((unsigned char)line[keep]) ? 2 : 1;
        if (keep + step > kLimit) break;
        keep += step;
      }
      line.resize(std::max(keep, std::min(before, kLimit)));
      sources.resize(line.size());
      cut = true;
      while (text[L.scriptPos] != '\n' && text[L.scriptPos] != '\0') ++L.scriptPos;
      break;
    }
  }
  if (literal && braceLineEnd >= 0 && !cut) {
    line.resize(braceLineBytes);
    sources.resize(braceLineBytes);
    L.scriptPos = braceLineEnd;
  }
  if (cut) {
    LineInfo info = lineOf(e.script, lineStart);
    std::fprintf(stderr, "warning: a display line in file %d, line %d is longer than %zu bytes; the rest is not shown\n",
                 info.file, info.line, kLimit);
  }
}

namespace {

// Marks the statement as read; skipping stops at text not read before.
void markReadText(Engine& e) {
  SaveState& sv = e.save;
  if (sv.readText.empty()) return;
  uint32_t pos = uint32_t(e.loop.scriptPos);
  size_t byte = pos / 8;
  uint8_t bit = uint8_t(1u << (pos % 8));
  bool within = byte < sv.readText.size();
  if (sv.readTextMarkingOn && (!within || !(sv.readText[byte] & bit))) e.input.skipMode = 0;
  if (within) sv.readText[byte] |= bit;
}

}  // namespace

// The main loop checks the clock only now and then: time passes in waits,
// which check the limits (and keep a movie playing on) on every turn.
constexpr int64_t kClockCheckInterval = 1024;

void resetToStart(Engine& e) {
  LoopState& L = e.loop;
  // Text, click, skip and display state back to their start values.
  L.restartFromMenu = 0;
  setSavePoints(e, true);
  e.save.rmodeOn = 1;
  L.currentTag.clear();
  e.input.clicked = e.input.rightClicked = 0;
  stopAllSound(e, true);
  e.traps = TrapState{};
  resetTextState(e);
  clearLocalVariables(e);
  closeCsvChannel(e.csv);
  jumpToLabel(e, "start");
  L.callDepth = 0;
  L.rgosubDepth = L.rgosubReturned = 0;
}

namespace {

// Steps over what is not a statement (blanks, separators, label lines,
// comments); true when it did. The end of the text is a script error.
bool stepOverNonStatement(Engine& e, unsigned char c, std::string& token) {
  LoopState& L = e.loop;
  switch (c) {
    case '\0':
      reportError(e, "スクリプトエラー", "ファイルの終端に達しました。");
    case '\t': case '\n': case ' ': case ':': case '~':
      ++L.scriptPos;
      return true;
    case '*':
      readLabel(e, token);
      labelLogAdd(e, token);
      return true;
    case ';':
      skipToLineEnd(e);
      return true;
    default:
      return false;
  }
}

// A `pretextgosub` tag ([…] or, with `zenkakko`, 【…】) runs the tag routine.
bool runTagIfAny(Engine& e, unsigned char c, bool& tagJustRan) {
  LoopState& L = e.loop;
  const char* text = e.script.bytes();
  if (!L.tagRoutineOn) return false;
  if (c == '[') {
    if (text[L.scriptPos + 1] == '[') ++L.scriptPos;
    runTag(e, tagJustRan);
    return true;
  }
  if (c == 0x81 && (unsigned char)text[L.scriptPos + 1] == 0x79 && L.bracketTagsOn) {
    rewriteBracketTag(e);
    runTag(e, tagJustRan);
    return true;
  }
  return false;
}

// A command statement: through the dispatch cache when this statement ran a
// built-in before, else read and dispatched.
void runCommand(Engine& e, RunMode mode, char* tokenBuffer) {
  LoopState& L = e.loop;
  int32_t start = L.scriptPos;
  L.commandStart = start;
  DispatchCacheEntry& cached = L.dispatchCache[size_t(start) & (kDispatchCacheSize - 1)];
  if (cached.pos == start && !L.restartFromMenu && !L.traceOn) {
    L.scriptPos = cached.argumentsPos;
    L.runMode = mode;
    cached.handler(e);
    return;
  }
  std::string_view name = scanToken(e, tokenBuffer);
  int32_t argumentsPos = L.scriptPos;
  if (CommandHandler ran = dispatch(e, name, mode)) cached = {start, argumentsPos, ran};
}

// A display line: the tag routine first when one is set, else the line is
// gathered and shown.
void runDisplayLine(Engine& e, RunMode mode, std::string& line, std::vector<int32_t>& sources, bool& tagJustRan) {
  LoopState& L = e.loop;
  const char* text = e.script.bytes();
  bool atLineStart = L.scriptPos == 0 || text[L.scriptPos - 1] == '\n' || text[L.scriptPos - 1] == '\r';
  if (L.tagRoutineOn && !tagJustRan && atLineStart) {
    if (mode == RunMode::Game && L.savePointArmed && textCursorAtPageStart(e)) recordSavePoint(e);
    pushReturn(e, L.scriptPos, "gosub文のせいでスタックが溢れました。");
    L.currentTag.clear();
    backlogAddTag(e, "");
    jumpToLabel(e, L.tagRoutineLabel);
    L.savePointArmed = 0;
    tagJustRan = true;
    return;
  }
  if (mode == RunMode::Define) reportError(e, "定義ブロックエラー", "*defineブロックには、表示文はおけません。");
  tagJustRan = false;
  gatherTextLine(e, line, sources);
  if (e.text.linePageOn) line += '\\';
  else if (e.text.linePage2On) line += textCursorAboveLastLine(e) ? '@' : '\\';
  sources.resize(line.size(), L.scriptPos);
  showTextLine(e, line, 0, sources);
  if (L.restartFromMenu) resetToStart(e);
}

bool isNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// A display line of single-byte text cut by a wait that ran a routine
// (`textgosub`, the right-click routine) goes on after the wait mark with its
// words: "`Hello@ world" resumes at "world", which is text, not a command.
// A statement at a line start or after a colon is told at its first byte back.
bool resumesSingleByteText(const Engine& e) {
  const char* text = e.script.bytes();
  int32_t q = e.loop.scriptPos;
  while (q > 0 && (text[q - 1] == ' ' || text[q - 1] == '\t')) --q;
  if (q == 0 || (text[q - 1] != '@' && text[q - 1] != '\\')) return false;
  int32_t start = q;
  while (start > 0 && text[start - 1] != '\n') --start;
  while (text[start] == ' ' || text[start] == '\t') ++start;
  unsigned char first = (unsigned char)text[start];
  return !isNameStart(first) && first != '*' && first != ';' && singleByteBefore(e, e.loop.scriptPos);
}

}  // namespace

void runMainLoop(Engine& e, RunMode mode) {
  LoopState& L = e.loop;
  L.runMode = mode;
  if (mode == RunMode::Define) {
    jumpToLabel(e, "define");
    e.traps.trapLabel.clear();
    L.gameStarted = 0;
  }
  skipSpaces(e);
  bool tagJustRan = false;
  std::string token, line;
  std::vector<int32_t> lineSources;  // where each byte of `line` came from
  char tokenBuffer[kMaxTokenLength + 2];
  line.reserve(size_t(kTextLineBufferSize));
  lineSources.reserve(size_t(kTextLineBufferSize));
  while (!L.resetRequested) {
    if (L.resetPending) {
      resetToStart(e);
      L.resetPending = 0;
    }
    if (L.rgosubReturned) {
      // The right-click routine is over: the click wait it interrupted
      // again; the rest of the line it stopped goes on after the mark.
      L.rgosubReturned = 0;
      const char after = e.script.bytes()[L.scriptPos];
      const bool lineGoesOn = after != '\n' && after != '\r' && after != '\0';
      showTextLine(e, e.text.lastWaitKind ? (lineGoesOn ? "\\/" : "\\") : (lineGoesOn ? "@/" : "@"), 0);
      continue;
    }
    checkTraps(e);
    if (mode == RunMode::Game && L.savePointArmed && textCursorAtPageStart(e)) recordSavePoint(e);
    markReadText(e);
    unsigned char c = (unsigned char)e.script.bytes()[L.scriptPos];
    if (stepOverNonStatement(e, c, token) || runTagIfAny(e, c, tagJustRan)) continue;
    ++L.steps;
    if ((e.policy.maxSteps >= 0 && L.steps >= e.policy.maxSteps) || (L.steps & (kClockCheckInterval - 1)) == 0) {
      checkRunLimits(e);
      // A long stretch of statements without a wait must not freeze a movie playing on.
      movieUpkeep(e);
    }
    if (!isNameStart(c) || resumesSingleByteText(e)) {
      runDisplayLine(e, mode, line, lineSources, tagJustRan);
      continue;
    }
    runCommand(e, mode, tokenBuffer);
    if (L.traceOn) [[unlikely]] stepAfterCommand(e);
    if ((mode == RunMode::Define && L.gameStarted) || L.quitRequested) return;
  }
}
