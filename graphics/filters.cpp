// Colour filters, bars and numbers over the composed scene, their commands,
// and `sp_rgb_gradation`. The filter kernels are whole-row loops that g++
// vectorises, because a flashback filters every frame it composes.
#include "graphics/filters.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "graphics/vector_clones.h"
#include "platform/encoding.h"
#include "platform/glyphs.h"

namespace {

constexpr int32_t kNumberScale = 3;  // numbers are drawn at three times the size, then filtered down
constexpr const char* kNumberFace = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック

// ---- filter kernels. `n` counts bytes, `pixels` pixels of one row.

VECTOR_CLONES void invertRow(uint8_t* __restrict p, int32_t n) {
  for (int32_t j = 0; j < n; ++j) p[j] = uint8_t(~p[j]);
}

// Grey by the mean of the three bytes, then tinted. `before` and `after` are
// 0 or 0xFF: an exclusive or with 0xFF is the inversion 255 - v.
VECTOR_CLONES void monocroRow(uint8_t* __restrict p, int32_t pixels, uint32_t tintBlue, uint32_t tintGreen,
                              uint32_t tintRed, uint32_t before, uint32_t after) {
  for (int32_t i = 0; i < pixels; ++i) {
    const uint32_t sum = uint32_t(p[3 * i] ^ before) + uint32_t(p[3 * i + 1] ^ before) + uint32_t(p[3 * i + 2] ^ before);
    const uint32_t grey = uint32_t(uint16_t(sum)) / 3u;  // 16-bit: a multiply-high per lane
    p[3 * i] = uint8_t(mul255(grey, tintBlue) ^ after);
    p[3 * i + 1] = uint8_t(mul255(grey, tintGreen) ^ after);
    p[3 * i + 2] = uint8_t(mul255(grey, tintRed) ^ after);
  }
}

// The part of [left, right) x [top, bottom) inside both the inclusive `r`
// and the surface; false when nothing is left.
bool clipArea(int64_t& left, int64_t& top, int64_t& right, int64_t& bottom, const ClipRect& r, const Surface& s) {
  left = std::max<int64_t>({left, r.left, 0});
  top = std::max<int64_t>({top, r.top, 0});
  right = std::min<int64_t>({right, int64_t(r.right) + 1, s.bitmap.width});
  bottom = std::min<int64_t>({bottom, int64_t(r.bottom) + 1, s.bitmap.height});
  return left < right && top < bottom;
}

// ---- bars

// The filled length of a bar; 0 when nothing is drawn.
int64_t barLength(const Bar& b) {
  if (b.x == -1 || b.maximum == 0 || b.height <= 0) return 0;
  return std::max<int64_t>(0, int64_t(b.width) * b.value / b.maximum);
}

void fillArea(Surface& s, int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t rgb) {
  const uint8_t bgr[3] = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)};
  for (int64_t y = top; y < bottom; ++y) {
    uint8_t* p = s.bitmap.rowFromTop(int32_t(y)) + size_t(left) * 3;
    for (int64_t x = left; x < right; ++x, p += 3) p[0] = bgr[0], p[1] = bgr[1], p[2] = bgr[2];
  }
}

// ---- numbers

bool numberDrawable(const NumberOverlay& n) {
  return n.x != -1 && n.w >= 1 && n.h >= 1 && n.w <= kMaxNumberGlyph && n.h <= kMaxNumberGlyph;
}

// Draws the number's text "%3d" white on black into `cov` at three times the
// size: each character in its own cell of 3w x 3h, as a fixed-pitch face
// sets half-width digits. Only the three cells of the field are kept.
void renderNumber(const NumberOverlay& n, std::vector<uint8_t>& cov, int32_t bigW, int32_t bigH) {
  cov.assign(size_t(bigW) * size_t(bigH), 0);
  char text[16];
  std::snprintf(text, sizeof text, "%3d", n.value);
  const int32_t cell = n.w * kNumberScale;
  // A character cell of width 3w holds a half-width character: the face is
  // asked for full-width characters twice as wide.
  const plat::GlyphStyle style{kNumberFace, 2 * cell, n.h * kNumberScale, false, false};
  plat::Glyph g;
  for (int32_t k = 0; k < kNumberCharacters && text[k] != '\0'; ++k) {
    if (text[k] == ' ') continue;
    plat::renderGlyph(style, std::string_view(&text[k], 1), g);
    for (int32_t gy = 0; gy < g.height; ++gy) {
      const int32_t by = g.top + gy;
      if (by < 0 || by >= bigH) continue;
      for (int32_t gx = 0; gx < g.width; ++gx) {
        const int32_t bx = k * cell + g.left + gx;
        if (bx < 0 || bx >= bigW) continue;
        uint8_t& c = cov[size_t(by) * size_t(bigW) + size_t(bx)];
        c = std::max(c, g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)]);
      }
    }
  }
}

