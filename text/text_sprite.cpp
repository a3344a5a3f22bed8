// Text sprites (`strsp`, `logsp`, `logsp2` and their hidden forms): text set
// by the text window's typesetter — its glyphs, cells and automatic breaks —
// with the window's layout or the one the command gives, into an alpha
// picture with one cell per colour.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/values.h"
#include "graphics/blit.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "graphics/window_layer.h"
#include "platform/encoding.h"
#include "platform/platform.h"
#include "text/text_commands.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace {

constexpr int32_t kSpriteMargin = 1;  // blank pixels around the text on every side

using plat::isLeadByte;

// The layout a text sprite is set in: the window's (`logsp`), partly the
// command's (`logsp2`) or wholly the command's (`strsp`).
struct SpriteLayout {
  int32_t columns = 1, rows = 1;          // cells per line, lines (vertical: lines, cells per line)
  int32_t glyphWidth = 1, glyphHeight = 1;
  int32_t pitchX = 1, pitchY = 1;         // glyph size + spacing
  int32_t bold = 0, shadow = 0;
  std::string face;                       // CP932; empty: the window's active face
};

// The sprite's layout stands in the text window while the sprite is set, so
// the typesetter sets it as it sets a page; the window's own comes back after.
struct WindowLayoutSwap {
  TextState& text;
  TextWindow window;      // the window's own layout
  std::string face;       // and face

  WindowLayoutSwap(TextState& t, const SpriteLayout& L) : text(t), window(t.window), face(t.activeFace) {
    TextWindow& w = t.window;
    w.columns = L.columns;
    w.rows = L.rows;
    w.glyphWidth = L.glyphWidth;
    w.glyphHeight = L.glyphHeight;
    w.pitchX = L.pitchX;
    w.pitchY = L.pitchY;
    w.bold = L.bold;
    if (!L.face.empty()) t.activeFace = L.face;
  }
  ~WindowLayoutSwap() {
    text.window = window;
    text.activeFace = face;
  }
  WindowLayoutSwap(const WindowLayoutSwap&) = delete;
  WindowLayoutSwap& operator=(const WindowLayoutSwap&) = delete;
};

// The picture being set: per colour, a colour half (the text premultiplied,
// on black) and a mask half (white, darkened where the text covers).
struct SpriteCanvas {
  Surface* s = nullptr;
  const std::vector<uint32_t>* colours = nullptr;  // 0xRRGGBB, one cell each
  int32_t cellWidth = 0, height = 0;               // of one half
  bool shadow = false;
  int32_t shadowDx = 1, shadowDy = 0;              // where a glyph's shadow falls
};

// Coverage a of `rgb` (black for a shadow) over pixel (x, y) of every cell:
// colour' = min(255, T[colour][255 − a] + T[rgb][a]), mask' = T[mask][255 − a].
void coverPixel(SpriteCanvas& c, int32_t x, int32_t y, uint32_t a, bool black) {
  if (x < 0 || y < 0 || x >= c.cellWidth || y >= c.height || a == 0) return;
  for (size_t k = 0; k < c.colours->size(); ++k) {
    const uint32_t rgb = black ? 0 : (*c.colours)[k];
    const uint32_t add[3] = {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF};  // blue, green, red
    uint8_t* colour = c.s->bitmap.rowFromTop(y) + (size_t(2 * k) * size_t(c.cellWidth) + size_t(x)) * 3;
    uint8_t* mask = colour + size_t(c.cellWidth) * 3;
    for (int i = 0; i < 3; ++i) {
      colour[i] = uint8_t(std::min<uint32_t>(255, mulTable[colour[i]][255 - a] + mulTable[add[i]][a]));
      mask[i] = mulTable[mask[i]][255 - a];
    }
  }
}

// One glyph cell with its top-left at (x0, y0): its shadow first, so the
// glyph's own ink is never darkened by it.
void inkGlyph(SpriteCanvas& c, const std::vector<uint8_t>& cov, int32_t gw, int32_t gh, int32_t x0, int32_t y0) {
  for (int pass = c.shadow ? 0 : 1; pass < 2; ++pass) {
    const bool shade = pass == 0;
    const int32_t dx = shade ? c.shadowDx : 0, dy = shade ? c.shadowDy : 0;
    for (int32_t i = 0; i < gh; ++i)
      for (int32_t j = 0; j < gw; ++j) coverPixel(c, x0 + j + dx, y0 + i + dy, cov[size_t(i) * size_t(gw) + size_t(j)], shade);
  }
}

