// The glyph service: CP932 characters rendered through FreeType into 8-bit
// coverage bitmaps, faces found through fontconfig, and our own glyph cache.
// The text window, text images and the drawing commands all draw through it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

constexpr int32_t kMaxGlyphPixelSize = 4096;  // larger requests are refused

// How a character is drawn. Sizes follow the script's view of a character
// cell: `width` is the width of a full-width character, `height` the height
// of the cell (a half-width character is about width / 2 wide).
struct GlyphStyle {
  std::string face;     // face name as scripts write it (CP932), e.g. "ＭＳ ゴシック"; empty = the default
  int32_t width = 26;   // pixels
  int32_t height = 26;  // pixels
  bool bold = false;
  bool smooth = true;   // anti-aliased coverage; false gives only 0 and 255
};

// One rendered character.
struct Glyph {
  int32_t width = 0, height = 0;  // size of `coverage`; 0 for blanks
  int32_t left = 0;               // column of the bitmap relative to the cell's left edge
  int32_t top = 0;                // row of the bitmap relative to the cell's top edge
  int32_t advance = 0;            // pen advance in pixels
  std::vector<uint8_t> coverage;  // width × height bytes, rows from the top, 0 = none
};

// Renders one CP932 character (one byte, or a lead and a trail byte) into
// `out`. Returns false, with an empty bitmap and the advance of a blank of
// that many bytes, when the bytes are no character, no face has it or the
// size is outside 1..kMaxGlyphPixelSize. Results are cached.
bool renderGlyph(const GlyphStyle& style, std::string_view cp932Char, Glyph& out);

// The summed advances of a CP932 text drawn character by character.
int32_t measureText(const GlyphStyle& style, std::string_view cp932Text);

// Distance in pixels from the top of the cell to the baseline.
int32_t glyphAscent(const GlyphStyle& style);

// The family actually used for a face name (UTF-8), after the Windows face
// table and the fontconfig match; "" when no font could be found at all.
std::string resolvedFontFamily(std::string_view cp932Face);

// Forgets every cached glyph and closes the fonts (they reopen on next use).
void closeGlyphs();

}  // namespace plat
