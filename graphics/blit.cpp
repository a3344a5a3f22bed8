// Blending arithmetic and the sprite blits. The 24-bit sprite paths run as
// whole-row byte loops (so g++ -O3 vectorises them); everything else goes
// through the per-pixel rule in drawPixel.
#include "graphics/blit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

// The row kernels are built for the baseline instruction set and for wider
// vector units, chosen once at load time by the CPU that runs them.
#include "graphics/vector_clones.h"

static constexpr MulTable buildMulTable() {
  MulTable t{};
  for (int32_t a = 0; a < 256; ++a)
    for (int32_t b = 0; b < 256; ++b) t[size_t(a)][size_t(b)] = uint8_t(a * b / 255);
  return t;
}
constinit const MulTable mulTable = buildMulTable();

namespace {

// -1 = draw opaquely, 0..254 = blend. 255 is exactly the opaque rule
// (T[s][255] = s), and values out of range, which some callers store
// unchecked, must never index past the table.
int32_t effectiveOpacity(int32_t alpha) { return alpha < 0 || alpha >= 255 ? -1 : alpha; }

// How one source pixel is put on the destination.
struct PixelRule {
  int32_t mode = kTransCopy;  // kTransAlpha, kTransCopy, or kTransLeftUp for every keyed mode
  int32_t opacity = -1;       // effectiveOpacity
  bool premultiplied = false;
  bool eightBit = false;
  const uint8_t* palette = nullptr;
  bool hasKey = false;        // false: no pixel matches the key
  uint8_t keyBgr[3] = {};     // 24-bit key
  int32_t keyIndex = -1;      // 8-bit key
};

// Builds the rule for `s` (already known to be a 24-bit or 8-bit image).
PixelRule makeRule(const Surface& s) {
  PixelRule r;
  const Bitmap& b = s.bitmap;
  r.eightBit = b.bitCount == 8;
  r.palette = b.palette.data();
  r.opacity = effectiveOpacity(s.alpha);
  r.premultiplied = s.premultiplied != 0;
  const int32_t mode = s.transMode;
  if (mode == kTransAlpha) {
    r.mode = kTransAlpha;
  } else if (mode == kTransLeftUp || mode == kTransRightUp || mode == kTransKeyColour) {
    r.mode = kTransLeftUp;
    const uint8_t* top = b.rowFromTop(0);
    const int32_t column = mode == kTransRightUp ? b.width - 1 : 0;
    if (r.eightBit) {
      r.hasKey = true;
      r.keyIndex = mode == kTransKeyColour ? s.keyIndex : top[column];
    } else if (mode == kTransKeyColour) {
      // A key component outside 0..255 can never equal a pixel byte.
      r.hasKey = s.keyBlue >= 0 && s.keyBlue < 256 && s.keyGreen >= 0 && s.keyGreen < 256 && s.keyRed >= 0 &&
                 s.keyRed < 256;
      r.keyBgr[0] = uint8_t(s.keyBlue), r.keyBgr[1] = uint8_t(s.keyGreen), r.keyBgr[2] = uint8_t(s.keyRed);
    } else {
      r.hasKey = true;
      std::memcpy(r.keyBgr, top + size_t(column) * 3, 3);
    }
  } else {
    r.mode = kTransCopy;
  }
  return r;
}

// Puts source column `col` of `row` (a source row) onto the three bytes at
// `d`; `maskCol` is the column of its mask in alpha mode.
inline void drawPixel(const PixelRule& r, uint8_t* d, const uint8_t* row, int32_t col, int32_t maskCol) {
  const uint8_t* s;
  if (r.eightBit) {
    const int32_t index = row[col];
    if (r.mode == kTransLeftUp && r.hasKey && index == r.keyIndex) return;
    s = r.palette + size_t(index) * 4;
  } else {
    s = row + size_t(col) * 3;
    if (r.mode == kTransLeftUp && r.hasKey && s[0] == r.keyBgr[0] && s[1] == r.keyBgr[1] && s[2] == r.keyBgr[2])
      return;
  }
  const int32_t a = r.opacity;
  if (r.mode == kTransAlpha) {
    const uint32_t m = row[size_t(maskCol) * 3];
    for (int32_t i = 0; i < 3; ++i) {
      uint32_t v;
      if (r.premultiplied && a < 0)
        v = std::min<uint32_t>(255, mulTable[d[i]][m] + s[i]);
      else if (r.premultiplied)
        v = std::min<uint32_t>(255, mulTable[d[i]][255 - mulTable[255 - m][size_t(a)]] + mulTable[s[i]][size_t(a)]);
      else if (a < 0)
        v = mulTable[s[i]][255 - m] + mulTable[d[i]][m];
      else {
        const uint32_t o = mulTable[255 - m][size_t(a)];
        v = mulTable[s[i]][o] + mulTable[d[i]][255 - o];
      }
      d[i] = uint8_t(v);
    }
  } else if (a < 0) {
    d[0] = s[0], d[1] = s[1], d[2] = s[2];
  } else {
    for (int32_t i = 0; i < 3; ++i) d[i] = uint8_t(mulTable[s[i]][size_t(a)] + mulTable[d[i]][size_t(255 - a)]);
  }
}

// ---- 24-bit row kernels. `n` is the row length in bytes (3 per pixel).
// Bounds live in locals and pointers are restrict so the loops vectorise.

VECTOR_CLONES void blendRow(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n, uint32_t a) {
  const uint32_t ia = 255 - a;
  for (int32_t j = 0; j < n; ++j) d[j] = uint8_t(mul255(s[j], a) + mul255(d[j], ia));
}

// The per-byte phase masks of a row of BGR pixels: phase[k][j] is 0xFF when
// j % 3 == k. They let byte loops reach the other bytes of the same pixel
// (its mask byte, or its key comparison) at fixed offsets j - 1, j - 2, ...
struct PhaseMasks {
  std::vector<uint8_t> storage;
  const uint8_t* phase[3] = {};
  void build(int32_t n) {
    storage.assign(size_t(n) * 3, 0);
    for (int32_t k = 0; k < 3; ++k) {
      uint8_t* p = storage.data() + size_t(n) * size_t(k);
      for (int32_t j = k; j < n; j += 3) p[j] = 0xFF;
      phase[k] = p;
    }
  }
};

// The mask byte of the pixel byte j belongs to: m[j - j % 3]. `m` points at
// the mask of the row's first pixel; the two bytes before it are readable
// because the colour half of the cell lies before the mask half.
inline uint32_t maskAt(const uint8_t* __restrict m, const uint8_t* __restrict p0, const uint8_t* __restrict p1,
                       const uint8_t* __restrict p2, int32_t j) {
  return uint32_t((m[j] & p0[j]) | (m[j - 1] & p1[j]) | (m[j - 2] & p2[j]));
}

VECTOR_CLONES void alphaRow(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict m, int32_t n,
              const PhaseMasks& ph) {
  const uint8_t* __restrict p0 = ph.phase[0];
  const uint8_t* __restrict p1 = ph.phase[1];
  const uint8_t* __restrict p2 = ph.phase[2];
  for (int32_t j = 0; j < n; ++j) {
    const uint32_t mask = maskAt(m, p0, p1, p2, j);
    d[j] = uint8_t(mul255(s[j], 255 - mask) + mul255(d[j], mask));
  }
}

VECTOR_CLONES void alphaOpacityRow(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict m, int32_t n,
                     const PhaseMasks& ph, uint32_t a) {
  const uint8_t* __restrict p0 = ph.phase[0];
  const uint8_t* __restrict p1 = ph.phase[1];
  const uint8_t* __restrict p2 = ph.phase[2];
  for (int32_t j = 0; j < n; ++j) {
    const uint32_t o = mul255(255 - maskAt(m, p0, p1, p2, j), a);
    d[j] = uint8_t(mul255(s[j], o) + mul255(d[j], 255 - o));
  }
}

// Premultiplied colour (the colour already carries its coverage 255 - m):
// t' = min(255, T[t][m] + s). An opacity a scales the colour and the coverage
// together, t' = min(255, T[t][255 - T[255 - m][a]] + T[s][a]), so opacity 0
// leaves the destination as it was (a fading name plate leaves no silhouette).
// With a = 255 the two forms agree, so one loop serves both.
VECTOR_CLONES void premultipliedRow(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict m, int32_t n,
                      const PhaseMasks& ph, int32_t a) {
  const uint8_t* __restrict p0 = ph.phase[0];
  const uint8_t* __restrict p1 = ph.phase[1];
  const uint8_t* __restrict p2 = ph.phase[2];
  const uint32_t scale = a < 0 ? 255 : uint32_t(a);
  for (int32_t j = 0; j < n; ++j) {
    const uint32_t keep = 255 - mul255(255 - maskAt(m, p0, p1, p2, j), scale);
    const uint32_t v = mul255(d[j], keep) + mul255(s[j], scale);
    d[j] = uint8_t(v > 255 ? 255 : v);
  }
}

// Colour key. First every byte is compared with the key byte of its phase;
// then a byte is drawn when any byte of its pixel differed, found by looking
// at the neighbours inside the same pixel (offsets -2..+2, phase-masked).
struct KeyScratch {
  std::vector<uint8_t> storage;
  uint8_t* keyPattern = nullptr;  // the key repeated along the row
  uint8_t* diff = nullptr;        // 2 zero bytes on each side of the row
  uint8_t* nextOne = nullptr;     // phases 0 and 1: byte j + 1 is in the same pixel
  uint8_t* prevOne = nullptr;     // phases 1 and 2: byte j - 1 is in the same pixel
  void build(int32_t n, const uint8_t key[3], const PhaseMasks& ph) {
    storage.assign(size_t(n) * 4 + 4, 0);
    keyPattern = storage.data();
    diff = keyPattern + n + 2;
    nextOne = diff + n + 2;
    prevOne = nextOne + n;
    for (int32_t j = 0; j < n; ++j) {
      keyPattern[j] = key[j % 3];
      nextOne[j] = uint8_t(ph.phase[0][j] | ph.phase[1][j]);
      prevOne[j] = uint8_t(ph.phase[1][j] | ph.phase[2][j]);
    }
  }
};

VECTOR_CLONES void keyDiffRow(uint8_t* __restrict diff, const uint8_t* __restrict s, const uint8_t* __restrict key, int32_t n) {
  for (int32_t j = 0; j < n; ++j) diff[j] = uint8_t(s[j] ^ key[j]);
}

inline uint8_t pixelDiffers(const uint8_t* __restrict df, const uint8_t* __restrict next1,
                            const uint8_t* __restrict p0, const uint8_t* __restrict prev1,
                            const uint8_t* __restrict p2, int32_t j) {
  return uint8_t(df[j] | (df[j + 1] & next1[j]) | (df[j + 2] & p0[j]) | (df[j - 1] & prev1[j]) |
                 (df[j - 2] & p2[j]));
}

VECTOR_CLONES void keyCopyRow(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n, const KeyScratch& k,
                const PhaseMasks& ph) {
  keyDiffRow(k.diff, s, k.keyPattern, n);
  const uint8_t* __restrict df = k.diff;
  const uint8_t* __restrict next1 = k.nextOne;
  const uint8_t* __restrict prev1 = k.prevOne;
  const uint8_t* __restrict p0 = ph.phase[0];
  const uint8_t* __restrict p2 = ph.phase[2];
  for (int32_t j = 0; j < n; ++j) {
    const uint8_t drawn = uint8_t(0 - (pixelDiffers(df, next1, p0, prev1, p2, j) != 0));
    d[j] = uint8_t((s[j] & drawn) | (d[j] & ~drawn));
  }
}

VECTOR_CLONES void keyBlendRow(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n, const KeyScratch& k,
                 const PhaseMasks& ph, uint32_t a) {
  keyDiffRow(k.diff, s, k.keyPattern, n);
  const uint8_t* __restrict df = k.diff;
  const uint8_t* __restrict next1 = k.nextOne;
  const uint8_t* __restrict prev1 = k.prevOne;
  const uint8_t* __restrict p0 = ph.phase[0];
  const uint8_t* __restrict p2 = ph.phase[2];
  const uint32_t ia = 255 - a;
  for (int32_t j = 0; j < n; ++j) {
    const uint8_t drawn = uint8_t(0 - (pixelDiffers(df, next1, p0, prev1, p2, j) != 0));
    const uint8_t blended = uint8_t(mul255(s[j], a) + mul255(d[j], ia));
    d[j] = uint8_t((blended & drawn) | (d[j] & ~drawn));
  }
}

// The part of a cell that lands inside the clip: source column/row (from the
// top) and destination position of its first pixel, and its size.
struct SpriteSpan {
  int32_t srcX = 0, srcY = 0, destX = 0, destY = 0, w = 0, h = 0;
};

bool clipSprite(const Surface& source, const Surface& dest, const ClipRect* clip, int32_t x, int32_t y,
                SpriteSpan& out) {
  // The clip is also limited to the destination's own size, so a clip meant
  // for the screen can never write past a smaller bitmap.
  ClipRect c = clip ? *clip : ClipRect{0, 0, dest.bitmap.width - 1, dest.bitmap.height - 1};
  const int64_t left = std::max(c.left, 0), top = std::max(c.top, 0);
  const int64_t right = std::min(c.right, dest.bitmap.width - 1);
  const int64_t bottom = std::min(c.bottom, dest.bitmap.height - 1);
  int64_t w = visibleCellWidth(source), h = source.bitmap.height;
  int64_t sx = int64_t(source.cell) * cellWidth(source), sy = 0, dx = x, dy = y;
  if (dx < left) sx += left - dx, w -= left - dx, dx = left;
  if (dy < top) sy += top - dy, h -= top - dy, dy = top;
  if (dx + w - 1 > right) w = right - dx + 1;
  if (dy + h - 1 > bottom) h = bottom - dy + 1;
  if (w < 1 || h < 1) return false;
  out = SpriteSpan{int32_t(sx), int32_t(sy), int32_t(dx), int32_t(dy), int32_t(w), int32_t(h)};
  return true;
}

// Clamps `cell` into 0..cellCount-1 (a count below 1 counts as 1).
int32_t clampedCell(const Surface& s) {
  const int32_t count = std::max(s.cellCount, 1);
  return std::clamp(s.cell, 0, count - 1);
}

void blitSprite24(const Surface& source, Surface& dest, const SpriteSpan& span, const PixelRule& rule) {
  const int32_t n = span.w * 3;
  const int32_t maskOffset = visibleCellWidth(source) * 3;
  const int32_t a = rule.opacity;
  PhaseMasks ph;
  KeyScratch key;
  if (rule.mode != kTransCopy) ph.build(n);
  if (rule.mode == kTransLeftUp) key.build(n, rule.keyBgr, ph);
  const bool keyed = rule.mode == kTransLeftUp && rule.hasKey;
  for (int32_t r = 0; r < span.h; ++r) {
    const uint8_t* s = source.bitmap.rowFromTop(span.srcY + r) + size_t(span.srcX) * 3;
    uint8_t* d = dest.bitmap.rowFromTop(span.destY + r) + size_t(span.destX) * 3;
    if (rule.mode == kTransAlpha) {
      const uint8_t* m = s + maskOffset;
      if (rule.premultiplied)
        premultipliedRow(d, s, m, n, ph, a);
      else if (a < 0)
        alphaRow(d, s, m, n, ph);
      else
        alphaOpacityRow(d, s, m, n, ph, uint32_t(a));
    } else if (keyed) {
      if (a < 0)
        keyCopyRow(d, s, n, key, ph);
      else
        keyBlendRow(d, s, n, key, ph, uint32_t(a));
    } else if (a < 0) {
      std::memcpy(d, s, size_t(n));
    } else {
      blendRow(d, s, n, uint32_t(a));
    }
  }
}

void blitSprite8(const Surface& source, Surface& dest, const SpriteSpan& span, const PixelRule& rule) {
  for (int32_t r = 0; r < span.h; ++r) {
    const uint8_t* row = source.bitmap.rowFromTop(span.srcY + r);
    uint8_t* d = dest.bitmap.rowFromTop(span.destY + r) + size_t(span.destX) * 3;
    for (int32_t i = 0; i < span.w; ++i) drawPixel(rule, d + size_t(i) * 3, row, span.srcX + i, 0);
  }
}

int32_t toFixed(double v) {
  v *= 65536.0;
  if (!(v > -2147483648.0)) return INT32_MIN;  // also catches NaN
  if (v >= 2147483647.0) return INT32_MAX;
  return int32_t(v);
}

// The destination box of a rotated or matrix blit and its inverse mapping:
// the source position (16.16, relative to the cell's top-left) of the box's
// first pixel and its steps along x and y.
struct InverseWalk {
  int64_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int64_t dudx = 0, dvdx = 0, dudy = 0, dvdy = 0;
};

// Walks the box and draws every destination pixel whose source position
// falls inside the W x H cell.
void walkInverse(const Surface& source, Surface& dest, const InverseWalk& walk, int32_t cellW,
                 const PixelRule& rule, int64_t cx, int64_t cy) {
  const int32_t h = source.bitmap.height;
  const int64_t uLimit = int64_t(cellW) << 16, vLimit = int64_t(h) << 16;
  const int32_t cellStart = clampedCell(source) * cellWidth(source);
  int64_t uRow = (int64_t(cellW / 2) << 16) + (walk.left - cx) * walk.dudx + (walk.top - cy) * walk.dudy;
  int64_t vRow = (int64_t(h / 2) << 16) + (walk.left - cx) * walk.dvdx + (walk.top - cy) * walk.dvdy;
  for (int64_t y = walk.top; y < walk.bottom; ++y, uRow += walk.dudy, vRow += walk.dvdy) {
    uint8_t* d = dest.bitmap.rowFromTop(int32_t(y)) + size_t(walk.left) * 3;
    int64_t u = uRow, v = vRow;
    for (int64_t x = walk.left; x < walk.right; ++x, u += walk.dudx, v += walk.dvdx, d += 3) {
      if (u < 0 || u >= uLimit || v < 0 || v >= vLimit) continue;
      const int32_t col = cellStart + int32_t(u >> 16);
      drawPixel(rule, d, source.bitmap.rowFromTop(int32_t(v >> 16)), col, col + cellW);
    }
  }
}

// Limits a box to the destination: left/top at least 0, right (exclusive) at
// most the destination's visible width, bottom at most its height.
void clipBox(InverseWalk& walk, const Surface& dest) {
  walk.left = std::max<int64_t>(walk.left, 0);
  walk.top = std::max<int64_t>(walk.top, 0);
  walk.right = std::min<int64_t>(walk.right, std::min(visibleCellWidth(dest), dest.bitmap.width));
  walk.bottom = std::min<int64_t>(walk.bottom, dest.bitmap.height);
}

}  // namespace

