// Text output. Display lines are recorded for the transcript and the state
// dump; typesetting them into the text window builds on this.
#include "text/text_output.h"

#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "platform/platform.h"

void showTextLine(Engine& e, std::string_view line, int32_t mode) {
  e.lastTextLine.assign(line);
  e.textLines.emplace_back(line);
  if (e.transcript != nullptr) {
    std::string utf8 = plat::cp932ToUtf8(line);
    std::fwrite(utf8.data(), 1, utf8.size(), e.transcript);
    std::fputc('\n', e.transcript);
    std::fflush(e.transcript);
  }
}

bool textCursorAtPageStart(const Engine& e) { return true; }

bool textCursorAboveLastLine(const Engine& e) { return true; }
