// The backlog's record (the pages the player has read and the name tags of
// their lines), the commands that switch, bound and read it, and its section
// of the state dump.
#include "text/backlog.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/error.h"
#include "engine/values.h"
#include "platform/encoding.h"
#include "text/text_commands.h"
#include "text/text_window.h"

namespace {

// Drops the oldest entries of `list` until at most `limit` remain.
void trimOldest(std::vector<std::string>& list, size_t limit) {
  if (list.size() > limit) list.erase(list.begin(), list.begin() + std::ptrdiff_t(list.size() - limit));
}

// The page text without the single bytes in `drop`; a two-byte character
// stays whole even when its second byte is one of them.
std::string withoutBytes(std::string_view page, std::string_view drop) {
  std::string out;
  for (size_t i = 0; i < page.size(); ++i) {
    unsigned char c = (unsigned char)page[i];
    if (plat::isLeadByte(c) && i + 1 < page.size()) {
      out.append(page.substr(i, 2));
      ++i;
    } else if (drop.find(char(c)) == std::string_view::npos) {
      out += char(c);
    }
  }
  return out;
}

// The page text without its line ends, and without lone `\` bytes when asked.
std::string withoutLineEnds(std::string_view page, bool dropBackslash) {
  return withoutBytes(page, dropBackslash ? "\n\\" : "\n");
}

}  // namespace

std::string withoutBackquotes(std::string_view page) { return withoutBytes(page, "`"); }

namespace {

int32_t readStringResult(Engine& e, const char* message) {
  if (skipSpaces(e) != '$') reportError(e, "構文エラー", message);
  ++e.loop.scriptPos;
  return readVariableNumber(e);
}

// getlog / getlogtext / gettaglog: $v, n.
void readLogInto(Engine& e, const char* message, bool tag, bool dropLineEnds) {
  int32_t v = readStringResult(e, message);
  expectComma(e);
  int32_t n = evalExpression(e);
  std::string text = tag ? backlogTag(e, n) : withoutBackquotes(backlogPage(e, n));
  e.vars.strVars[v] = dropLineEnds ? withoutLineEnds(text, false) : text;
}

}  // namespace

void backlogAppend(Engine& e, std::string_view bytes) {
  Backlog& b = e.text.backlog;
  if (!b.recordingOn) return;
  b.closed = 0;
  // A page past the record's size keeps its beginning (whole characters).
  if (b.current.size() + bytes.size() > size_t(kMaxBacklogPageBytes)) return;
  b.current.append(bytes);
}

void backlogAppendNewline(Engine& e) { backlogAppend(e, "\n"); }

void backlogAppendText(Engine& e, std::string_view chars, bool singleByte) {
  Backlog& b = e.text.backlog;
  if (b.recordingOn && singleByte != (b.singleByteOpen != 0) &&
      b.current.size() + 1 + chars.size() <= size_t(kMaxBacklogPageBytes)) {
    backlogAppend(e, "`");
    b.singleByteOpen = singleByte;
  }
  backlogAppend(e, chars);
}

void endLogPage(Engine& e) {
  Backlog& b = e.text.backlog;
  if (!b.recordingOn || b.closed) return;
  b.closed = 1;
  b.singleByteOpen = 0;
  if (b.current.empty()) return;
  b.pages.push_back(std::move(b.current));
  b.current.clear();
  size_t limit = size_t(std::clamp(b.maxPages, 0, kMaxBacklogPagesLimit));
  // A tag leaves with each page that leaves.
  size_t dropped = b.pages.size() > limit ? b.pages.size() - limit : 0;
  trimOldest(b.pages, limit);
  trimOldest(b.tags, b.tags.size() > dropped ? b.tags.size() - dropped : 0);
}

void backlogAddTag(Engine& e, std::string_view tag) {
  Backlog& b = e.text.backlog;
  b.tags.emplace_back(tag);
  trimOldest(b.tags, size_t(kMaxBacklogTags));
}

void flushBacklog(Engine& e) {
  Backlog& b = e.text.backlog;
  b.pages.clear();
  b.tags.clear();
  b.current.clear();
  b.closed = 0;
  b.singleByteOpen = 0;
}

