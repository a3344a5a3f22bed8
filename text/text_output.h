// Text output: display lines typeset into the text window with their inline
// tags, speeds and wait marks.
#pragma once
#include <cstdint>
#include <string_view>

struct Engine;

// Shows one gathered display line (CP932). mode 0 is the ordinary call.
// Returns early, dropping the rest of the line, when a wait started the
// `textgosub` hook or a reset was requested during a wait.
void showTextLine(Engine& e, std::string_view line, int32_t mode);
// The text cursor stands at the first column of the first line of the window.
bool textCursorAtPageStart(const Engine& e);
// The text cursor's line is above the last line of the text window (less
// the `clickstr`/`linepage2` margin).
bool textCursorAboveLastLine(const Engine& e);
// Ends the current line: the next cell is the first of the following line.
// Reports a line past the last of the page.
void newLine(Engine& e);
// Pixel position of the next cell (without the ruby offset).
void textCellPosition(const Engine& e, int32_t& x, int32_t& y);
// `textspeeddefault` and `!sd`: the menu speed, or the slow speed when
// the script removed the text-speed menu item.
int32_t defaultTextSpeed(const Engine& e);
// `texec`: does what the wait behind a `textgosub` hook would have done.
void finishTextgosub(Engine& e);
// The transcript (--transcript), the story as the player reads it: the
// characters drawn since the last line end become one line; a page end
// leaves an empty line after a page that had text.
void endTranscriptLine(Engine& e);
void endTranscriptPage(Engine& e);
