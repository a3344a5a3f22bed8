// The script error reporter: builds the report body (message, file and line,
// the last script lines) and throws it to the start-up cycle.
#include <cstdarg>
#include <cstdio>

#include "engine/engine.h"
#include "platform/platform.h"

namespace {

constexpr size_t kMaxExcerptBytes = 2000;

using plat::isLeadByte;

// The excerpt: from the oldest of the last three line feeds up to the error,
// each copied line feed followed by '>' (the failing line) or '|'.
std::string buildExcerpt(const Engine& e, const LineInfo& info) {
  const char* text = e.script.bytes();
  int32_t end = std::min(e.loop.scriptPos, e.script.length());
  int32_t start = info.lineFeedCount >= 3 ? info.lineFeeds[0] : 0;
  std::string out;
  for (int32_t j = start; j < end; ++j) {
    out += text[j];
    if (text[j] != '\n') continue;
    bool remembered = false;
    for (int k = 3 - info.lineFeedCount; k < 3; ++k) remembered |= info.lineFeeds[k] == j;
    if (remembered) out += j == info.lineFeeds[2] ? '>' : '|';
  }
  if (out.size() > kMaxExcerptBytes) {
    // Keep the end, where the error is, cut at a character boundary.
    size_t cut = 0;
    while (cut < out.size() - kMaxExcerptBytes) cut += isLeadByte((unsigned char)out[cut]) ? 2 : 1;
    out.erase(0, cut);
  }
  return out;
}

}  // namespace

void reportErrorCp932(Engine& e, std::string_view title, std::string_view cp932Message) {
  ScriptError err;
  err.title = std::string(title);
  err.message = plat::cp932ToUtf8(cp932Message);
  LineInfo info = lineOf(e.script, e.loop.scriptPos);
  char where[64];
  std::snprintf(where, sizeof where, "%d.txt", info.file);
  // The padded name is used only for the files that can have one (00-09);
  // handed-in bytes are 0.txt.
  bool plainName = info.file >= 10 || (e.script.given ? info.file == 0 : plat::fileExists(where));
  std::snprintf(where, sizeof where, plainName ? "%d.txt line:%d\n" : "0%d.txt line:%d\n", info.file, info.line);
  err.body.assign(cp932Message);
  err.body += "\n\n";
  err.body += where;
  err.body += buildExcerpt(e, info);
  throw err;
}

void reportError(Engine& e, std::string_view title, std::string_view message) {
  reportErrorCp932(e, title, plat::utf8ToCp932(message));
}

void reportErrorf(Engine& e, std::string_view title, const char* format, ...) {
  std::string cp932Format = plat::utf8ToCp932(format);
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, cp932Format.c_str(), args);
  va_end(args);
  reportErrorCp932(e, title, buffer);
}