std::string backlogPage(const Engine& e, int32_t n) {
  const Backlog& b = e.text.backlog;
  if (n == 0) return b.current;
  if (n < 0 || size_t(n) > b.pages.size()) return {};
  return b.pages[b.pages.size() - size_t(n)];
}

std::string backlogTag(const Engine& e, int32_t n) {
  const Backlog& b = e.text.backlog;
  if (n <= 0 || size_t(n) > b.tags.size()) return {};
  return b.tags[b.tags.size() - size_t(n)];
}

void appendBacklogJson(const Engine& e, std::string& json) {
  const Backlog& b = e.text.backlog;
  const BacklogViewer& v = e.text.lookback;
  std::string last = b.pages.empty() ? std::string() : plat::cp932ToUtf8(withoutBackquotes(b.pages.back()));
  json += ",\n  \"backlog\": {\"pages\": " + std::to_string(b.pages.size()) + ", \"tags\": " + std::to_string(b.tags.size()) +
          ", \"lastPage\": \"" + plat::jsonEscape(last) + "\", \"current\": \"" +
          plat::jsonEscape(plat::cp932ToUtf8(withoutBackquotes(b.current))) + "\", \"recording\": " + std::to_string(b.recordingOn) +
          ", \"maxPages\": " + std::to_string(b.maxPages) + ", \"viewerOpen\": " + std::to_string(v.open) +
          ", \"viewerPage\": " + std::to_string(v.page) + "}";
}

// ---- commands

void cmdLookbackon(Engine& e) { e.text.backlog.recordingOn = 1; }
void cmdLookbackoff(Engine& e) { e.text.backlog.recordingOn = 0; }
void cmdLookbackflush(Engine& e) { flushBacklog(e); }
void cmdTextcommit(Engine& e) { endLogPage(e); }

// maxkaisoupage n: 0 or less keeps no pages; the count is bounded so that a
// large one cannot hold the whole game's text.
void cmdMaxkaisoupage(Engine& e) { e.text.backlog.maxPages = std::clamp(evalExpression(e), 0, kMaxBacklogPagesLimit); }

void cmdLookbackcolor(Engine& e) {
  if (skipSpaces(e) != '#') reportError(e, "エラー", "lookbackcolorのパラメータは#rrggbbの色指定です。");
  e.text.lookback.colour = uint32_t(readColorArgument(e));
}

void cmdLookbackbutton(Engine& e) {
  BacklogViewer& v = e.text.lookback;
  for (int32_t i = 0; i < kLookbackButtons; ++i) {
    if (i > 0) expectComma(e);
    readString(e, v.buttonTags[i]);
    resetSurface(v.buttons[i]);
  }
  v.buttonsLoaded = false;
  v.olderSprite = v.newerSprite = -1;
}

void cmdLookbacksp(Engine& e) {
  BacklogViewer& v = e.text.lookback;
  int32_t older = evalExpression(e);
  expectComma(e);
  int32_t newer = evalExpression(e);
  v.olderSprite = older;
  v.newerSprite = newer;
}

void cmdGetlog(Engine& e) { readLogInto(e, "getlogの引数は文字変数です。", false, false); }
void cmdGetlogtext(Engine& e) { readLogInto(e, "getlogtextの引数は文字変数です。", false, true); }
void cmdGettaglog(Engine& e) { readLogInto(e, "gettaglogの引数は文字変数です。", true, false); }

void cmdGettext(Engine& e) {
  int32_t v = readStringResult(e, "gettextの引数は文字変数です。");
  e.vars.strVars[v] = withoutLineEnds(withoutBackquotes(e.text.backlog.current), true);
}

void cmdCheckpage(Engine& e) {
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", "checkpageの第一引数は数字変数です。");
  ++e.loop.scriptPos;
  int32_t v = readVariableNumber(e);
  expectComma(e);
  int32_t n = evalExpression(e);
  e.vars.numVars[v] = n >= 0 && size_t(n) <= e.text.backlog.pages.size() ? 1 : 0;
}
