// Text output: showTextLine walks one display line, turns inline tags into
// colour, speed and wait changes, draws every character cell into the text
// layer and the display, waits the per-character delay, breaks lines and
// stops at the wait marks `@` and `\`.
#include "text/text_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/values.h"
#include "engine/wait.h"
#include "graphics/blit.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/glyphs.h"
#include "platform/platform.h"
#include "save/save_point.h"
#include "text/backlog.h"
#include "text/click_wait.h"
#include "text/text_window.h"

namespace {

constexpr int32_t kMaxTagDigits = 9;      // digits read after !w, !d, !s, & and <
constexpr int32_t kMaxRubySize = 128;     // pixels, either side of a ruby character
constexpr uint32_t kRubyShadowCoverage = 64;  // ruby pixels darker than this cast no shadow
constexpr int32_t kGlyphCacheLimit = 4096;   // reduced glyph cells kept before the cache starts over
constexpr size_t kGlyphCacheBytes = 16u << 20;  // and their coverage bytes
const char kFullWidthSpace[] = "\x81\x40";   // the indent of a wrapped line in the page record

using plat::isLeadByte;
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes that are tags of a display line: a half-width character is never
// paired with one of them into a cell.
bool isTagByte(unsigned char c) {
  switch (c) {
    case '\0': case ' ': case '\t': case '\r': case '!': case '#': case '&': case '(': case '/': case '<':
    case '>': case '@': case '\\': case '_': case '{':
      return true;
    default:
      return false;
  }
}

// One `(base/reading)` group: where it began, how much wider the reading is
// than its base, and the reading itself.
struct RubyGroup {
  int32_t x0 = 0, y0 = 0;        // the cell position at `(`
  int32_t line = 0;              // the page line at `(`
  int32_t base = 0, reading = 0; // characters of the base text and of the reading
  int32_t extra = 0;             // pixels the reading is wider (taller) than the base
  int32_t span = 0;              // pixels over which the reading is spread
  std::string text;              // the reading (CP932)
};

// How a cell is blended: its size, colour, and whether the text layer
// keeps it (the backlog viewer draws on the display only).
struct Ink {
  int32_t width = 0, height = 0;
  uint32_t colour = 0xFFFFFF;
  bool toLayer = true;
  bool rubyShadow = false;       // a ruby character: its own small shadow; blank pixels keep what is under them
};

// The state of one showTextLine call.
struct LineRun {
  std::string_view line;
  std::span<const int32_t> sources;  // script position after each byte's text; may be empty
  size_t p = 0;                  // read position in `line`
  int32_t x = 0, y = 0;          // pixel position of the next cell
  bool instant = false;          // no delays; the window is shown at waits and at the end
  bool unshown = false;          // cells drawn but not yet presented
  bool clickedDuringLine = false;
  bool noNewlineAtEnd = false;
  bool joinsNext = false;        // ended by '/': the next display line continues this one
  bool noClickStrNext = false;
  bool inRuby = false;           // inside `(`…`)`: the base text is being drawn
  bool rubyLayout = false;       // ruby on for this line: every line moved by the spacing
  bool indentPending = false;    // a wrapped line begins: its indent comes with its first character
  bool singleByte = false;       // single-byte text: Latin characters half a cell, words kept whole
  bool midWord = false;          // the last character drawn was inside a word of single-byte text
  bool dropBlanks = false;       // an automatic break in single-byte text: blanks that would begin the line go
  RubyGroup ruby;                // the ruby group being drawn
  int32_t openButton = -1;       // index of the text button still open; -2 refused
};

enum class Step { Next, Stop };

int32_t linesPerPage(const TextState& t) { return t.vertical ? t.window.columns : t.window.rows; }

int32_t menuSpeed(const Engine& e) {
  const ReadingSettings& s = e.text.reading;
  int32_t i = std::clamp(s.textSpeedChoice, 0, 2);
  return s.menuSpeeds[i];
}

// Milliseconds per character of the current speed.
int32_t characterDelay(const Engine& e) {
  int32_t speed = e.text.window.speed;
  return speed == -1 ? menuSpeed(e) : std::max(speed, 0);
}

bool isInstant(const Engine& e) {
  if (e.policy.instantText) return true;
  int32_t speed = e.text.window.speed;
  return speed == 0 || (speed == -1 && menuSpeed(e) == 0);
}

// `@` marks are ignored in the page-at-a-time style, unless `autoclick`
// forces the default style.
bool pageModeOn(const Engine& e) { return e.text.reading.pageMode && !e.text.autoclickOn; }

void showPending(Engine& e, LineRun& run) {
  if (!run.unshown) return;
  presentDisplay(e);
  run.unshown = false;
}

// ---- glyph cells

// The font of a reduced glyph cell: the window's, or the ruby's.
struct CellFont {
  std::string_view face;
  int32_t width = 0, height = 0;  // the reduced cell
  int32_t bold = 0;               // drawn twice, one pixel apart
  bool heavy = false;             // the face's bold weight (ruby)
  int32_t vertical = 0;
  bool half = false;              // a single-byte character's half cell (turned in vertical writing)
};

// The key of a reduced glyph cell in the cache, written into `key`: every
// field the cell is made from, the face's length first so that no two fonts
// share a key.
void writeGlyphKey(const CellFont& f, std::string_view chars, std::string& key) {
  const int32_t fields[] = {f.width, f.height, f.bold, int32_t(f.heavy), f.vertical, int32_t(f.half),
                            int32_t(f.face.size())};
  key.assign(reinterpret_cast<const char*>(fields), sizeof fields);
  key += f.face;
  key += chars;
}

// Reduced glyph cells by key. A cell depends on nothing but its key and the
// machine's fonts, which stay the same while the program runs, so one cache
// serves every engine and outlives resets and start-up cycles.
struct GlyphCells {
  std::unordered_map<std::string, std::vector<uint8_t>> cells;
  size_t bytes = 0;  // coverage bytes held
  std::string key;   // the key being looked up, its storage kept: a key is longer than a short string
};

GlyphCells& glyphCells() {
  static GlyphCells cache;
  return cache;
}

// Characters turned a quarter clockwise in vertical writing, and those moved
// to the upper right of their cell.
bool turnedInVertical(std::string_view ch) {
  static const char* const kTurned[] = {"\x81\x5B", "\x81\x7C", "\x81\x60", "\x81\x63", "\x81\x64", "\x81\x75",
                                        "\x81\x76", "\x81\x77", "\x81\x78", "\x81\x69", "\x81\x6A", "\x81\x79",
                                        "\x81\x7A", "\x81\x6B", "\x81\x6C", "\x81\x6D", "\x81\x6E", "\x81\x6F",
                                        "\x81\x70", "\x81\x83", "\x81\x84", "\x81\x5C", "\x81\x5D", "\x81\x81"};
  for (const char* s : kTurned)
    if (ch == s) return true;
  return false;
}
bool raisedInVertical(std::string_view ch) {
  return ch == "\x81\x41" || ch == "\x81\x42" || ch == "\x81\x43" || ch == "\x81\x44";  // 、。，．
}

// Puts glyph `g`'s coverage into the w3-wide, h3-high `big` with its left
// edge at column `left` (and its top at g.top), keeping the larger value where
// pixels meet; what falls outside is cut off.
void maxInto(std::vector<uint8_t>& big, int32_t w3, int32_t h3, const plat::Glyph& g, int32_t left) {
  const int32_t x0 = std::max(0, -left), x1 = std::min(g.width, w3 - left);
  const int32_t y0 = std::max(0, -g.top), y1 = std::min(g.height, h3 - g.top);
  if (x0 >= x1) return;
  for (int32_t gy = y0; gy < y1; ++gy) {
    const uint8_t* src = g.coverage.data() + size_t(gy) * size_t(g.width) + x0;
    uint8_t* dst = big.data() + size_t(g.top + gy) * size_t(w3) + size_t(left + x0);
    for (int32_t n = 0; n < x1 - x0; ++n) dst[n] = std::max(dst[n], src[n]);
  }
}

// Renders the cell's characters at triple size (a font of fontW3 × fontH3
// into w3 × h3 pixels), white on black, with the bold second pass one pixel
// to the right.
void renderTriple(const CellFont& f, std::string_view chars, int32_t fontW3, int32_t fontH3, int32_t w3, int32_t h3,
                  std::vector<uint8_t>& big) {
  big.assign(size_t(w3) * size_t(h3), 0);
  plat::GlyphStyle style;
  style.face = std::string(f.face);
  style.width = fontW3;
  style.height = fontH3;
  style.bold = f.heavy;
  style.smooth = true;
  int32_t passes = f.bold ? 2 : 1;
  size_t i = 0;
  int32_t pen = 0;
  while (i < chars.size()) {
    size_t n = isLeadByte((unsigned char)chars[i]) && i + 1 < chars.size() ? 2 : 1;
    plat::Glyph g;
    plat::renderGlyph(style, chars.substr(i, n), g);
    if (g.coverage.size() >= size_t(g.width) * size_t(g.height))
      for (int32_t pass = 0; pass < passes; ++pass) maxInto(big, w3, h3, g, pen + g.left + pass);
    pen += g.advance;
    i += n;
  }
}

// Vertical forms: brackets and long marks turned a quarter clockwise (square
// cells only), small punctuation moved to the upper right.
void applyVerticalForm(std::string_view chars, int32_t w3, int32_t h3, std::vector<uint8_t>& big) {
  std::vector<uint8_t> out(big.size(), 0);
  if (turnedInVertical(chars) && w3 == h3) {
    for (int32_t y = 0; y < h3; ++y)
      for (int32_t x = 0; x < w3; ++x) out[size_t(x) * size_t(w3) + size_t(w3 - 1 - y)] = big[size_t(y) * size_t(w3) + size_t(x)];
  } else if (raisedInVertical(chars)) {
    int32_t dx = w3 * 5 / 8, dy = h3 * 5 / 8;
    for (int32_t y = dy; y < h3; ++y)
      for (int32_t x = 0; x + dx < w3; ++x) out[size_t(y - dy) * size_t(w3) + size_t(x + dx)] = big[size_t(y) * size_t(w3) + size_t(x)];
  } else {
    return;
  }
  big.swap(out);
}

// A single-byte character in vertical writing: laid out across in a box as
// long as the half cell and as wide as the column, then turned a quarter
// clockwise into the w3 × h3 cell, as vertical text shows Latin words.
void renderTurned(const CellFont& f, std::string_view chars, int32_t w3, int32_t h3, std::vector<uint8_t>& big) {
  std::vector<uint8_t> across;
  renderTriple(f, chars, std::max(f.height, 1) * 3, std::max(f.width, 1) * 3, h3, w3, across);
  big.assign(size_t(w3) * size_t(h3), 0);
  for (int32_t y = 0; y < w3; ++y)
    for (int32_t x = 0; x < h3; ++x) big[size_t(x) * size_t(w3) + size_t(w3 - 1 - y)] = across[size_t(y) * size_t(h3) + size_t(x)];
}

}  // namespace

