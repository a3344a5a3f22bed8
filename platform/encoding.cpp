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
// Bytes that cannot be converted become `replacement` and conversion goes on.
std::string convert(iconv_t& cd, const char* to, const char* from, std::string_view in, const char* replacement) {
  if (cd == nullptr) {
    cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) { cd = nullptr; return std::string(in); }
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

std::string cp932ToUtf8(std::string_view cp932) {
  bool ascii = true;
  for (unsigned char c : cp932) if (c >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(cp932);
  return convert(toUtf8, "UTF-8", "CP932", cp932, "?");
}

std::string utf8ToCp932(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) if (c >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(utf8);
  return convert(toCp932, "CP932", "UTF-8", utf8, "?");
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