// The bytes of the character at p: a two-byte character, or a half-width
// byte paired with the next one when that is neither a lead byte nor a tag.
// 0 for a lead byte cut off at the end.
size_t spriteCellLength(std::string_view s, size_t p) {
  if (isLeadByte(uint8_t(s[p]))) return p + 1 < s.size() ? 2 : 0;
  if (p + 1 >= s.size()) return 1;
  const char next = s[p + 1];
  const bool tag = next == '\n' || next == '\\' || next == '(' || next == '/' || next == ')' || next == '\0';
  return isLeadByte(uint8_t(next)) || tag ? 1 : 2;
}

// Pixel position of cell `column` of line `line`, relative to the first cell.
void spriteCellPosition(const TextState& t, int32_t column, int32_t line, int32_t& x, int32_t& y) {
  const TextWindow& w = t.window;
  x = t.vertical ? (w.columns - line - 1) * w.pitchX : column * w.pitchX;
  y = t.vertical ? column * w.pitchY : line * w.pitchY;
}

// Where single-byte text stands in a sprite: half cells used on the line.
struct SpriteCursor {
  int32_t halves = 0;
  bool singleByte = false, midWord = false, dropBlanks = false;
};

// The pixel offset along the line of `halves` half cells of `pitch`.
int32_t halfOffset(int32_t halves, int32_t pitch) { return (halves / 2) * pitch + (halves % 2) * (pitch / 2); }

// One character of single-byte text (two-byte ones keep whole cells on cell
// boundaries); words wrap whole and blanks do not begin a wrapped line, as
// in the window. Returns the bytes used; 0 at a lead byte cut off.
size_t setSingleByteCharacter(Engine& e, SpriteCanvas& c, std::string_view text, size_t p, SpriteCursor& k,
                              int32_t& line) {
  TextState& t = e.text;
  const TextWindow& w = t.window;
  const unsigned char b = uint8_t(text[p]);
  const size_t n = isLeadByte(b) ? (p + 1 < text.size() ? 2 : 0) : 1;
  const bool half = n == 1, blank = b == ' ';
  if (n == 0 || (half && !isSingleByteChar(b)) || (blank && k.dropBlanks)) return n == 0 ? 0 : 1;
  const int32_t lineHalves = 2 * (t.vertical ? w.rows : w.columns);
  const NextUnit u = nextUnit(text, p, {true, k.midWord}, lineHalves);
  const int32_t aligned = half ? k.halves : k.halves + (k.halves & 1);
  if (k.halves > 0 && aligned + u.halves > lineHalves) {
    ++line;
    k = SpriteCursor{0, true, false, true};
    if (blank) return 1;
  }
  if (!half) k.halves += k.halves & 1;
  const int32_t along = halfOffset(k.halves, t.vertical ? w.pitchY : w.pitchX);
  const int32_t x = t.vertical ? (w.columns - line - 1) * w.pitchX : along, y = t.vertical ? along : line * w.pitchY;
  int32_t gw = w.glyphWidth, gh = w.glyphHeight;
  if (half) singleByteCellSize(t, gw, gh);
  const std::string_view ch = text.substr(p, n);
  inkGlyph(c, glyphCoverage(t, ch, half), gw, gh, kSpriteMargin + x, kSpriteMargin + y);
  k.halves += half ? 1 : 2;
  k.midWord = half && !blank;
  k.dropBlanks = false;
  return n;
}