namespace {

// The 3×3 weighted mean (1 2 1 / 2 4 2 / 1 2 1, over 16) of the triple-size
// w3-wide `big`, one byte per reduced pixel of a gw × gh cell.
std::vector<uint8_t> reduceTriple(const std::vector<uint8_t>& big, int32_t w3, int32_t gw, int32_t gh) {
  std::vector<uint8_t> cell(size_t(gw) * size_t(gh));
  uint8_t* out = cell.data();
  for (int32_t i = 0; i < gh; ++i) {
    const uint8_t* r0 = big.data() + size_t(3 * i) * size_t(w3);
    const uint8_t* r1 = r0 + w3;
    const uint8_t* r2 = r1 + w3;
    for (int32_t k = 0; k < 3 * gw; k += 3) {
      uint32_t sum = r0[k] + 2u * r0[k + 1] + r0[k + 2] + 2u * r1[k] + 4u * r1[k + 1] + 2u * r1[k + 2] + r2[k] +
                     2u * r2[k + 1] + r2[k + 2];
      *out++ = uint8_t(sum >> 4);
    }
  }
  return cell;
}

// The reduced cell of `chars` in font `f`, from the cache when it was made
// before. The reference stays valid until the next call.
const std::vector<uint8_t>& cellCoverage(const CellFont& f, std::string_view chars) {
  GlyphCells& cache = glyphCells();
  writeGlyphKey(f, chars, cache.key);
  auto it = cache.cells.find(cache.key);
  if (it != cache.cells.end()) return it->second;
  int32_t fw = std::max(f.width, 1), fh = std::max(f.height, 1);
  int32_t gw = fw, gh = fh;  // the reduced cell: a half cell is half as long along the line
  if (f.half) (f.vertical ? gh : gw) = ((f.vertical ? fh : fw) + 1) / 2;
  int32_t w3 = gw * 3, h3 = gh * 3;
  std::vector<uint8_t> big;
  if (f.half && f.vertical) {
    renderTurned(f, chars, w3, h3, big);
  } else {
    renderTriple(f, chars, fw * 3, fh * 3, w3, h3, big);
    if (f.vertical) applyVerticalForm(chars, w3, h3, big);
  }
  std::vector<uint8_t> cell = reduceTriple(big, w3, gw, gh);
  if (cache.cells.size() >= size_t(kGlyphCacheLimit) || cache.bytes + cell.size() > kGlyphCacheBytes) {
    cache.cells.clear();
    cache.bytes = 0;
  }
  cache.bytes += cell.size();
  return cache.cells.emplace(cache.key, std::move(cell)).first->second;
}

// The ruby's size: the `rubyon` size, or half the glyph's.
void rubySize(const TextState& t, int32_t& w, int32_t& h) {
  const RubySettings& r = t.ruby;
  w = r.rubyWidth == -1 ? t.window.glyphWidth / 2 : r.rubyWidth;
  h = r.rubyHeight == -1 ? t.window.glyphHeight / 2 : r.rubyHeight;
  w = std::clamp(w, 1, kMaxRubySize);
  h = std::clamp(h, 1, kMaxRubySize);
}

const std::vector<uint8_t>& rubyCoverage(TextState& t, std::string_view chars) {
  CellFont f;
  f.face = t.ruby.rubyFace.empty() ? t.activeFace : t.ruby.rubyFace;
  rubySize(t, f.width, f.height);
  f.heavy = true;
  f.vertical = t.vertical;
  return cellCoverage(f, chars);
}

}  // namespace