void blitSprite(Surface& source, Surface& dest, const ClipRect* clip, int32_t x, int32_t y) {
  if (!isSurface24(dest)) return;
  const bool is24 = isSurface24(source);
  if (!is24 && !isSurface8(source)) return;
  source.cell = clampedCell(source);
  if (!is24 && source.transMode == kTransAlpha) return;
  SpriteSpan span;
  if (!clipSprite(source, dest, clip, x, y, span)) return;
  const PixelRule rule = makeRule(source);
  // Opacity 0 leaves the destination as it was, under every rule.
  if (rule.opacity == 0) return;
  if (is24)
    blitSprite24(source, dest, span, rule);
  else
    blitSprite8(source, dest, span, rule);
}

void blitRotated(Surface& source, Surface& dest, int32_t cx, int32_t cy, int32_t scaleX, int32_t scaleY,
                 int32_t angle) {
  if (!isSurface24(dest)) return;
  const bool is24 = isSurface24(source);
  if (!is24 && !isSurface8(source)) return;
  if (source.transMode < kTransLeftUp || source.transMode > kTransRightUp) return;
  if (!is24 && source.transMode == kTransAlpha) return;
  // A zero scale has no size; it would also divide by zero below.
  if (scaleX == 0 || scaleY == 0) return;
  const int32_t w = visibleCellWidth(source), h = source.bitmap.height;
  if (w < 1) return;
  const double theta = -double(angle % 360) * 0.017453292519943278;
  const double fx = scaleX == 100 ? 1.0 : 100.0 / scaleX;
  const double fy = scaleY == 100 ? 1.0 : 100.0 / scaleY;
  InverseWalk walk;
  walk.dudx = toFixed(std::cos(theta) * fx);
  walk.dvdx = toFixed(-std::sin(theta) * fy);
  walk.dudy = toFixed(std::sin(theta) * fx);
  walk.dvdy = toFixed(std::cos(theta) * fy);
  const double ex = scaleX * w * 0.01, ey = scaleY * h * 0.01;
  const int64_t radius = int64_t(0.5 * std::sqrt(ex * ex + ey * ey));
  walk.left = int64_t(cx) - radius, walk.right = int64_t(cx) + radius;
  walk.top = int64_t(cy) - radius, walk.bottom = int64_t(cy) + radius;
  clipBox(walk, dest);
  walkInverse(source, dest, walk, w, makeRule(source), cx, cy);
}