// Sets `text` into the canvas with the window's (swapped in) layout: the
// window's automatic breaks; `\n` and `\` start a new line (not right after
// an automatic break); a ruby reading is not drawn; text past the last line
// is dropped. No waits, colours or reports.
void typesetText(Engine& e, SpriteCanvas& c, std::string_view text) {
  TextState& t = e.text;
  const TextWindow& w = t.window;
  const int32_t lines = t.vertical ? w.columns : w.rows;
  int32_t column = 0, line = 0;
  bool justBroke = false, inRuby = false;
  SpriteCursor single;
  single.singleByte = t.singleByteGame != 0;
  size_t p = 0;
  while (p < text.size() && text[p] != '\0' && line < lines) {
    const char b = text[p];
    if (b == '\n' || b == '\\') {
      ++p;
      if (!justBroke && !(single.singleByte && single.halves == 0 && single.dropBlanks)) {
        ++line;
        column = 0;
      }
      justBroke = false;
      single = SpriteCursor{0, single.singleByte, false, false};
      continue;
    }
    if (b == '`') {
      ++p;
      single.singleByte = !single.singleByte;
      single.midWord = false;
      if (!single.singleByte) column = (single.halves + 1) / 2;
      if (single.singleByte) single.halves = 2 * column;
      continue;
    }
    if (single.singleByte) {
      const size_t used = setSingleByteCharacter(e, c, text, p, single, line);
      if (used == 0) break;
      p += used;
      continue;
    }
    if (b == '(' || (inRuby && b == ')')) {
      ++p;
      inRuby = b == '(';
      continue;
    }
    if (inRuby && b == '/') {
      while (p < text.size() && text[p] != ')') p += isLeadByte(uint8_t(text[p])) ? 2 : 1;
      p = std::min(p + 1, text.size());
      inRuby = false;
      continue;
    }
    const size_t n = spriteCellLength(text, p);
    if (n == 0) break;
    int32_t x, y;
    spriteCellPosition(t, column, line, x, y);
    inkGlyph(c, glyphCoverage(t, text.substr(p, n)), w.glyphWidth, w.glyphHeight, kSpriteMargin + x, kSpriteMargin + y);
    p += n;
    ++column;
    spriteCellPosition(t, column, line, x, y);
    justBroke = cellPastLineEnd(t, x, y, keepTogether(e, text, p));
    if (justBroke) {
      ++line;
      column = 0;
    }
  }
}

// Builds sprite picture `s`: cells of columns × pitch x (plus the glyph's
// overhang when the pitch is narrower) by rows × pitch y likewise, plus the
// shadow offset and the margin, one per colour, the text set into each.
void buildTextSprite(Engine& e, Surface& s, std::string_view text, const SpriteLayout& L,
                     const std::vector<uint32_t>& colours) {
  WindowLayoutSwap swap(e.text, L);
  const WindowLayer& frame = e.scene.window;
  SpriteCanvas c;
  c.colours = &colours;
  c.shadow = L.shadow != 0;
  c.shadowDx = frame.shadowOffsetSet ? std::clamp(frame.shadowDx, -kMaxTextImageGlyph, kMaxTextImageGlyph) : 1;
  c.shadowDy = frame.shadowOffsetSet ? std::clamp(frame.shadowDy, -kMaxTextImageGlyph, kMaxTextImageGlyph) : 0;
  const int64_t shadowW = c.shadow ? std::max(c.shadowDx, 0) : 0, shadowH = c.shadow ? std::max(c.shadowDy, 0) : 0;
  const int64_t cellW = int64_t(L.columns) * L.pitchX + std::max(L.glyphWidth - L.pitchX, 0) + shadowW + 2 * kSpriteMargin;
  const int64_t cellH = int64_t(L.rows) * L.pitchY + std::max(L.glyphHeight - L.pitchY, 0) + shadowH + 2 * kSpriteMargin;
  const int64_t cells = int64_t(colours.size());
  if (2 * cellW * cells > kMaxBitmapSide || cellH > kMaxBitmapSide || 2 * cellW * cells * cellH > kMaxDecodedPixels)
    reportError(e, "エラー", "文字スプライトが大きすぎます。");
  resetSurface(s);
  createSurface(s, int32_t(2 * cellW * cells), int32_t(cellH), 24);
  for (int64_t k = 0; k < cells; ++k)
    fillSurface(s, int32_t((2 * k + 1) * cellW), 0, int32_t((2 * k + 2) * cellW), int32_t(cellH), 0xFFFFFF);
  c.s = &s;
  c.cellWidth = int32_t(cellW);
  c.height = int32_t(cellH);
  typesetText(e, c, text);
  s.transMode = kTransAlpha;
  s.premultiplied = 1;
  s.cellCount = int32_t(cells);
  s.loopMode = 3;
  s.cellInterval = int32_t(kNeverAdvances);
  s.alpha = 255;
  s.lastCellTime = plat::nowMs();
}

// ---- the commands

bool followsComma(Engine& e) {
  if (skipSpaces(e) != ',') return false;
  expectComma(e);
  return true;
}

int32_t readSize(Engine& e, int32_t low, int32_t high) {
  expectComma(e);
  return std::clamp(readNumber(e), low, high);
}

// The optional colour list that ends every text sprite command (white alone
// when none is given).
std::vector<uint32_t> readColours(Engine& e) {
  std::vector<uint32_t> colours;
  while (followsComma(e)) {
    const uint32_t c = uint32_t(readColorArgument(e));
    if (int32_t(colours.size()) < kMaxTextImageColours) colours.push_back(c);
  }
  if (colours.empty()) colours.push_back(0xFFFFFF);
  return colours;
}

