// Command dispatch: reading command names, user subroutines, built-in
// commands and the voice shorthands.
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/values.h"
#include "sound/voice.h"

namespace {

// For each byte: its lower-case form when it may stand in a name, else 0;
// digits are marked so they are taken only after the first byte.
struct TokenTable {
  char lower[256] = {};
  bool digit[256] = {};
  constexpr TokenTable() {
    for (int c = 'a'; c <= 'z'; ++c) lower[c] = char(c);
    for (int c = 'A'; c <= 'Z'; ++c) lower[c] = char(c - 'A' + 'a');
    lower['_'] = '_';
    for (int c = '0'; c <= '9'; ++c) { lower[c] = char(c); digit[c] = true; }
  }
};
constexpr TokenTable kToken;

}  // namespace

// Returns the byte after the name and its trailing blanks, with scriptPos left on that byte; an
// empty name is valid and leaves the next byte to the caller.
char readToken(Engine& e, std::string& out) {
  const char* text = e.script.bytes();
  int32_t pos = e.loop.scriptPos;
  while (text[pos] == ' ' || text[pos] == '\t') ++pos;
  int32_t start = pos;
  // Digits count only after the first byte: a token starting at "1" is empty, while "a1" is a
  // name.
  if (!kToken.digit[uint8_t(text[pos])]) {
    while (kToken.lower[uint8_t(text[pos])] != 0) ++pos;
  }
  int32_t length = pos - start;
  // reportErrorf throws, so this branch never reaches the resize below; the copy of
  // kMaxTokenLength+1 bytes exists only to show the name in the message.
  if (length > kMaxTokenLength) {
    out.clear();
    for (int32_t i = 0; i <= kMaxTokenLength; ++i) out += kToken.lower[uint8_t(text[start + i])];
    e.loop.scriptPos = start + kMaxTokenLength;
    reportErrorf(e, "命令エラー", "長すぎるトークンです:%s", out.c_str());
  }
  out.resize(size_t(length));
  for (int32_t i = 0; i < length; ++i) out[size_t(i)] = kToken.lower[uint8_t(text[start + i])];
  while (text[pos] == ' ' || text[pos] == '\t') ++pos;
  e.loop.scriptPos = pos;
  return text[pos];
}

// Reads a name like readToken without copying it: with no upper-case byte the view points into the
// script itself, else the lower-case form goes into `buffer`, which must hold kMaxTokenLength
// bytes.
std::string_view scanToken(Engine& e, char* buffer) {
  const char* text = e.script.bytes();
  int32_t pos = e.loop.scriptPos;
  while (text[pos] == ' ' || text[pos] == '\t') ++pos;
  int32_t start = pos;
  bool upper = false;
  if (!kToken.digit[uint8_t(text[pos])]) {
    for (char c; (c = kToken.lower[uint8_t(text[pos])]) != 0; ++pos) upper |= c != text[pos];
  }
  int32_t length = pos - start;
  if (length > kMaxTokenLength) {
    std::string full;
    // Rewinding lets readToken read the same name again and throw its error report.
    e.loop.scriptPos = start;
    readToken(e, full);  // reports the overlong name
  }
  while (text[pos] == ' ' || text[pos] == '\t') ++pos;
  e.loop.scriptPos = pos;
  if (!upper) return std::string_view(text + start, size_t(length));
  for (int32_t i = 0; i < length; ++i) buffer[i] = kToken.lower[uint8_t(text[start + i])];
  return std::string_view(buffer, size_t(length));
}

void clearDispatchCache(Engine& e) {
  // -1 marks a free entry, since a statement position is never negative.
  for (DispatchCacheEntry& c : e.loop.dispatchCache) c.pos = -1;
}

CommandHandler dispatch(Engine& e, std::string_view name, int32_t mode) {
  if (e.loop.restartFromMenu) {
    resetToStart(e);
    return nullptr;
  }
  e.loop.runMode = mode;
  // A leading underscore skips the defsub lookup, so a built-in stays reachable under a subroutine
  // of the same name.
  bool builtinOnly = !name.empty() && name[0] == '_';
  if (builtinOnly) name.remove_prefix(1);
  if (!builtinOnly && !e.loop.userSubroutineSet.empty() && e.loop.userSubroutineSet.count(name)) {
    if (e.loop.callDepth >= kCallStackSize) {
      reportError(e, "スタックエラー", "defsub文のせいでスタックが溢れました。");
    }
    // The position just past the name is the return record, so the subroutine's return resumes
    // there.
    e.loop.callStack[e.loop.callDepth++] = e.loop.scriptPos;
    jumpToLabel(e, name);
    return nullptr;
  }
  CommandHandler handler = findCommand(name);
  if (handler != nullptr) {
    if (isNotImplemented(handler)) {
      reportErrorf(e, "未実装", "命令%sは未実装です。", std::string(name).c_str());
    }
    handler(e);
    // A non-null result is the handler to remember for this statement; underscore names and traced
    // runs give null so nothing is reused.
    return builtinOnly || e.loop.traceOn ? nullptr : handler;
  }
  // A voice shorthand: v<name>, dv<name>, mv<name>; the 'v' test comes first.
  if (name.size() > 1 && name[0] == 'v') {
    playVoiceShorthand(e, VoiceShorthand::Wave, name.substr(1), name);
  } else if (name.size() > 2 && name.substr(0, 2) == "dv") {
    playVoiceShorthand(e, VoiceShorthand::Channel0, name.substr(2), name);
  } else if (name.size() > 2 && name.substr(0, 2) == "mv") {
    playVoiceShorthand(e, VoiceShorthand::Mp3, name.substr(2), name);
  } else {
    reportErrorf(e, "構文エラー", "不正な命令\"%s\"です。", std::string(name).c_str());
  }
  return nullptr;
}
