// CP932 <-> UTF-8 conversion through iconv (CP932, not plain Shift-JIS, keeps
// 0x5C a backslash and knows the NEC and IBM extension rows), and JSON escaping.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/encoding.h"

namespace plat {
namespace {

// Converts with one iconv descriptor per direction, created on first use.
// Bytes that cannot be converted become `replacement` and conversion goes on;
// `replaced` (when given) tells whether that happened.
std::string convert(iconv_t& cd, const char* to, const char* from, std::string_view in, const char* replacement,
                    bool* replaced = nullptr) {
  if (replaced) *replaced = false;
  if (cd == nullptr) {
    cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) {
      cd = nullptr;
      if (replaced) *replaced = true;
      return std::string(in);
    }
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.resize(in.size() * 3 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != (size_t)-1) break;
    if (errno == E2BIG) {
      size_t used = size_t(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
      continue;
    }
    // An invalid or incomplete sequence: replace one byte and go on.
    if (replaced) *replaced = true;
    size_t used = size_t(dst - out.data());
    std::string rep(replacement);
    if (dstLeft < rep.size()) { out.resize(out.size() + rep.size() + 16); dst = out.data() + used; dstLeft = out.size() - used; }
    for (char c : rep) { *dst++ = c; --dstLeft; }
    ++src;
    --srcLeft;
  }
  out.resize(size_t(dst - out.data()));
  return out;
}

iconv_t toUtf8 = nullptr;
iconv_t toCp932 = nullptr;

}  // namespace

bool isAscii(std::string_view text) {
  for (unsigned char c : text) if (c >= 0x80) return false;
  return true;
}

std::string cp932ToUtf8(std::string_view cp932) {
  if (isAscii(cp932)) return std::string(cp932);
  return convert(toUtf8, "UTF-8", "CP932", cp932, "?");
}

std::string utf8ToCp932(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  return convert(toCp932, "CP932", "UTF-8", utf8, "?");
}

bool cp932ToUtf8Strict(std::string_view cp932, std::string& utf8) {
  if (isAscii(cp932)) {
    utf8 = std::string(cp932);
    return true;
  }
  bool replaced = false;
  utf8 = convert(toUtf8, "UTF-8", "CP932", cp932, "?", &replaced);
  return !replaced;
}

bool utf8ToCp932Strict(std::string_view utf8, std::string& cp932) {
  if (isAscii(utf8)) {
    cp932 = std::string(utf8);
    return true;
  }
  bool replaced = false;
  cp932 = convert(toCp932, "CP932", "UTF-8", utf8, "?", &replaced);
  return !replaced;
}

bool isUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t c = uint8_t(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the length and the top bits of the value.
    int32_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (length == 0 || i + size_t(length) > bytes.size()) return false;
    uint32_t value = c & (0x7Fu >> length);
    for (int32_t k = 1; k < length; ++k) {
      const uint8_t t = uint8_t(bytes[i + size_t(k)]);
      if ((t & 0xC0) != 0x80) return false;
      value = (value << 6) | (t & 0x3Fu);
    }
    const uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += size_t(length);
  }
  return true;
}

std::string jsonEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  return out;
}

}  // namespace plat