const std::vector<uint8_t>& glyphCoverage(TextState& t, std::string_view chars, bool half) {
  CellFont f;
  f.face = t.activeFace;
  f.width = t.window.glyphWidth;
  f.height = t.window.glyphHeight;
  f.bold = t.window.bold;
  f.vertical = t.vertical;
  f.half = half;
  return cellCoverage(f, chars);
}

void singleByteCellSize(const TextState& t, int32_t& width, int32_t& height) {
  width = t.vertical ? t.window.glyphWidth : (t.window.glyphWidth + 1) / 2;
  height = t.vertical ? (t.window.glyphHeight + 1) / 2 : t.window.glyphHeight;
}

namespace {

// Blends one cell into the display at (x, y) and, for the page's own text,
// records it in the text layer and coverage map; shadows as `shadedistance`
// and `shadow` ask. Pixels off the screen are skipped.
void blendCell(Engine& e, const std::vector<uint8_t>& cov, int32_t x, int32_t y, const Ink& ink) {
  const WindowLayer& w = e.scene.window;
  Surface& display = e.screen.displaySurface;
  Surface& layer = e.screen.textLayerSurface;
  if (!isSurface24(display) || !isSurface24(layer)) return;
  int32_t W = display.bitmap.width, H = display.bitmap.height;
  int32_t gw = ink.width, gh = ink.height;
  if (e.screen.textCoverage.size() < size_t(W) * size_t(H) || cov.size() < size_t(gw) * size_t(gh)) return;
  const uint32_t rgb[3] = {ink.colour & 0xFF, (ink.colour >> 8) & 0xFF, (ink.colour >> 16) & 0xFF};  // blue, green, red
  bool offsetShadow = w.shadowOffsetSet && w.shadow;
  bool rightShadow = w.shadow && !w.shadowOffsetSet && !ink.rubyShadow;
  bool rubyShadow = ink.rubyShadow && w.shadow;
  // A reading lies in the spacing and may touch the line above: it never
  // clears what is there.
  bool clearsLayer = ink.toLayer && !ink.rubyShadow;
  const uint8_t* cell = cov.data();
  int32_t j0 = std::max(0, -x), j1 = std::min(gw, W - x);
  if (offsetShadow && !ink.rubyShadow) {
    for (int32_t i = 0; i < gh; ++i) {
      int32_t sy = y + w.shadowDy + i;
      if (sy < 0 || sy >= H) continue;
      uint8_t* row = display.bitmap.rowFromTop(sy);
      const uint8_t* crow = cell + size_t(i) * size_t(gw);
      for (int32_t j = 0; j < gw; ++j) {
        uint32_t a = crow[j];
        int32_t sx = x + w.shadowDx + j;
        if (a == 0 || sx < 0 || sx >= W) continue;
        for (int c = 0; c < 3; ++c) row[sx * 3 + c] = uint8_t(mul255(row[sx * 3 + c], 255u - a));
      }
    }
  }
  for (int32_t i = std::max(0, -y); i < gh && y + i < H; ++i) {
    int32_t py = y + i;
    uint8_t* drow = display.bitmap.rowFromTop(py);
    uint8_t* lrow = layer.bitmap.rowFromTop(py);
    uint8_t* crow = e.screen.textCoverage.data() + size_t(py) * size_t(W);
    const uint8_t* src = cell + size_t(i) * size_t(gw);
    // The cell replaces what the layer held under it; its inked pixels are
    // written below.
    if (clearsLayer && j0 < j1) {
      std::memset(crow + x + j0, 0, size_t(j1 - j0));
      std::memset(lrow + size_t(x + j0) * 3, 0, size_t(j1 - j0) * 3);
    }
    for (int32_t j = j0; j < j1; ++j) {
      // Most of a cell has no ink: nothing to blend.
      while (j + kZeroRun <= j1 && zeroRun(src + j)) j += kZeroRun;
      if (j == j1) break;
      int32_t px = x + j;
      uint32_t a = src[j];
      if (a == 0) continue;
      if (ink.toLayer) crow[px] = uint8_t(a);
      for (int c = 0; c < 3; ++c) {
        uint32_t dot = mul255(rgb[c], a);
        if (ink.toLayer) lrow[px * 3 + c] = uint8_t(dot);
        drow[px * 3 + c] = uint8_t(std::min(255u, mul255(drow[px * 3 + c], 255u - a) + dot));
      }
      if (px + 1 >= W) continue;
      if (rubyShadow && a > kRubyShadowCoverage) {
        for (int c = 0; c < 3; ++c) drow[px * 3 + 3 + c] = uint8_t(drow[px * 3 + 3 + c] / 4);
      } else if (rightShadow) {
        for (int c = 0; c < 3; ++c) drow[px * 3 + 3 + c] = uint8_t(mul255(drow[px * 3 + 3 + c], 255u - a));
      }
    }
  }
}

// ---- positions and breaks

void cellPosition(const TextState& t, int32_t& x, int32_t& y) {
  const TextWindow& w = t.window;
  if (t.vertical) {
    x = w.textX + (w.columns - w.line - 1) * w.pitchX;
    y = w.textY + w.column * w.pitchY + w.half * (w.pitchY / 2);
  } else {
    x = w.textX + w.column * w.pitchX + w.half * (w.pitchX / 2);
    y = w.textY + w.line * w.pitchY;
  }
}

// Lines move by the spacing while ruby is on: horizontal lines down (the
// reading uses the spacing above), vertical columns left.
void rubyLineShift(const TextState& t, int32_t& x, int32_t& y) {
  const TextWindow& w = t.window;
  if (t.vertical) x += w.glyphWidth - w.pitchX;
  else y += w.pitchY - w.glyphHeight;
}

// The pixel position of the next cell of this line.
void runPosition(const TextState& t, LineRun& run) {
  cellPosition(t, run.x, run.y);
  if (run.rubyLayout) rubyLineShift(t, run.x, run.y);
}

int32_t cellsPerLine(const TextState& t) { return t.vertical ? t.window.rows : t.window.columns; }

// Single-byte text: the next unit, at (dx, dy) pixels from the page's first
// cell, passes the end of the line. Positions count in half cells: the first
// half of a cell advances by half the pitch (rounded down), the second by
// the rest, so two single-byte characters take exactly one cell and its
// spacing.
bool unitPastLineEnd(const TextState& t, int32_t dx, int32_t dy, NextUnit u) {
  int32_t pitch = t.vertical ? t.window.pitchY : t.window.pitchX;
  int32_t along = std::max(t.vertical ? dy : dx, 0);
  if (pitch <= 0) return false;
  int32_t h = 2 * (along / pitch) + (along % pitch > 0 ? 1 : 0);
  if (u.fullCell) h += h & 1;
  return h + u.halves > 2 * cellsPerLine(t);
}

// The one place that decides an automatic break: the next cell with the
// characters that must stay with it (the kinsoku look-ahead from byte p of
// `line`) passes the end of the line. In single-byte text the next cell is
// a half cell, and a word that begins there must fit whole.
bool lineIsFull(const Engine& e, int32_t x, int32_t y, std::string_view line, size_t p, TextMode mode = {}) {
  const TextWindow& w = e.text.window;
  int32_t dx = x - w.textX, dy = y - w.textY;
  if (mode.singleByte) return unitPastLineEnd(e.text, dx, dy, nextUnit(line, p, mode, 2 * cellsPerLine(e.text)));
  if (cellPastLineEnd(e.text, dx, dy, 0)) return true;
  return cellPastLineEnd(e.text, dx, dy, keepTogether(e, line, p));
}

// Ends a line without recording it: line + 1, column 0, and the fault of a
// line past the last one.
void advanceLine(Engine& e) {
  TextState& t = e.text;
  ++t.window.line;
  t.window.column = t.window.half = 0;
  // Reaching the line past the last one is the fault; a line `locate` put
  // further down goes on without one.
  if (t.window.line == linesPerPage(t)) reportError(e, "エラー", "文字が枠をはみ出してしまいました。");
}

// A wrapped line starts `indent` cells in; the page record shows the wrap
// only then, as a line end and as many full-width spaces. The indent leaves
// at least one cell of the line free. It waits for the line's first
// character: a display line that ends at the wrap leaves no indented empty
// line behind (which the end of the line would then close with a line end).
void wrapIndent(Engine& e, LineRun& run) {
  if (!run.indentPending) return;
  run.indentPending = false;
  TextState& t = e.text;
  int32_t n = std::min(t.kinsoku.indent, cellsPerLine(t) - 1);
  if (n <= 0) return;
  backlogAppendNewline(e);
  for (int32_t i = 0; i < n; ++i) backlogAppend(e, kFullWidthSpace);
  t.window.column += n;
  runPosition(t, run);
}

// An automatic break: the next cell is the first of the following line
// (the indent follows), and a line that reaches the last one ends the page badly.
void breakLine(Engine& e, LineRun& run) {
  advanceLine(e);
  runPosition(e.text, run);
  run.indentPending = e.text.kinsoku.indent > 0;
  run.dropBlanks = run.singleByte;
  run.midWord = false;
}

// Lines kept in the page record: `locate` may put text on any line the
// window rectangle holds, which a zero line pitch makes endless.
constexpr int32_t kMaxRecordedLines = 1024;

void recordOnPage(TextState& t, std::string_view chars) {
  if (t.window.line >= kMaxRecordedLines) return;
  size_t line = size_t(std::max(t.window.line, 0));
  if (t.pageLines.size() <= line) t.pageLines.resize(line + 1);
  t.pageLines[line].append(chars);
}

// ---- the waits of a line

// The per-character delay: ends early on a click (Enter types one), the
// skip key or skip mode, after which the rest of the line is drawn at once.
void characterWait(Engine& e, LineRun& run, uint32_t start) {
  WaitRequest r;
  r.reasons = kWaitTime | kWaitClick | kWaitSkip;
  r.deadline = start + uint32_t(characterDelay(e));
  WaitEnd end = waitFor(e, r);
  if (end == WaitEnd::Click || end == WaitEnd::Skip) run.clickedDuringLine = true;
  if (end == WaitEnd::Click && e.text.clickSkipPage) e.text.pageSkip = 1;
}

// Starts the `textgosub` hook in place of a wait; `returnPos` is where the
// script continues after `texec` and `return`.
void startTextgosub(Engine& e, int32_t kind, int32_t returnPos) {
  TextState& t = e.text;
  t.inTextgosub = 1;
  t.textgosubWaitKind = kind;
  char after = e.script.bytes()[returnPos];
  t.textgosubLineEnded = after == '\n' || after == '\0';
  e.loop.savePointArmed = 0;
  pushReturn(e, returnPos, "textgosub処理のせいでスタックが溢れました。");
  jumpToLabel(e, t.textgosubLabel);
}

// Where the script goes on after the first `p` bytes of the line: just
// after the script text of byte p - 1. A line not gathered from the script
// (`puttext`) goes on after its command.
int32_t scriptPosAfter(const Engine& e, const LineRun& run, size_t p) {
  if (p == 0 || p > run.sources.size()) return e.loop.scriptPos;
  return run.sources[p - 1];
}

// Waits at a mark. While it waits the script position is just after the
// mark, so a right-click routine the wait starts returns there and the rest
// of the line follows it; when the wait simply ends the line goes on here.
bool waitAtMark(Engine& e, CursorKind kind, int32_t returnPos) {
  const int32_t lineEnd = e.loop.scriptPos;
  e.loop.scriptPos = returnPos;
  if (!waitClick(e, kind)) return false;
  e.loop.scriptPos = lineEnd;
  return true;
}

// `@`: wait for a click and go on with the page.
Step clickMark(Engine& e, LineRun& run, int32_t returnPos) {
  TextState& t = e.text;
  if (t.pageSkip) return Step::Next;
  showPending(e, run);
  if (pageModeOn(e) || e.scene.window.textMode == 0) return Step::Next;
  run.clickedDuringLine = false;
  if (t.textGosubOn) {
    startTextgosub(e, 0, returnPos);
    return Step::Stop;
  }
  t.lastWaitKind = 0;
  return waitAtMark(e, CursorKind::Click, returnPos) ? Step::Next : Step::Stop;
}

// `\`: wait for a click, then a new page. A `tateyoko` given on this page
// takes effect first, so the cursor stands where the next page begins.
Step pageMark(Engine& e, LineRun& run, int32_t returnPos) {
  TextState& t = e.text;
  t.vertical = t.verticalRequested;
  t.pageSkip = 0;
  if (e.scene.window.textMode == 0) return Step::Next;
  showPending(e, run);
  run.clickedDuringLine = false;
  if (t.textGosubOn) {
    startTextgosub(e, 1, returnPos);
    return Step::Stop;
  }
  t.lastWaitKind = 1;
  if (!waitAtMark(e, CursorKind::Page, returnPos)) return Step::Stop;
  clearTextPage(e);
  // The page took its text buttons with it: the rest of an open one is plain text.
  run.openButton = -1;
  armSavePointAtPageEnd(e);
  runPosition(t, run);
  run.noNewlineAtEnd = true;
  return Step::Next;
}

// ---- tags

// Decimal digits at the read position (or a %n reference, which the
// gathering leaves in place after !w, !d and !s).
int32_t readTagNumber(Engine& e, LineRun& run) {
  std::string_view s = run.line;
  if (run.p < s.size() && s[run.p] == '%') {
    ++run.p;
    int32_t n = 0, digits = 0;
    while (run.p < s.size() && isDigit(s[run.p]) && digits++ < kMaxTagDigits) n = n * 10 + (s[run.p++] - '0');
    return numVar(e, n);
  }
  int32_t n = 0, digits = 0;
  while (run.p < s.size() && isDigit(s[run.p])) {
    if (digits++ < kMaxTagDigits) n = n * 10 + (s[run.p] - '0');
    ++run.p;
  }
  return n;
}

Step bangTag(Engine& e, LineRun& run) {
  TextState& t = e.text;
  std::string_view s = run.line;
  ++run.p;
  char c = run.p < s.size() ? s[run.p] : '\0';
  if (c == 'w' || c == 'd') {
    ++run.p;
    int32_t ms = readTagNumber(e, run);
    showPending(e, run);
    return timedWait(e, ms, c == 'd') == WaitEnd::Reset ? Step::Stop : Step::Next;
  }
  if (c == 's') {
    ++run.p;
    if (run.p < s.size() && s[run.p] == 'd') {
      ++run.p;
      t.window.speed = defaultTextSpeed(e);
    } else {
      t.window.speed = readTagNumber(e, run);
    }
    if (!run.instant && isInstant(e)) run.instant = true;
    else if (run.instant && !isInstant(e)) {
      showPending(e, run);
      run.instant = false;
    }
  }
  return Step::Next;
}

void colourTag(Engine& e, LineRun& run) {
  char hex[7] = {};
  for (int i = 0; i < 6 && run.p + 1 + size_t(i) < run.line.size(); ++i) hex[i] = run.line[run.p + 1 + size_t(i)];
  e.text.textColour = uint32_t(readColor(e, hex));
  run.p = std::min(run.p + 7, run.line.size());
}

void colourIndexTag(Engine& e, LineRun& run) {
  ++run.p;
  int32_t n = readTagNumber(e, run);
  if (n < 0 || n >= kColourTableSize) reportError(e, "エラー", "setcolorの番号は0-255です");
  e.text.textColour = e.text.colourTable[size_t(n)];
}

void badBraces(Engine& e) { reportError(e, "エラー", "表示文中の{}の指定が間違っています。"); }

// {%n,value,$n,text,…}: variables set from inside a display line.
void assignmentTag(Engine& e, LineRun& run) {
  std::string_view s = run.line;
  size_t& p = run.p;
  ++p;
  auto skipBlanks = [&] {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) ++p;
  };
  auto readIndex = [&]() {
    if (p >= s.size() || !isDigit(s[p])) badBraces(e);
    int32_t n = 0;
    while (p < s.size() && isDigit(s[p])) {
      n = n * 10 + (s[p++] - '0');
      if (n >= kNumVariables) badBraces(e);
    }
    if (p >= s.size() || s[p] != ',') badBraces(e);
    ++p;
    return n;
  };
  for (;;) {
    skipBlanks();
    if (p >= s.size()) badBraces(e);
    char kind = s[p++];
    if (kind == '}') return;
    if (kind == '%') {
      int32_t n = readIndex();
      bool negative = p < s.size() && s[p] == '-';
      if (negative) ++p;
      if (p >= s.size() || !isDigit(s[p])) badBraces(e);
      int64_t v = 0;
      while (p < s.size() && isDigit(s[p])) v = std::min<int64_t>(v * 10 + (s[p++] - '0'), INT32_MAX);
      e.vars.numVars[n] = int32_t(negative ? -v : v);
    } else if (kind == '$') {
      int32_t n = readIndex();
      std::string text;
      // The text ends at a comma, the brace, or the end of its script line
      // (an assignment may go on over several lines).
      while (p < s.size() && s[p] != ',' && s[p] != '}' && s[p] != '\n' && s[p] != '\r') {
        size_t len = isLeadByte((unsigned char)s[p]) && p + 1 < s.size() ? 2 : 1;
        text.append(s.substr(p, len));
        p += len;
      }
      e.vars.strVars[n] = text;
    } else {
      badBraces(e);
    }
    skipBlanks();
    if (p >= s.size()) badBraces(e);
    if (s[p] == '}') {
      ++p;
      return;
    }
    if (s[p] != ',') badBraces(e);
    ++p;
  }
}