void blitAffine(Surface& source, Surface& dest, int32_t cx, int32_t cy, int32_t a, int32_t b, int32_t c,
                int32_t d) {
  source.transMode = kTransAlpha;
  if (!isSurface24(dest) || !isSurface24(source)) return;
  const int64_t det = int64_t(a) * d - int64_t(b) * c;
  if (std::fabs(double(det)) * 1e-6 < 0.001) return;
  const int64_t w = visibleCellWidth(source), h = source.bitmap.height;
  if (w < 1) return;
  const int64_t hx = std::llabs(a * w / 2000) + std::llabs(b * h / 2000) + 2;
  const int64_t hy = std::llabs(c * w / 2000) + std::llabs(d * h / 2000) + 2;
  InverseWalk walk;
  walk.left = cx - hx, walk.right = cx + hx;
  walk.top = cy - hy, walk.bottom = cy + hy;
  clipBox(walk, dest);
  const double scale = double(det) / 1000.0;
  walk.dudx = toFixed(d / scale);
  walk.dudy = toFixed(b / scale);
  walk.dvdx = toFixed(c / scale);
  walk.dvdy = toFixed(a / scale);
  walkInverse(source, dest, walk, int32_t(w), makeRule(source), cx, cy);
}

void copyBlock(Surface& dest, int32_t x, int32_t y, int32_t w, int32_t h, const Surface& source, int32_t sx,
               int32_t sy) {
  if (!isSurface24(dest)) return;
  const bool is24 = isSurface24(source);
  if (!is24 && !isSurface8(source)) return;
  int64_t dx = x, dy = y, srcX = sx, srcY = sy, cw = w, ch = h;
  if (dx < 0) srcX -= dx, cw += dx, dx = 0;
  if (dy < 0) srcY -= dy, ch += dy, dy = 0;
  if (srcX < 0) dx -= srcX, cw += srcX, srcX = 0;
  if (srcY < 0) dy -= srcY, ch += srcY, srcY = 0;
  cw = std::min({cw, int64_t(dest.bitmap.width) - dx, int64_t(source.bitmap.width) - srcX});
  ch = std::min({ch, int64_t(dest.bitmap.height) - dy, int64_t(source.bitmap.height) - srcY});
  if (cw < 1 || ch < 1) return;
  // Copying a surface onto itself further down must start at the bottom row
  // so no source row is overwritten before it is read.
  const bool upwards = &dest == &source && dy > srcY;
  for (int64_t i = 0; i < ch; ++i) {
    const int64_t r = upwards ? ch - 1 - i : i;
    uint8_t* d = dest.bitmap.rowFromTop(int32_t(dy + r)) + size_t(dx) * 3;
    const uint8_t* s = source.bitmap.rowFromTop(int32_t(srcY + r));
    if (is24) {
      std::memmove(d, s + size_t(srcX) * 3, size_t(cw) * 3);
    } else {
      for (int64_t k = 0; k < cw; ++k) std::memcpy(d + k * 3, &source.bitmap.palette[size_t(s[srcX + k]) * 4], 3);
    }
  }
}

