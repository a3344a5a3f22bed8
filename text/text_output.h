// Text output: display lines handed over by the main loop.
#pragma once
#include <cstdint>
#include <string_view>

struct Engine;

// Shows one gathered display line (CP932). mode 0 is the ordinary call.
void showTextLine(Engine& e, std::string_view line, int32_t mode);
// The text cursor stands at the first column of the first line of the window.
bool textCursorAtPageStart(const Engine& e);
// The text cursor's line is above the last line of the text window.
bool textCursorAboveLastLine(const Engine& e);