// `<`[digits]: a text button opens at the current cell.
void buttonOpenTag(Engine& e, LineRun& run) {
  TextState& t = e.text;
  ++run.p;
  int32_t number;
  if (run.p < run.line.size() && isDigit(run.line[run.p])) {
    number = readTagNumber(e, run);
    t.nextTextButton = number;
  } else {
    number = t.nextTextButton == -2000 ? t.textButtonBase : t.nextTextButton;
    t.nextTextButton = number + 1;
  }
  if (run.openButton >= 0) return;  // a button inside a button continues the outer one
  if (t.textButtons.size() >= size_t(kMaxTextButtons)) {
    run.openButton = -2;
    return;
  }
  TextButton b;
  b.number = number;
  b.x = run.x;
  b.y = run.y;
  t.textButtons.push_back(b);
  run.openButton = int32_t(t.textButtons.size()) - 1;
}

// Whether the line's open text button is still in the page's list (a page
// cleared by a routine during a wait empties it).
bool openButtonHeld(const TextState& t, const LineRun& run) {
  return run.openButton >= 0 && size_t(run.openButton) < t.textButtons.size();
}

void buttonCloseTag(Engine& e, LineRun& run) {
  TextState& t = e.text;
  if (openButtonHeld(t, run)) {
    const TextWindow& w = t.window;
    t.textButtons[size_t(run.openButton)].right = w.column == 0 ? w.textX + w.columns * w.pitchX - 1 : run.x - 1;
  }
  run.openButton = -1;
}

