// Text output: display lines typeset into the text window with their inline
// tags, speeds and wait marks.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct Engine;
struct TextState;

// Shows one gathered display line (CP932). mode 0 is the ordinary call.
// Returns early, dropping the rest of the line, when a wait started the
// `textgosub` hook or a reset was requested during a wait. `sources`, when
// given, holds for every byte of the line the script position just after
// the text it was gathered from (an expanded variable: after the reference);
// the hook returns there. Without it the hook returns to scriptPos.
void showTextLine(Engine& e, std::string_view line, int32_t mode, std::span<const int32_t> sources = {});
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
// The typesetter's rules, shared by the window and by text sprites:
// The coverage (0-255, glyph width × height of the window, rows from the
// top) of one character cell in the active face, the window's bold and the
// page's direction: rendered at triple size and reduced by the
// 1 2 1 / 2 4 2 / 1 2 1 filter. Cached by font and characters. `half`: a
// single-byte character's half cell (turned in vertical writing), whose size
// singleByteCellSize gives.
const std::vector<uint8_t>& glyphCoverage(TextState& t, std::string_view chars, bool half = false);
// The pixels of a single-byte character's cell: half the glyph along the line.
void singleByteCellSize(const TextState& t, int32_t& width, int32_t& height);
// Blends one character cell in `colour` (0xRRGGBB) at (x, y) with the
// window's glyphs and shadow into the display, the text layer and the
// coverage map. The cell must lie inside the screen. `half`: a single-byte
// character's half cell.
void blendGlyphCell(Engine& e, std::string_view chars, int32_t x, int32_t y, uint32_t colour, bool half = false);
// How many characters after byte `p` of `line` must stay on the line with
// the one that ends at p.
int32_t keepTogether(const Engine& e, std::string_view line, size_t p);
// How the text at a break decision is written: single-byte text (Latin
// letters half a cell wide, words kept whole), and whether the cursor
// stands inside a word of it.
struct TextMode {
  bool singleByte = false;
  bool midWord = false;
};
// What must still fit on the line before the character at byte p of a line
// of single-byte text is drawn: half cells, and whether it is a two-byte
// character, which takes a whole cell on a cell boundary.
struct NextUnit {
  int32_t halves = 1;
  bool fullCell = false;
};
// A byte that single-byte text draws: printable ASCII and half-width kana.
// Other bytes that lead no two-byte character are dropped.
bool isSingleByteChar(unsigned char c);
// The length of the tag at byte p of single-byte text that draws nothing
// and does not wait (`!w`, `!d`, `!s`, `#rrggbb`, `{…}`, `_` before a wait,
// tabs and carriage returns); 0 when the byte is a character or a wait.
size_t singleByteTagLength(std::string_view line, size_t p);
// The look-ahead of single-byte text from byte p: a word (non-blank
// single-byte characters, tags inside it skipped) when one begins there and
// the cursor is not already in it, else the next character. A word longer
// than a whole line of `lineHalves` half cells needs only its next half cell.
NextUnit nextUnit(std::string_view line, size_t p, TextMode mode, int32_t lineHalves);
// The one rule of automatic breaks: the next cell, (dx, dy) pixels from the
// first cell of the page, with the `k` characters that must follow it,
// passes the last cell of the line.
bool cellPastLineEnd(const TextState& t, int32_t dx, int32_t dy, int32_t k);
// The backlog viewer's page: `page` (a page record) typeset into the text
// window on the display only, in `colour`, without delays, waits or errors;
// line ends where the record has them and where the line-breaking rule puts them.
void typesetBacklogPage(Engine& e, std::string_view page, uint32_t colour);
// `texec`: does what the wait behind a `textgosub` hook would have done.
void finishTextgosub(Engine& e);
// The transcript (--transcript), the story as the player reads it: the
// characters drawn since the last line end become one line; a page end
// leaves an empty line after a page that had text.
void endTranscriptLine(Engine& e);
void endTranscriptPage(Engine& e);