namespace {
VECTOR_CLONES void crossFadeKernel(uint8_t* __restrict out, const uint8_t* __restrict newer, const uint8_t* __restrict older,
                     size_t n, uint32_t p) {
  const uint32_t q = 255 - p;
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(mul255(p, newer[i]) + mul255(q, older[i]));
}
VECTOR_CLONES void crossFadeInPlace(uint8_t* __restrict io, const uint8_t* __restrict newer, size_t n, uint32_t p) {
  const uint32_t q = 255 - p;
  for (size_t i = 0; i < n; ++i) io[i] = uint8_t(mul255(p, newer[i]) + mul255(q, io[i]));
}
// The alternate-byte step works on 16-bit words: the byte to blend is the
// low or the high half of each word, so no lane is spent on skipped bytes
// and the kept byte is written back unchanged with it.
#if defined(__GNUC__)
typedef uint16_t __attribute__((may_alias, aligned(1))) ByteWord;
constexpr bool kWordFade = std::endian::native == std::endian::little;
#else
typedef uint16_t ByteWord;
constexpr bool kWordFade = false;
#endif

template <uint32_t Shift>
inline uint16_t fadeWord(uint16_t kept, uint16_t newer, uint16_t older, uint32_t p) {
  const uint32_t v = mul255(p, uint8_t(newer >> Shift)) + mul255(255 - p, uint8_t(older >> Shift));
  return uint16_t((kept & ~(0xFFu << Shift)) | (v << Shift));
}

// The shift is a constant in each loop so every lane stays 16 bits wide.
VECTOR_CLONES void crossFadeAlternateKernel(uint8_t* __restrict out, const uint8_t* __restrict newer,
                                            const uint8_t* __restrict older, size_t n, uint32_t p,
                                            uint32_t parity) {
  ByteWord* __restrict o = reinterpret_cast<ByteWord*>(out);
  const ByteWord* __restrict nw = reinterpret_cast<const ByteWord*>(newer);
  const ByteWord* __restrict ow = reinterpret_cast<const ByteWord*>(older);
  const size_t words = n / 2;
  if (parity == 0)
    for (size_t k = 0; k < words; ++k) o[k] = fadeWord<0>(o[k], nw[k], ow[k], p);
  else
    for (size_t k = 0; k < words; ++k) o[k] = fadeWord<8>(o[k], nw[k], ow[k], p);
}

VECTOR_CLONES void crossFadeAlternateInPlace(uint8_t* __restrict io, const uint8_t* __restrict newer, size_t n,
                                             uint32_t p, uint32_t parity) {
  ByteWord* __restrict o = reinterpret_cast<ByteWord*>(io);
  const ByteWord* __restrict nw = reinterpret_cast<const ByteWord*>(newer);
  const size_t words = n / 2;
  if (parity == 0)
    for (size_t k = 0; k < words; ++k) o[k] = fadeWord<0>(o[k], nw[k], o[k], p);
  else
    for (size_t k = 0; k < words; ++k) o[k] = fadeWord<8>(o[k], nw[k], o[k], p);
}

void crossFadeAlternatePlain(uint8_t* out, const uint8_t* newer, const uint8_t* older, size_t from, size_t n,
                             uint32_t p) {
  for (size_t i = from; i < n; i += 2) out[i] = uint8_t(mul255(p, newer[i]) + mul255(255 - p, older[i]));
}
}  // namespace