// ---- ruby

// The byte after `p` where `stop` (or a line end) stands, two-byte characters stepped over.
size_t findByte(std::string_view s, size_t p, char stop) {
  while (p < s.size() && s[p] != stop && s[p] != '\0') p += isLeadByte((unsigned char)s[p]) ? 2 : 1;
  return std::min(p, s.size());
}

// `(` at byte p of s (the reading's `/` at `slash`): the base is drawn
// centred under a reading wider than it. The widening stops at the end of
// the line, so a long reading cannot push its base out of the window.
void openRubyGroup(const TextState& t, std::string_view s, size_t p, size_t slash, int32_t& x, int32_t& y,
                   RubyGroup& g) {
  const TextWindow& w = t.window;
  size_t close = findByte(s, slash + 1, ')');
  int32_t line = g.line;
  g = RubyGroup{};
  g.line = line;
  g.x0 = x;
  g.y0 = y;
  g.base = int32_t((slash - p - 1) / 2);
  g.reading = int32_t((close - slash - 1) / 2);
  int32_t rw, rh;
  rubySize(t, rw, rh);
  int32_t pitch = t.vertical ? w.pitchY : w.pitchX;
  int32_t wider = t.vertical ? g.reading * rh - g.base * w.glyphHeight : g.reading * rw - g.base * w.glyphWidth;
  int32_t lastCell = (t.vertical ? w.textY + w.pitchY * (w.rows - 1) : w.textX + w.pitchX * (w.columns - 1));
  int32_t baseEnd = (t.vertical ? y : x) + std::max(g.base - 1, 0) * pitch;
  g.extra = std::clamp(wider, 0, std::max(0, 2 * (lastCell - baseEnd)));
  (t.vertical ? y : x) += g.extra / 2;
}