// The head of every text sprite command: n, text, x, y.
struct SpriteHead {
  int32_t n = 0, x = 0, y = 0;
  std::string text;  // CP932
};

SpriteHead readHead(Engine& e) {
  SpriteHead h;
  h.n = readSpriteNumber(e);
  expectComma(e);
  readDisplayString(e, h.text);
  expectComma(e);
  h.x = readNumber(e);
  expectComma(e);
  h.y = readNumber(e);
  return h;
}

// Glyph width, height and the two spacings.
void readGlyphLayout(Engine& e, SpriteLayout& L) {
  L.glyphWidth = readSize(e, 1, kMaxTextImageGlyph);
  L.glyphHeight = readSize(e, 1, kMaxTextImageGlyph);
  L.pitchX = std::max(L.glyphWidth + readSize(e, -kMaxTextImageGlyph, kMaxTextImageGlyph), 1);
  L.pitchY = std::max(L.glyphHeight + readSize(e, -kMaxTextImageGlyph, kMaxTextImageGlyph), 1);
}

// The text window's layout, within the limits a sprite picture can take.
SpriteLayout windowLayout(const Engine& e) {
  const TextWindow& w = e.text.window;
  SpriteLayout L;
  L.columns = std::clamp(w.columns, 1, kMaxBitmapSide);
  L.rows = std::clamp(w.rows, 1, kMaxBitmapSide);
  L.glyphWidth = std::clamp(w.glyphWidth, 1, kMaxTextImageGlyph);
  L.glyphHeight = std::clamp(w.glyphHeight, 1, kMaxTextImageGlyph);
  L.pitchX = std::clamp(w.pitchX, 1, 2 * kMaxTextImageGlyph);
  L.pitchY = std::clamp(w.pitchY, 1, 2 * kMaxTextImageGlyph);
  L.bold = w.bold;
  L.shadow = e.scene.window.shadow;
  return L;
}

// Reads the colours, takes the window off as every sprite change does, and
// puts the text sprite in slot h.n.
void finishTextSprite(Engine& e, const SpriteHead& h, bool visible, const SpriteLayout& L) {
  const std::vector<uint32_t> colours = readColours(e);
  hideWindowLayer(e, WindowHide::ForScene);
  SpriteSlot& s = e.scene.sprites[size_t(h.n)];
  if (s.visible && !s.tag.empty()) addSpriteDirty(e, h.n);
  buildTextSprite(e, s.surface, h.text, L, colours);
  s.tag = kTextSpriteTag;
  s.x = int32_t(std::clamp<int64_t>(h.x, -kMaxCoordinate, kMaxCoordinate));
  s.y = int32_t(std::clamp<int64_t>(h.y, -kMaxCoordinate, kMaxCoordinate));
  s.visible = visible ? 1 : 0;
  if (visible) addSpriteDirty(e, h.n);
}

// strsp: the layout given in full; the `spfont` face while one is set.
void stringSprite(Engine& e, bool visible) {
  const SpriteHead h = readHead(e);
  SpriteLayout L;
  L.columns = readSize(e, 1, kMaxBitmapSide);
  L.rows = readSize(e, 1, kMaxBitmapSide);
  readGlyphLayout(e, L);
  L.bold = readSize(e, 0, 1);
  L.shadow = readSize(e, 0, 1);
  const SpriteFont& font = e.text.spriteFont;
  if (font.glyphWidth != -1) L.face = font.face;
  finishTextSprite(e, h, visible, L);
}

// logsp: the text window's layout; logsp2 gives its own glyph size and spacing.
void logSprite(Engine& e, bool visible, bool sized) {
  const SpriteHead h = readHead(e);
  SpriteLayout L = windowLayout(e);
  if (sized) readGlyphLayout(e, L);
  finishTextSprite(e, h, visible, L);
}

}  // namespace

void cmdStrsp(Engine& e) { stringSprite(e, true); }
void cmdStrsph(Engine& e) { stringSprite(e, false); }
void cmdLogsp(Engine& e) { logSprite(e, true, false); }
void cmdLogsph(Engine& e) { logSprite(e, false, false); }
void cmdLogsp2(Engine& e) { logSprite(e, true, true); }
void cmdLogsph2(Engine& e) { logSprite(e, false, true); }
