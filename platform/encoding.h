// Text encodings: the Shift-JIS (CP932) lead-byte test every scanner uses,
// conversion between CP932 and UTF-8 at the edges, and JSON string escaping.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// A byte that starts a two-byte CP932 character (0x81-0x9F, 0xE0-0xFC);
// every scanner steps over both bytes.
constexpr bool isLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool isLeadByte(char c) { return isLeadByte(uint8_t(c)); }

// CP932 (never plain Shift-JIS, so 0x5C stays a backslash) to UTF-8 and back;
// bytes that do not convert become '?'.
std::string cp932ToUtf8(std::string_view cp932);
std::string utf8ToCp932(std::string_view utf8);
// Strict forms: false when any byte does not convert (what did is in `out`
// with '?' in place of the rest).
bool cp932ToUtf8Strict(std::string_view cp932, std::string& utf8);
bool utf8ToCp932Strict(std::string_view utf8, std::string& cp932);
// Well-formed UTF-8: no stray continuation bytes, cut sequences, overlong
// forms, surrogates or values past U+10FFFF.
bool isUtf8(std::string_view bytes);
bool isAscii(std::string_view text);

// The contents of a JSON string literal for UTF-8 text (no surrounding quotes).
std::string jsonEscape(std::string_view utf8);

// The one hash of names (labels, commands, file names): FNV-1a over the bytes.
constexpr uint32_t hashName(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}

}  // namespace plat
