// Command and label names: reading a name from the script, lower-cased.
#include "engine/engine.h"
#include "engine/values.h"

namespace {

// For each byte: its lower-case form when it may stand in a name, else 0;
// digits are marked so they are taken only after the first byte.
struct TokenTable {
  char lower[256] = {};
  bool digit[256] = {};
  constexpr TokenTable() {
    for (int c = 'a'; c <= 'z'; ++c) lower[c] = char(c);
    for (int c = 'A'; c <= 'Z'; ++c) lower[c] = char(c - 'A' + 'a');
    lower[int('_')] = '_';
    for (int c = '0'; c <= '9'; ++c) { lower[c] = char(c); digit[c] = true; }
  }
};
constexpr TokenTable kToken;

}  // namespace

char readToken(Engine& e, std::string& out) {
  const char* text = e.script.bytes();
  int32_t pos = e.loop.scriptPos;
  while (text[pos] == ' ' || text[pos] == '\t') ++pos;
  int32_t start = pos;
  if (!kToken.digit[uint8_t(text[pos])]) {
    while (kToken.lower[uint8_t(text[pos])] != 0) ++pos;
  }
  int32_t length = pos - start;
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
    e.loop.scriptPos = start;
    readToken(e, full);  // reports the overlong name
  }
  while (text[pos] == ' ' || text[pos] == '\t') ++pos;
  e.loop.scriptPos = pos;
  if (!upper) return std::string_view(text + start, size_t(length));
  for (int32_t i = 0; i < length; ++i) buffer[i] = kToken.lower[uint8_t(text[start + i])];
  return std::string_view(buffer, size_t(length));
}