// Coverage of output pixel (x, y): the 3 x 3 block under it weighted
// 1 2 1 / 2 4 2 / 1 2 1, divided by 16.
uint32_t filteredCoverage(const std::vector<uint8_t>& cov, int32_t bigW, int32_t x, int32_t y) {
  static const uint32_t kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  uint32_t sum = 0;
  for (int32_t j = 0; j < 3; ++j) {
    const uint8_t* row = cov.data() + size_t(y * kNumberScale + j) * size_t(bigW) + size_t(x * kNumberScale);
    for (int32_t i = 0; i < 3; ++i) sum += kWeights[j][i] * row[i];
  }
  return sum / 16;
}

void drawNumber(const NumberOverlay& n, std::vector<uint8_t>& cov, Surface& scene, const ClipRect& r) {
  const int32_t areaW = kNumberCharacters * n.w;
  int64_t left = n.x, top = n.y, right = int64_t(n.x) + areaW, bottom = int64_t(n.y) + n.h;
  if (!clipArea(left, top, right, bottom, r, scene)) return;
  const int32_t bigW = areaW * kNumberScale, bigH = n.h * kNumberScale;
  renderNumber(n, cov, bigW, bigH);
  const uint32_t colour[3] = {n.colour & 0xFF, (n.colour >> 8) & 0xFF, (n.colour >> 16) & 0xFF};
  for (int64_t y = top; y < bottom; ++y) {
    uint8_t* p = scene.bitmap.rowFromTop(int32_t(y)) + size_t(left) * 3;
    for (int64_t x = left; x < right; ++x, p += 3) {
      const uint32_t v = filteredCoverage(cov, bigW, int32_t(x - n.x), int32_t(y - n.y));
      if (v == 0) continue;
      for (int32_t c = 0; c < 3; ++c)
        p[c] = uint8_t(std::min<uint32_t>(255, mulTable[p[c]][255 - v] + mulTable[colour[c]][v]));
    }
  }
}

// ---- dirty areas

int32_t clampToInt(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// (x, y, x + w, y + h) marked for the next refresh; nothing for an empty area.
void addAreaDirty(Engine& e, int32_t x, int32_t y, int64_t w, int64_t h) {
  if (w <= 0 || h <= 0) return;
  addDirtyRect(e.screen, x, y, clampToInt(x + w), clampToInt(y + h));
}

// A bar's rectangle, grown to its filled length when the value passes the maximum.
void addBarDirty(Engine& e, const Bar& b) {
  if (b.x != -1) addAreaDirty(e, b.x, b.y, std::max<int64_t>(b.width, barLength(b)), b.height);
}

void addNumberDirty(Engine& e, const NumberOverlay& n) {
  if (n.x != -1) addAreaDirty(e, n.x, n.y, int64_t(kNumberCharacters) * n.w, n.h);
}

void dirtyWholeScreen(Engine& e) { addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1); }

// ---- commands

// A bar or number slot; the tables have 100, so any other number is refused.
int32_t readOverlaySlot(Engine& e, const char* command) {
  const int32_t n = readNumber(e);
  if (n >= 0 && n < kOverlaySlots) return n;
  reportErrorf(e, "エラー", "%sの番号%dは使えません。（0～99）", command, n);
}

int32_t readNextNumber(Engine& e) {
  expectComma(e);
  return readNumber(e);
}

uint32_t readNextColour(Engine& e) {
  expectComma(e);
  return uint32_t(readColorArgument(e)) & 0xFFFFFF;
}

// True when the word is "off" in any case.
bool isOff(std::string_view word) {
  return word.size() == 3 && std::tolower(uint8_t(word[0])) == 'o' && std::tolower(uint8_t(word[1])) == 'f' &&
         std::tolower(uint8_t(word[2])) == 'f';
}

[[noreturn]] void monocroSyntax(Engine& e) {
  reportError(e, "構文エラー", "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。");
}

// monocro off | #rrggbb (bare, or a string value holding either).
void cmdMonocro(Engine& e) {
  SceneState& sc = e.scene;
  const char c = skipSpaces(e);
  std::string word;
  if (c == '#') {
    sc.monocroColour = uint32_t(readColorArgument(e)) & 0xFFFFFF;
    sc.monocroOn = 1;
  } else if (isStringStart(c)) {
    readString(e, word);
    if (isOff(word)) {
      sc.monocroOn = 0;
    } else if (!word.empty() && word[0] == '#') {
      sc.monocroColour = uint32_t(readColor(e, word.c_str() + 1)) & 0xFFFFFF;
      sc.monocroOn = 1;
    } else {
      monocroSyntax(e);
    }
  } else {
    const char* text = e.script.bytes();
    while (std::isalpha(uint8_t(text[e.loop.scriptPos]))) word += text[e.loop.scriptPos++];
    if (!isOff(word) || std::isalnum(uint8_t(text[e.loop.scriptPos])) || text[e.loop.scriptPos] == '_')
      monocroSyntax(e);
    skipSpaces(e);
    sc.monocroOn = 0;
  }
  dirtyWholeScreen(e);
}