// Reads the reading after `/` at byte p; returns the byte after its `)`.
size_t readRubyReading(const TextState& t, std::string_view s, size_t p, RubyGroup& g) {
  const TextWindow& w = t.window;
  size_t close = findByte(s, p + 1, ')');
  g.text.assign(s.substr(p + 1, close - p - 1));
  int32_t pitch = t.vertical ? w.pitchY : w.pitchX;
  g.span = g.extra + (2 * g.base + 1) * pitch / 2;
  return close < s.size() ? close + 1 : close;
}

// Draws the reading of a group in `colour`: horizontal above the base, each
// character centred in its share of the span; vertical in a column to the
// right of the base, spread down it.
void drawRuby(Engine& e, const RubyGroup& g, const Ink& base) {
  TextState& t = e.text;
  int32_t rw, rh;
  rubySize(t, rw, rh);
  int32_t n = std::max(int32_t(g.text.size() / 2), 1);
  int32_t size = t.vertical ? rh : rw;
  int32_t slot = std::max(g.span * 2 / (2 * n + 1), t.vertical ? size : 0);
  int32_t offset = slot > size ? (slot - size) / 2 : 0;
  Ink ink = base;
  ink.width = rw;
  ink.height = rh;
  ink.rubyShadow = true;
  for (size_t i = 0; i + 1 < g.text.size(); i += 2) {
    int32_t step = offset + int32_t(i / 2) * slot;
    int32_t x = t.vertical ? g.x0 + t.window.glyphWidth : g.x0 + step;
    int32_t y = t.vertical ? g.y0 + step : g.y0 - rh;
    blendCell(e, rubyCoverage(t, std::string_view(g.text).substr(i, 2)), x, y, ink);
  }
}

// `(`: a ruby group opens when a `/` follows on the line; otherwise the
// bracket is dropped and its text drawn as it is.
// Whether the `(` at p opens a ruby group: a `/` follows before any `)`.
bool opensRubyGroup(std::string_view s, size_t p, size_t& slash) {
  slash = findByte(s, p + 1, '/');
  return slash < s.size() && s[slash] == '/' && slash < findByte(s, p + 1, ')');
}

void rubyOpenTag(Engine& e, LineRun& run) {
  size_t slash = 0;
  if (opensRubyGroup(run.line, run.p, slash)) {
    wrapIndent(e, run);
    run.ruby.line = e.text.window.line;
    openRubyGroup(e.text, run.line, run.p, slash, run.x, run.y, run.ruby);
    backlogAppend(e, "(");
  }
  ++run.p;
  run.inRuby = true;
}

// `/` in a ruby group: the reading is recorded and drawn over the base at
// its `)` (or at the line's end when the group is not closed).
void rubyReadingTag(Engine& e, LineRun& run) {
  TextState& t = e.text;
  RubyGroup& g = run.ruby;
  run.p = readRubyReading(t, run.line, run.p, g);
  backlogAppend(e, "/");
  backlogAppend(e, g.text);
  backlogAppend(e, ")");
  run.inRuby = false;
  // A base broken over two lines keeps the widening on its first line.
  bool sameLine = g.line == t.window.line;
  int32_t pitch = t.vertical ? t.window.pitchY : t.window.pitchX;
  if (sameLine && pitch > 0) t.window.column += g.extra / pitch;
  if (sameLine) (t.vertical ? run.y : run.x) += g.extra / 2;
  bool useLink = run.openButton != -1;
  drawRuby(e, g, Ink{0, 0, useLink ? t.linkColour : t.textColour, true, true});
  run.unshown = true;
  if (!run.instant && !run.clickedDuringLine && !skipping(e.input)) showPending(e, run);
  if (sameLine && g.extra > 0 && lineIsFull(e, run.x, run.y, run.line, run.p)) breakLine(e, run);
}

// ---- characters

// How far a cell moves along the line: the pitch for a full cell; for a
// half cell, half the pitch (rounded down) for the first half of a cell and
// the rest for the second, so two half cells take exactly one cell.
int32_t cellStep(const TextState& t, bool half, bool secondHalf) {
  int32_t pitch = t.vertical ? t.window.pitchY : t.window.pitchX;
  return !half ? pitch : secondHalf ? pitch - pitch / 2 : pitch / 2;
}

// Moves the cursor past the cell just drawn, a full or a half cell.
void advanceCursor(TextState& t, LineRun& run, bool half) {
  TextWindow& w = t.window;
  (t.vertical ? run.y : run.x) += cellStep(t, half, w.half != 0);
  if (half) w.half = 1 - w.half;
  if (!half || w.half == 0) ++w.column;
}

// Steps 1-12 of a character: checks, record, glyph, delay, advance, break.
// `half`: a single-byte character in half a cell.
void drawCharacter(Engine& e, LineRun& run, std::string_view chars, bool half = false) {
  TextState& t = e.text;
  wrapIndent(e, run);
  const TextWindow& w = t.window;
  const WindowLayer& frame = e.scene.window;
  if (frame.textMode == 0) reportError(e, "エラー！", "textmodeが非表示設定なのに文字を書こうとしました。");
  int32_t cellW = w.glyphWidth, cellH = w.glyphHeight;
  if (half) singleByteCellSize(t, cellW, cellH);
  // Only the rectangle bounds a cell: `locate` may place text on lines
  // outside the page, and it is drawn wherever the window holds it.
  int32_t x = run.x, y = run.y;
  if (x < 0 || y < 0 || x + cellW >= e.screen.width || y + cellH >= e.screen.height ||
      x < frame.left || y < frame.top || x + cellW >= frame.right || y + cellH >= frame.bottom) {
    reportError(e, "エラー！", "文字がウィンドウからはみ出ました");
  }
  recordOnPage(t, chars);
  backlogAppendText(e, chars, run.singleByte);
  if (t.transcript != nullptr) t.transcriptLine.append(chars);
  if (openButtonHeld(t, run)) {
    std::string& text = t.textButtons[size_t(run.openButton)].text;
    if (text.size() + chars.size() <= size_t(kMaxTextButtonBytes)) text.append(chars);
  }
  bool fast = run.instant || skipping(e.input) || t.pageSkip;
  uint32_t start = plat::nowMs();
  uint32_t colour = run.openButton != -1 ? t.linkColour : t.textColour;
  blendCell(e, glyphCoverage(t, chars, half), x, y, Ink{cellW, cellH, colour, true, false});
  run.unshown = true;
  if (!fast && !run.clickedDuringLine) {
    showPending(e, run);
    characterWait(e, run, start);
  }
  advanceCursor(t, run, half);
  run.noNewlineAtEnd = false;
  run.midWord = half && chars != " ";
  run.dropBlanks = false;
  if (lineIsFull(e, run.x, run.y, run.line, run.p, {run.singleByte, run.midWord})) breakLine(e, run);
}

bool inClickChars(const TextState& t, std::string_view ch) {
  const std::string& s = t.clickChars;
  for (size_t i = 0; i + 1 < s.size(); i += isLeadByte((unsigned char)s[i]) ? 2 : 1)
    if (isLeadByte((unsigned char)s[i]) && s.compare(i, 2, ch) == 0) return true;
  return false;
}