void crossFadeBytes(uint8_t* out, const uint8_t* newer, const uint8_t* older, size_t n, int32_t p) {
  const uint32_t level = uint32_t(std::clamp(p, 0, 255));
  if (out == older)
    crossFadeInPlace(out, newer, n, level);
  else
    crossFadeKernel(out, newer, older, n, level);
}

void crossFadeAlternateBytes(uint8_t* out, const uint8_t* newer, const uint8_t* older, size_t n, int32_t p,
                             int32_t parity) {
  const uint32_t level = uint32_t(std::clamp(p, 0, 255));
  const uint32_t phase = uint32_t(parity & 1);
  if (!kWordFade) return crossFadeAlternatePlain(out, newer, older, phase, n, level);
  if (out == older)
    crossFadeAlternateInPlace(out, newer, n, level, phase);
  else
    crossFadeAlternateKernel(out, newer, older, n, level, phase);
  // An odd length leaves one byte past the last whole word.
  if ((n & 1) && phase == 0) crossFadeAlternatePlain(out, newer, older, n - 1, n, level);
}

void addDirtyRect(DirtyRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t screenWidth,
                  int32_t screenHeight) {
  if (isDirtyRectEmpty(r)) {
    r = DirtyRect{left, top, right, bottom};
  } else {
    r.left = std::min(r.left, left);
    r.top = std::min(r.top, top);
    r.right = std::max(r.right, right);
    r.bottom = std::max(r.bottom, bottom);
  }
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, screenWidth - 1);
  r.bottom = std::min(r.bottom, screenHeight - 1);
}