void cmdNega(Engine& e) {
  e.scene.negaMode = readNumber(e);
  dirtyWholeScreen(e);
}

// bar n, value, x, y, width, height, maximum, #rrggbb
void cmdBar(Engine& e) {
  const int32_t n = readOverlaySlot(e, "bar");
  Bar b;
  b.value = readNextNumber(e);
  b.x = readNextNumber(e);
  b.y = readNextNumber(e);
  b.width = readNextNumber(e);
  b.height = readNextNumber(e);
  b.maximum = readNextNumber(e);
  b.colour = readNextColour(e);
  Bar& slot = e.scene.overlays.bars[n];
  addBarDirty(e, slot);
  slot = b;
  addBarDirty(e, slot);
}

void cmdBarclear(Engine& e) {
  for (Bar& b : e.scene.overlays.bars) {
    addBarDirty(e, b);
    b.x = -1;
  }
}

// prnum n, value, x, y, w, h, #rrggbb
void cmdPrnum(Engine& e) {
  const int32_t n = readOverlaySlot(e, "prnum");
  NumberOverlay v;
  v.value = readNextNumber(e);
  v.x = readNextNumber(e);
  v.y = readNextNumber(e);
  v.w = readNextNumber(e);
  v.h = readNextNumber(e);
  v.colour = readNextColour(e);
  NumberOverlay& slot = e.scene.overlays.numbers[n];
  addNumberDirty(e, slot);
  slot = v;
  addNumberDirty(e, slot);
}

void cmdPrnumclear(Engine& e) {
  for (NumberOverlay& n : e.scene.overlays.numbers) {
    addNumberDirty(e, n);
    n.x = -1;
  }
}

// ---- sp_rgb_gradation

struct Gradient {
  int32_t from[3] = {}, to[3] = {};  // blue, green, red at the first and the last key row
  int32_t key[3] = {};               // blue, green, red of the pixels to recolour
  int32_t maskValue = 0;
};

bool isKey(const uint8_t* p, const Gradient& g) { return p[0] == g.key[0] && p[1] == g.key[1] && p[2] == g.key[2]; }

bool rowHasKey(const Bitmap& b, int32_t y, int32_t width, const Gradient& g) {
  const uint8_t* row = b.rowFromTop(y);
  for (int32_t x = 0; x < width; ++x)
    if (isKey(row + size_t(x) * 3, g)) return true;
  return false;
}

// Recolours the key pixels of the first cell's colour area from the first to
// the last row holding one. A key on a single row takes the first colour.
// The mask half of an alpha picture gets maskValue beside every such pixel.
void applyGradient(Surface& s, const Gradient& g) {
  if (!isSurface24(s)) return;
  Bitmap& b = s.bitmap;
  const int32_t width = std::min(visibleCellWidth(s), b.width);
  int32_t first = 0, last = b.height - 1;
  while (first < b.height && !rowHasKey(b, first, width, g)) ++first;
  if (first == b.height) return;
  while (!rowHasKey(b, last, width, g)) --last;
  const int64_t span = last - first;
  const int32_t maskOffset = s.transMode == kTransAlpha ? cellWidth(s) / 2 : -1;
  const uint8_t mask = uint8_t(std::clamp(g.maskValue, 0, 255));
  for (int64_t k = 0; k <= span; ++k) {
    uint8_t colour[3];
    for (int32_t c = 0; c < 3; ++c) {
      const int64_t v = span == 0 ? g.from[c] : ((span - k) * g.from[c] + k * g.to[c]) / span;
      colour[c] = uint8_t(std::clamp<int64_t>(v, 0, 255));
    }
    uint8_t* row = b.rowFromTop(int32_t(first + k));
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = row + size_t(x) * 3;
      if (!isKey(p, g)) continue;
      p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
      if (maskOffset > 0 && x + maskOffset < b.width) std::fill_n(p + size_t(maskOffset) * 3, 3, mask);
    }
  }
}