// `clickstr`: after a character of the list, wait as at `@`, or as at `\`
// near the bottom of the page. A following list character takes the wait
// over; a wait mark before the next character makes it unneeded.
Step clickStrWait(Engine& e, LineRun& run, std::string_view ch, int32_t charLine, bool suppressed) {
  TextState& t = e.text;
  if (t.clickChars.empty() || ch.size() != 2 || suppressed || !inClickChars(t, ch)) return Step::Next;
  std::string_view s = run.line;
  for (size_t q = run.p; q < s.size(); ++q) {
    unsigned char c = (unsigned char)s[q];
    if (c == '@' || c == '\\') return Step::Next;
    if (isLeadByte(c) && q + 1 < s.size()) {
      if (inClickChars(t, s.substr(q, 2))) return Step::Next;
      break;
    }
  }
  int32_t returnPos = scriptPosAfter(e, run, run.p);
  if (charLine < linesPerPage(t) - t.clickMargin) return clickMark(e, run, returnPos);
  return pageMark(e, run, returnPos);
}

// The bytes of the character cell at p: a two-byte character, or one or two
// half-width bytes. 0 for a lead byte with nothing after it.
size_t cellLength(std::string_view s, size_t p) {
  unsigned char c = (unsigned char)s[p];
  if (isLeadByte(c)) return p + 1 < s.size() && s[p + 1] != '\0' ? 2 : 0;
  if (p + 1 < s.size()) {
    unsigned char d = (unsigned char)s[p + 1];
    if (!isLeadByte(d) && !isTagByte(d)) return 2;
  }
  return 1;
}

// ---- single-byte text

// Whether the byte at p of single-byte text is a tag that keeps working
// there: the waits, `/` at the end, and the tags that draw nothing. Ruby,
// text buttons and colour numbers are ordinary punctuation in Latin prose.
bool isSingleByteTag(std::string_view s, size_t p) {
  char c = s[p];
  return c == '@' || c == '\\' || (c == '/' && p + 1 == s.size()) || singleByteTagLength(s, p) > 0;
}

// A character of single-byte text: a blank that would begin a wrapped line
// is dropped; a word that does not fit on the rest of the line, or a
// two-byte character, starts the next one (which it does only here after a
// tag, a wait or a joined line: otherwise the character before broke the
// line already). Two-byte characters keep whole cells on cell boundaries.
Step singleByteCharacter(Engine& e, LineRun& run) {
  TextState& t = e.text;
  std::string_view s = run.line;
  unsigned char c = (unsigned char)s[run.p];
  size_t n = isLeadByte(c) ? cellLength(s, run.p) : 1;
  if (n == 0) {  // a lead byte cut off at the end of the line
    run.p = s.size();
    return Step::Next;
  }
  bool two = n == 2;
  if (!two && !isSingleByteChar(c)) {
    ++run.p;
    return Step::Next;
  }
  if (c != ' ' || !run.dropBlanks) {
    if (lineStarted(t.window) && lineIsFull(e, run.x, run.y, s, run.p, {true, run.midWord})) breakLine(e, run);
  }
  if (c == ' ' && run.dropBlanks) {
    // Not drawn, but kept in the record: the words stay apart in the
    // backlog (whose viewer drops it again) and in the transcript.
    backlogAppendText(e, " ", true);
    if (t.transcript != nullptr) t.transcriptLine += ' ';
    ++run.p;
    return Step::Next;
  }
  if (two && t.window.half) advanceCursor(t, run, true);
  std::string_view ch = s.substr(run.p, n);
  run.p += n;
  int32_t charLine = t.window.line;
  bool suppressed = run.noClickStrNext;
  run.noClickStrNext = false;
  drawCharacter(e, run, ch, !two);
  return two ? clickStrWait(e, run, ch, charLine, suppressed) : Step::Next;
}

// One tag or character at the read position.
Step step(Engine& e, LineRun& run) {
  TextState& t = e.text;
  std::string_view s = run.line;
  unsigned char c = (unsigned char)s[run.p];
  if (c == '`') {  // switches single-byte text on or off; not drawn
    run.singleByte = !run.singleByte;
    run.midWord = false;
    ++run.p;
    return Step::Next;
  }
  if (run.singleByte && !isSingleByteTag(s, run.p)) return singleByteCharacter(e, run);
  switch (c) {
    case ' ': case '\t': case '\r':
      ++run.p;
      return Step::Next;
    case '!':
      return bangTag(e, run);
    case '#':
      colourTag(e, run);
      return Step::Next;
    case '&':
      colourIndexTag(e, run);
      return Step::Next;
    case '(':
      rubyOpenTag(e, run);
      return Step::Next;
    case '/':
      if (run.inRuby) {
        rubyReadingTag(e, run);
        return Step::Next;
      }
      if (run.p + 1 < s.size()) reportError(e, "エラー", "表示文中の、/の次は改行文字でなければなりません。");
      run.p = s.size();
      run.noNewlineAtEnd = true;
      run.joinsNext = true;
      return Step::Stop;
    case '<':
      buttonOpenTag(e, run);
      return Step::Next;
    case '>':
      ++run.p;
      buttonCloseTag(e, run);
      return Step::Next;
    case '@':
      ++run.p;
      return clickMark(e, run, scriptPosAfter(e, run, run.p));
    case '\\':
      ++run.p;
      return pageMark(e, run, scriptPosAfter(e, run, run.p));
    case '_':
      ++run.p;
      if (run.p < s.size() && (s[run.p] == '@' || s[run.p] == '\\')) ++run.p;
      else run.noClickStrNext = true;
      return Step::Next;
    case '{':
      assignmentTag(e, run);
      return Step::Next;
    default:
      break;
  }
  if (c == ')' && run.inRuby) {
    ++run.p;
    run.inRuby = false;
    return Step::Next;
  }
  size_t n = cellLength(s, run.p);
  if (n == 0) {  // a lead byte cut off at the end of the line: nothing to draw
    run.p = s.size();
    return Step::Next;
  }
  // After single-byte text that ended half way through a cell, the next
  // cell begins on the following cell boundary.
  if (t.window.half) advanceCursor(t, run, true);
  std::string_view ch = s.substr(run.p, n);
  run.p += n;
  int32_t charLine = t.window.line;
  bool suppressed = run.noClickStrNext;
  run.noClickStrNext = false;
  drawCharacter(e, run, ch);
  return clickStrWait(e, run, ch, charLine, suppressed);
}


}  // namespace

void blendGlyphCell(Engine& e, std::string_view chars, int32_t x, int32_t y, uint32_t colour, bool half) {
  int32_t w = e.text.window.glyphWidth, h = e.text.window.glyphHeight;
  if (half) singleByteCellSize(e.text, w, h);
  blendCell(e, glyphCoverage(e.text, chars, half), x, y, Ink{w, h, colour, true, false});
}

void textCellPosition(const Engine& e, int32_t& x, int32_t& y) { cellPosition(e.text, x, y); }


bool cellPastLineEnd(const TextState& t, int32_t dx, int32_t dy, int32_t k) {
  const TextWindow& w = t.window;
  if (t.vertical) return dy + k * w.pitchY > w.pitchY * (w.rows - 1);
  return dx + k * w.pitchX > w.pitchX * (w.columns - 1);
}

