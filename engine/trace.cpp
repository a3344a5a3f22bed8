// The debug window's trace texts, the debug log and step execution.
#include "engine/trace.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "platform/encoding.h"
#include "platform/platform.h"

namespace {

// The first `limit` bytes of CP932 text, never ending inside a two-byte character.
std::string_view cp932Head(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = 0;
  while (end < limit) {
    const size_t width = plat::isLeadByte(text[end]) ? 2 : 1;
    if (end + width > limit) break;
    end += width;
  }
  return text.substr(0, end);
}

// Appends to debuglog.txt in the game folder; a log that cannot be written is skipped.
void appendToLog(std::string_view bytes) {
  std::string path, error;
  if (!plat::resolveGameFile(kDebugLogFile, plat::FileAccess::Write, path, error)) return;
  plat::appendToFile(path, bytes.data(), bytes.size());
}

// The source line holding `offset`, from its first byte to its end.
std::string_view sourceLineAt(const ScriptBuffer& script, int32_t offset) {
  const std::string_view text(script.bytes(), script.text.size());
  const size_t at = std::min(size_t(std::max(offset, 0)), text.size());
  const size_t lineFeed = text.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t start = at == 0 || lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
  size_t end = text.find_first_of("\r\n", at);
  if (end == std::string_view::npos) end = text.size();
  const size_t nul = text.find('\0', start);
  return text.substr(start, std::min(end, nul) - start);
}

}  // namespace

void openDebugWindow(Engine& e) {
  e.loop.traceOn = 1;
  plat::openDebugWindow();
}

void traceCommand(Engine& e, std::string_view name) {
  if (!e.loop.traceOn) return;
  const LineInfo where = lineOf(e.script, e.loop.commandStart);
  char head[64];
  std::snprintf(head, sizeof head, "%d.txt line:%d ", where.file, where.line);
  DebugTrace& d = e.debug;
  d.text = head;
  d.text += plat::utf8ToCp932("命令:");
  d.text += name;
  d.text += "\r\n> ";
  d.text += sourceLineAt(e.script, e.loop.commandStart);
  const std::string utf8 = plat::cp932ToUtf8(d.text);
  plat::setDebugText(utf8, utf8);
  if (d.logOn) appendToLog(d.text + "\r\n");
}

void traceText(Engine& e, std::string_view cp932Message) {
  if (!e.loop.traceOn) return;
  DebugTrace& d = e.debug;
  const std::string_view shown = cp932Head(cp932Message, kTraceMessageBytes);
  d.text = std::string(cp932Head(d.text, kTraceKeptBytes)) + "\r\n" + std::string(shown);
  plat::setDebugText(plat::cp932ToUtf8(d.text), plat::cp932ToUtf8(shown));
  if (d.logOn) appendToLog(std::string(cp932Message) + "\n");
}

void stepAfterCommand(Engine& e) {
  if (!e.loop.traceOn || !plat::debugStepChecked()) return;
  plat::messageBox("ステップ実行", "ステップ実行中", plat::Buttons::Ok);
}