// sp_rgb_gradation n, r1, g1, b1, r2, g2, b2, keyR, keyG, keyB, maskValue
// (n = -1: the text window's picture).
void cmdSpRgbGradation(Engine& e) {
  const int32_t n = readSpriteNumber(e, true);
  Gradient g;
  for (int32_t* field : {&g.from[2], &g.from[1], &g.from[0], &g.to[2], &g.to[1], &g.to[0], &g.key[2], &g.key[1],
                         &g.key[0], &g.maskValue})
    *field = readNextNumber(e);
  if (n == -1) {
    WindowLayer& w = e.scene.window;
    applyGradient(w.windowSurface, g);
    addDirtyRect(e.screen, w.left, w.top, w.right, w.bottom);
    return;
  }
  applyGradient(e.scene.sprites[size_t(n)].surface, g);
  addSpriteDirty(e, n);
}

const CommandDef kDefs[] = {
    {"monocro", cmdMonocro},     {"nega", cmdNega},
    {"bar", cmdBar},             {"barclear", cmdBarclear},
    {"prnum", cmdPrnum},         {"prnumclear", cmdPrnumclear},
    {"sp_rgb_gradation", cmdSpRgbGradation},
};

std::string hexColour(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFF);
  return text;
}

}  // namespace

void applyColourFilters(Surface& scene, const ClipRect& r, int32_t negaMode, bool monocro, uint32_t tint) {
  const bool before = negaMode == kNegaBeforeMonocro, after = negaMode == kNegaAfterMonocro;
  if (!before && !after && !monocro) return;
  int64_t left = r.left, top = r.top, right = int64_t(r.right) + 1, bottom = int64_t(r.bottom) + 1;
  if (!isSurface24(scene) || !clipArea(left, top, right, bottom, r, scene)) return;
  const int32_t pixels = int32_t(right - left);
  for (int64_t y = top; y < bottom; ++y) {
    uint8_t* p = scene.bitmap.rowFromTop(int32_t(y)) + size_t(left) * 3;
    if (!monocro) {
      invertRow(p, pixels * 3);  // inverted once, before or after makes no difference
      continue;
    }
    monocroRow(p, pixels, tint & 0xFF, (tint >> 8) & 0xFF, (tint >> 16) & 0xFF, before ? 0xFF : 0,
               after ? 0xFF : 0);
  }
}

void drawBars(const SceneOverlays& o, Surface& scene, const ClipRect& r) {
  if (!isSurface24(scene)) return;
  for (const Bar& b : o.bars) {
    const int64_t length = barLength(b);
    if (length == 0) continue;
    int64_t left = b.x, top = b.y, right = b.x + length, bottom = int64_t(b.y) + b.height;
    if (clipArea(left, top, right, bottom, r, scene)) fillArea(scene, left, top, right, bottom, b.colour);
  }
}

void drawNumbers(SceneOverlays& o, Surface& scene, const ClipRect& r) {
  if (!isSurface24(scene)) return;
  for (const NumberOverlay& n : o.numbers)
    if (numberDrawable(n)) drawNumber(n, o.numberScratch, scene, r);
}

void appendOverlayJson(const Engine& e, std::string& json) {
  const SceneState& sc = e.scene;
  json += ",\n    \"filters\": {\"nega\": " + std::to_string(sc.negaMode) + ", \"monocro\": " +
          std::to_string(sc.monocroOn) + ", \"monocroColour\": \"" + hexColour(sc.monocroColour) + "\"}";
  json += ",\n    \"bars\": [";
  bool first = true;
  for (int32_t n = 0; n < kOverlaySlots; ++n) {
    const Bar& b = sc.overlays.bars[n];
    if (b.x == -1) continue;
    json += std::string(first ? "" : ", ") + "{\"number\": " + std::to_string(n) + ", \"value\": " +
            std::to_string(b.value) + ", \"x\": " + std::to_string(b.x) + ", \"y\": " + std::to_string(b.y) +
            ", \"width\": " + std::to_string(b.width) + ", \"height\": " + std::to_string(b.height) +
            ", \"maximum\": " + std::to_string(b.maximum) + ", \"colour\": \"" + hexColour(b.colour) + "\"}";
    first = false;
  }
  json += "],\n    \"numbers\": [";
  first = true;
  for (int32_t n = 0; n < kOverlaySlots; ++n) {
    const NumberOverlay& v = sc.overlays.numbers[n];
    if (v.x == -1) continue;
    json += std::string(first ? "" : ", ") + "{\"number\": " + std::to_string(n) + ", \"value\": " +
            std::to_string(v.value) + ", \"x\": " + std::to_string(v.x) + ", \"y\": " + std::to_string(v.y) +
            ", \"w\": " + std::to_string(v.w) + ", \"h\": " + std::to_string(v.h) + ", \"colour\": \"" +
            hexColour(v.colour) + "\"}";
    first = false;
  }
  json += "]";
}

const CommandGroup kFilterCommands = makeCommandGroup(kDefs);