int32_t defaultTextSpeed(const Engine& e) {
  // The script removed the text-speed item: a custom menu without it, or no bar.
  const ReadingSettings& r = e.text.reading;
  return r.speedItemRemoved ? r.menuSpeeds[0] : -1;
}

void newLine(Engine& e) {
  backlogAppendNewline(e);
  advanceLine(e);
}

void showTextLine(Engine& e, std::string_view line, int32_t mode, std::span<const int32_t> sources) {
  (void)mode;
  if (line == "\r") return;  // the carriage return of a CR LF line end
  TextState& t = e.text;
  if (!lineStarted(t.window) && t.window.line == 0) t.vertical = t.verticalRequested;
  t.lastLineChars = int32_t(line.size() / 2);
  LineRun run;
  run.line = line;
  run.singleByte = t.singleByteLine != 0;
  if (sources.size() == line.size()) run.sources = sources;
  int32_t l, tp, r, b;
  if (!windowOnScreen(e, l, tp, r, b)) return;
  run.rubyLayout = t.ruby.rubyOn != 0;
  runPosition(t, run);
  if (!e.scene.window.windowVisible) showTextWindow(e);
  run.instant = isInstant(e);
  while (run.p < line.size()) {
    if (step(e, run) == Step::Stop) {
      t.singleByteLine = t.singleByteGame;
      showPending(e, run);
      return;
    }
  }
  // Single-byte text set by backquotes ends with the display line.
  t.singleByteLine = t.singleByteGame;
  if (run.openButton != -1) buttonCloseTag(e, run);
  if (!run.noNewlineAtEnd && lineStarted(t.window)) newLine(e);
  if (!run.joinsNext) endTranscriptLine(e);
  showPending(e, run);
}

void endTranscriptLine(Engine& e) {
  TextState& t = e.text;
  if (t.transcript == nullptr || t.transcriptLine.empty()) return;
  std::string utf8 = plat::cp932ToUtf8(t.transcriptLine) + "\n";
  std::fwrite(utf8.data(), 1, utf8.size(), t.transcript);
  std::fflush(t.transcript);
  t.transcriptLine.clear();
  t.transcriptPageUsed = true;
}

void endTranscriptPage(Engine& e) {
  TextState& t = e.text;
  endTranscriptLine(e);
  if (t.transcript == nullptr || !t.transcriptPageUsed) return;
  std::fputc('\n', t.transcript);
  std::fflush(t.transcript);
  t.transcriptPageUsed = false;
}

void finishTextgosub(Engine& e) {
  TextState& t = e.text;
  if (!t.inTextgosub) return;
  t.inTextgosub = 0;
  if (t.textgosubWaitKind == 1) {
    t.vertical = t.verticalRequested;
    clearTextPage(e);
    armSavePointAtPageEnd(e);
  } else if (t.textgosubLineEnded && lineStarted(t.window)) {
    newLine(e);
  }
}

bool textCursorAtPageStart(const Engine& e) { return !lineStarted(e.text.window) && e.text.window.line == 0; }

bool textCursorAboveLastLine(const Engine& e) {
  const TextState& t = e.text;
  return t.window.line < linesPerPage(t) - t.clickMargin;
}

void typesetBacklogPage(Engine& e, std::string_view page, uint32_t colour) {
  TextState& t = e.text;
  const TextWindow& w = t.window;
  int32_t left, top, right, bottom;
  if (!windowOnScreen(e, left, top, right, bottom)) return;
  int32_t lineX = t.vertical ? w.textX + w.pitchX * (w.columns - 1) : w.textX, lineY = w.textY;
  if (t.ruby.rubyOn) rubyLineShift(t, lineX, lineY);
  int32_t x = lineX, y = lineY;
  // Single-byte text (between backquotes in the record): half cells, words
  // kept whole as the window had them.
  TextMode mode;
  bool halfway = false, dropBlanks = false;
  auto nextLine = [&] {
    if (t.vertical) x -= w.pitchX, y = lineY;
    else x = lineX, y += w.pitchY;
    halfway = false;
  };
  auto advance = [&](bool half) {
    (t.vertical ? y : x) += cellStep(t, half, halfway);
    halfway = half && !halfway;
  };
  auto lineStartedAt = [&] { return t.vertical ? y != lineY : x != lineX; };
  const Ink ink{w.glyphWidth, w.glyphHeight, colour, false, false};
  int32_t halfW, halfH;
  singleByteCellSize(t, halfW, halfH);
  RubyGroup group;
  bool inGroup = false, afterBreak = false;
  size_t p = 0;
  while (p < page.size()) {
    unsigned char c = (unsigned char)page[p];
    size_t slash = 0;
    if (c == '\n' || c == '\\') {
      if (!afterBreak) nextLine();
      afterBreak = false;
      dropBlanks = false;
      ++p;
    } else if (c == '`') {
      mode = TextMode{!mode.singleByte, false};
      ++p;
    } else if (mode.singleByte) {
      size_t n = isLeadByte(c) ? cellLength(page, p) : 1;
      if (n == 0) break;
      bool half = n == 1, blank = c == ' ';
      if ((half && !isSingleByteChar(c)) || (blank && dropBlanks)) {
        ++p;
        continue;
      }
      if (lineStartedAt() && lineIsFull(e, x, y, page, p, mode)) {
        nextLine();
        dropBlanks = true;
        if (blank) {
          ++p;
          continue;
        }
      }
      if (!half && halfway) advance(true);
      int32_t cw = half ? halfW : w.glyphWidth, ch = half ? halfH : w.glyphHeight;
      if (x >= left && y >= top && x + cw <= right && y + ch <= bottom)
        blendCell(e, glyphCoverage(t, page.substr(p, n), half), x, y, Ink{cw, ch, colour, false, false});
      p += n;
      advance(half);
      mode.midWord = half && !blank;
      dropBlanks = false;
      afterBreak = lineIsFull(e, x, y, page, p, mode);
      if (afterBreak) nextLine(), dropBlanks = true, mode.midWord = false;
    } else if (c == '(') {
      inGroup = opensRubyGroup(page, p, slash);
      if (inGroup) openRubyGroup(t, page, p, slash, x, y, group);
      ++p;
    } else if (c == '/' && inGroup) {
      p = readRubyReading(t, page, p, group);
      (t.vertical ? y : x) += group.extra / 2;
      drawRuby(e, group, Ink{0, 0, colour, false, true});
      inGroup = false;
    } else if (c == ')') {
      ++p;
    } else {
      size_t n = cellLength(page, p);
      if (n == 0) break;
      // Cells outside the window are not drawn: a long page simply runs off it.
      if (x >= left && y >= top && x + w.glyphWidth <= right && y + w.glyphHeight <= bottom)
        blendCell(e, glyphCoverage(t, page.substr(p, n)), x, y, ink);
      p += n;
      (t.vertical ? y : x) += t.vertical ? w.pitchY : w.pitchX;
      afterBreak = lineIsFull(e, x, y, page, p);
      if (afterBreak) nextLine();
    }
  }
}
