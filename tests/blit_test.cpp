// Tests of the blending table and the blits: every transparency mode and
// opacity against a reference written straight from the pixel rules, clipping
// at every edge, cells, rotated and matrix blits, copies, fades, dirty rects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/blit.h"
#include "graphics/plugin_draw.h"
#include "graphics/screen.h"
#include "graphics/surface.h"

namespace {

// The blending product by its definition, independent of mulTable.
int T(int a, int b) { return a * b / 255; }

struct Rng {
  uint32_t state;
  uint32_t next() { return state = state * 1664525u + 1013904223u, state >> 8; }
  uint8_t byte() { return uint8_t(next()); }
};

// Pixel address with the bottom-up row order worked out here, not by Bitmap.
uint8_t* pixelAt(Surface& s, int x, int y) {
  const Bitmap& b = s.bitmap;
  return s.bitmap.pixels.data() + size_t(b.height - 1 - y) * b.stride + size_t(x) * (b.bitCount / 8);
}
const uint8_t* pixelAt(const Surface& s, int x, int y) { return pixelAt(const_cast<Surface&>(s), x, y); }

Surface noiseSurface(int w, int h, uint32_t seed, int bits = 24) {
  Surface s;
  createSurface(s, w, h, bits);
  Rng rng{seed};
  for (uint8_t& v : s.bitmap.pixels) v = rng.byte();
  for (uint8_t& v : s.bitmap.palette) v = rng.byte();
  return s;
}

void setBgr(Surface& s, int x, int y, uint8_t b, uint8_t g, uint8_t r) {
  uint8_t* p = pixelAt(s, x, y);
  p[0] = b, p[1] = g, p[2] = r;
}

// Reference sprite blit: walks every destination pixel and applies the rules
// as they are written, with T computed by definition.
void referenceBlit(const Surface& src, Surface& dst, ClipRect clip, int x, int y) {
  // The 8-bit source is drawn through its palette, while `a` is either -1 (fully opaque, no blend)
  // or an opacity from 0 to 255.
  const bool eight = src.bitmap.bitCount == 8;
  const int mode = src.transMode, a = src.alpha;
  // An 8-bit source in alpha mode draws nothing, as UndrawableSurfacesDrawNothing also expects of
  // blitSprite.
  if (eight && mode == 1) return;
  // Cell width is the bitmap width divided by the cell count. In alpha mode (1) only the left half
  // of each cell is shown; its right half holds the mask.
  const int cellW = src.bitmap.width / src.cellCount;
  const int visible = mode == 1 ? cellW / 2 : cellW;
  const int cellStart = src.cell * cellW;
  // The clip is cut to the destination's own bounds. An inverted clip (left > right) leaves the
  // loops empty, so nothing is drawn.
  clip.left = std::max(clip.left, 0), clip.top = std::max(clip.top, 0);
  clip.right = std::min(clip.right, dst.bitmap.width - 1), clip.bottom = std::min(clip.bottom, dst.bitmap.height - 1);
  // Modes 0, 2 and 4 skip key pixels. Every other mode, including the unnamed mode 7 of the sprite
  // table, draws every pixel like an unkeyed copy.
  const bool keyed = mode == 0 || mode == 2 || mode == 4;
  int keyIndex = -1;
  uint8_t key[3] = {};
  if (keyed) {
    // Mode 4 samples the key at the top-right pixel of the whole bitmap, not of the cell; modes 0
    // and 2 use the top-left or the surface's stored key.
    const int keyX = mode == 4 ? src.bitmap.width - 1 : 0;
    if (eight) {
      // An 8-bit source compares palette indices, not colours, so a second index with the key's
      // colour is still drawn.
      keyIndex = mode == 2 ? src.keyIndex : *pixelAt(src, keyX, 0);
    } else if (mode == 2) {
      key[0] = uint8_t(src.keyBlue), key[1] = uint8_t(src.keyGreen), key[2] = uint8_t(src.keyRed);
    } else {
      std::memcpy(key, pixelAt(src, keyX, 0), 3);
    }
  }
  for (int dy = clip.top; dy <= clip.bottom; ++dy)
    for (int dx = clip.left; dx <= clip.right; ++dx) {
      // Destination pixels outside the shown cell (visible width by bitmap height) are skipped and
      // keep their old bytes.
      const int sx = dx - x, sy = dy - y;
      if (sx < 0 || sx >= visible || sy < 0 || sy >= src.bitmap.height) continue;
      const uint8_t* s = pixelAt(src, cellStart + sx, sy);
      if (eight) {
        if (keyed && *s == keyIndex) continue;
        // Each palette entry is 4 bytes, so `s` now points at the index's blue, green and red.
        s = &src.bitmap.palette[size_t(*s) * 4];
      } else if (keyed && s[0] == key[0] && s[1] == key[1] && s[2] == key[2]) {
        continue;
      }
      uint8_t* t = pixelAt(dst, dx, dy);
      for (int c = 0; c < 3; ++c) {
        int v;
        if (mode == 1) {
          // The mask byte is the blue byte of the same column in the cell's right half. 0 means
          // opaque and 255 transparent, as v = s*(255-m) + t*m shows. Example from
          // HalfMaskOfBlackOverWhiteGives128: s 0, m 128, t 255 gives 0 + 128 = 128.
          const int m = pixelAt(src, cellStart + sx + visible, sy)[0];
          // Premultiplied colour is already scaled by coverage, so it is added rather than
          // weighted. Example: s 155, m 100, t 128 gives T(128,100)=50 plus 155 = 205. The min
          // guards the sum.
          if (src.premultiplied && a == -1)
            v = std::min(255, T(t[c], m) + s[c]);
          else if (src.premultiplied)  // opacity scales colour and coverage together
            v = std::min(255, T(t[c], 255 - T(255 - m, a)) + T(s[c], a));
          else if (a == -1)
            v = T(s[c], 255 - m) + T(t[c], m);
          else
            v = T(s[c], T(255 - m, a)) + T(t[c], 255 - T(255 - m, a));
        } else {
          // With opacity 255 this gives T(s,255)+T(t,0) = s, the same as the opaque case.
          v = a == -1 ? s[c] : T(s[c], a) + T(t[c], 255 - a);
        }
        t[c] = uint8_t(v);
      }
    }
}

// Fills a source with picture noise plus pixels equal to its key and pixels
// that differ from the key in one byte only. 8-bit sources also get a second
// palette entry with the key's colour, which must stay visible.
void sprinkleKey(Surface& s, int mode, Rng& rng) {
  // Each pixel is overwritten with probability 1 in 3 by the key, or for 24-bit sources 1 in 2, so
  // key hits and near misses are plentiful.
  const int w = s.bitmap.width, h = s.bitmap.height;
  if (s.bitmap.bitCount == 8) {
    // Index 17 is the key; entry 18 gets the same four palette bytes, so index 18 must stay
    // visible even though its colour equals the key.
    const uint8_t keyIndex = 17;
    std::memcpy(&s.bitmap.palette[18 * 4], &s.bitmap.palette[17 * 4], 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // r in 0..5: values 0 and 1 (1 in 3) write the key index, value 2 (1 in 6) writes the
        // look-alike index 18.
        const uint32_t r = rng.next() % 6;
        if (r < 2) *pixelAt(s, x, y) = keyIndex;
        if (r == 2) *pixelAt(s, x, y) = 18;
      }
    if (mode == kTransKeyColour) s.keyIndex = keyIndex;
    *pixelAt(s, mode == kTransRightUp ? w - 1 : 0, 0) = keyIndex;
    return;
  }
  const uint8_t key[3] = {40, 200, 90};
  s.keyBlue = key[0], s.keyGreen = key[1], s.keyRed = key[2];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t r = rng.next() % 6;
      // Values 0 to 2 make the pixel the key. Value 3 makes it the key and then flips the low bit
      // of one random channel, a near miss that must be drawn.
      if (r < 3) setBgr(s, x, y, key[0], key[1], key[2]);
      if (r == 3) setBgr(s, x, y, key[0], key[1], key[2]), pixelAt(s, x, y)[rng.next() % 3] ^= 1;
    }
  // This ensures the sample pixel holds the key colour in the modes that read the key from the
  // picture.
  setBgr(s, mode == kTransRightUp ? w - 1 : 0, 0, key[0], key[1], key[2]);
}

// A mask half with the extremes 0 and 255 and everything between.
void paintMasks(Surface& s, Rng& rng) {
  // In each cell's right half about a quarter of mask bytes are 0, a quarter 255 and the rest
  // random. Only the blue byte is set, which is the byte the blits read.
  const int cellW = s.bitmap.width / s.cellCount, half = cellW / 2;
  for (int c = 0; c < s.cellCount; ++c)
    for (int y = 0; y < s.bitmap.height; ++y)
      for (int x = 0; x < half; ++x) {
        const uint32_t r = rng.next() % 4;
        pixelAt(s, c * cellW + half + x, y)[0] = r == 0 ? 0 : r == 1 ? 255 : rng.byte();
      }
}

// Only the three colour bytes of each pixel are compared, so row padding is ignored. It returns
// the empty string on a match, else a message for the first mismatch in row-major order.
std::string firstDifference(const Surface& got, const Surface& want) {
  for (int y = 0; y < got.bitmap.height; ++y)
    for (int x = 0; x < got.bitmap.width; ++x)
      for (int c = 0; c < 3; ++c)
        if (pixelAt(got, x, y)[c] != pixelAt(want, x, y)[c])
          return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") byte " + std::to_string(c) + ": got " +
                 std::to_string(pixelAt(got, x, y)[c]) + " want " + std::to_string(pixelAt(want, x, y)[c]);
  return "";
}

TEST(MulTable, IsFloorOfProductOver255AndMatchesTheVectorForm) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      // The table must equal floor(a*b/255) for all 65536 pairs, and mul255 must agree with it.
      ASSERT_EQ(mulTable[a][b], a * b / 255) << a << "*" << b;
      ASSERT_EQ(mul255(uint32_t(a), uint32_t(b)), mulTable[a][b]) << a << "*" << b;
    }
  // The complementary blend never overflows a byte (largest at x = y = 255).
  for (int o = 0; o < 256; ++o) EXPECT_LE(mulTable[255][o] + mulTable[255][255 - o], 255);
}

// One geometry for the sprite table: the source's cells, the destination and
// where the cell lands. "wide" is long enough for the vector loop bodies.
struct Geometry {
  const char* name;
  // visibleWidth is the part drawn. In alpha mode the cell is twice as wide to hold the mask.
  int visibleWidth, height, cells, cell, destW, destH, x, y;
};

TEST(BlitSprite, EveryModeOpacityAndSourceDepthMatchesTheRules) {
  // "clippedLeftTop" puts the 37-wide cell at (-6,-2) on a 40-wide destination, so both the left
  // and top edges cut it.
  const Geometry geometries[] = {
      {"small", 5, 4, 3, 1, 12, 8, 2, 1},
      {"wide", 71, 3, 2, 1, 100, 6, 9, 2},
      {"clippedLeftTop", 37, 5, 1, 0, 40, 6, -6, -2},
  };
  // 7 is outside the named modes; the reference expects it to draw every pixel unkeyed.
  const int modes[] = {kTransLeftUp, kTransAlpha, kTransKeyColour, kTransCopy, kTransRightUp, 7};
  const int opacities[] = {-1, 0, 128, 255};
  uint32_t seed = 1;
  for (const Geometry& g : geometries)
    for (int bits : {24, 8})
      for (int mode : modes)
        for (int premultiplied : {0, 1}) {
          // Premultiplied colour matters only in alpha mode, so other modes run it once.
          if (premultiplied && mode != kTransAlpha) continue;
          for (int alpha : opacities) {
            SCOPED_TRACE(std::string(g.name) + " bits " + std::to_string(bits) + " mode " + std::to_string(mode) +
                         " premultiplied " + std::to_string(premultiplied) + " alpha " + std::to_string(alpha));
            // The seed rises by one per combination, so each case differs but every run repeats
            // exactly.
            Rng rng{++seed};
            const int cellW = mode == kTransAlpha ? g.visibleWidth * 2 : g.visibleWidth;
            Surface src = noiseSurface(cellW * g.cells, g.height, rng.next(), bits);
            src.transMode = mode, src.alpha = alpha, src.premultiplied = premultiplied;
            src.cellCount = g.cells, src.cell = g.cell;
            if (mode == kTransAlpha) paintMasks(src, rng);
            if (mode == kTransLeftUp || mode == kTransKeyColour || mode == kTransRightUp) sprinkleKey(src, mode, rng);
            Surface got = noiseSurface(g.destW, g.destH, rng.next());
            Surface want = got;
            // A null clip means the whole destination, matched by the reference's full-size clip.
            blitSprite(src, got, nullptr, g.x, g.y);
            referenceBlit(src, want, ClipRect{0, 0, g.destW - 1, g.destH - 1}, g.x, g.y);
            ASSERT_EQ(firstDifference(got, want), "");
          }
        }
}

TEST(BlitSprite, ClipsAtEveryEdge) {
  struct Case {
    const char* name;
    int x, y;
    bool hasClip;
    ClipRect clip;
  };
  const Case cases[] = {
      {"leftEdge", -2, 1, false, {}},       {"topEdge", 1, -2, false, {}},
      {"rightEdge", 8, 2, false, {}},       {"bottomEdge", 3, 6, false, {}},
      {"allCorners", -1, -1, false, {}},    {"whollyLeft", -4, 0, false, {}},
      {"whollyRight", 10, 0, false, {}},    {"whollyBelow", 0, 8, false, {}},
      {"whollyAbove", 0, -3, false, {}},    {"clipInside", 1, 0, true, {2, 1, 5, 4}},
      {"clipBeyondDest", 8, 6, true, {-5, -5, 100, 100}}, {"clipInverted", 3, 3, true, {5, 5, 2, 2}},
      {"clipOnePixel", 3, 3, true, {4, 4, 4, 4}},
  };
  // Cell 2 of three 4 x 3 cells spans columns 8 to 11. The transparency mode stays at whatever the
  // surface starts with.
  Surface src = noiseSurface(12, 3, 99);  // 3 cells of 4 x 3
  src.cellCount = 3, src.cell = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int alpha : {-1, 128}) {
      src.alpha = alpha;
      Surface got = noiseSurface(10, 8, 5), want = got;
      blitSprite(src, got, c.hasClip ? &c.clip : nullptr, c.x, c.y);
      // Without a clip the reference gets the destination's full 10 x 8 rectangle. clipBeyondDest
      // is cut down to it, and clipInverted draws nothing.
      referenceBlit(src, want, c.hasClip ? c.clip : ClipRect{0, 0, 9, 7}, c.x, c.y);
      ASSERT_EQ(firstDifference(got, want), "");
    }
  }
}

TEST(BlitSprite, CellBeyondTheLastDrawsTheLastAndIsWrittenBack) {
  Surface src = noiseSurface(9, 2, 3);
  src.cellCount = 3;
  // With 3 cells the last index is 2: 7 and 3 become 2, and -4 becomes 0.
  for (auto [asked, shown] : {std::pair{7, 2}, std::pair{3, 2}, std::pair{-4, 0}}) {
    src.cell = asked;
    Surface got = noiseSurface(6, 4, 8), want = got;
    blitSprite(src, got, nullptr, 1, 1);
    // The source is passed by reference, and the limited cell is stored back into it.
    EXPECT_EQ(src.cell, shown) << asked;
    src.cell = shown;
    referenceBlit(src, want, ClipRect{0, 0, 5, 3}, 1, 1);
    EXPECT_EQ(firstDifference(got, want), "") << asked;
  }
}

TEST(BlitSprite, AlphaCellTakesItsMaskFromTheRightHalfOfThatCell) {
  // 3 cells, 300 wide: cell 1 shows columns 100-149, masked by 150-199.
  Surface src;
  createSurface(src, 300, 1);
  src.transMode = kTransAlpha, src.cellCount = 3, src.cell = 1;
  // Blue holds the column number, so each drawn pixel shows which source column it came from.
  for (int x = 0; x < 300; ++x) setBgr(src, x, 0, uint8_t(x), 0, 0);  // blue = column
  // Mask 0 is opaque, so cell 1's colour columns 100 to 149 are copied unchanged.
  for (int x = 150; x < 200; ++x) pixelAt(src, x, 0)[0] = 0;          // cell 1's mask: opaque
  Surface dest;
  createSurface(dest, 60, 1);
  blitSprite(src, dest, nullptr, 0, 0);
  for (int x = 0; x < 50; ++x) EXPECT_EQ(pixelAt(dest, x, 0)[0], 100 + x);
  // Column 50 lies past the 50-pixel visible width and keeps its initial 0.
  EXPECT_EQ(pixelAt(dest, 50, 0)[0], 0);
}

TEST(BlitSprite, HalfMaskOfBlackOverWhiteGives128) {
  Surface src, dest;
  createSurface(src, 2, 1);
  src.transMode = kTransAlpha;
  pixelAt(src, 1, 0)[0] = 128;  // colour (0,0,0), mask 128
  createSurface(dest, 1, 1);
  fillSurface(dest, 0, 0, 1, 1, 0xFFFFFF);
  blitSprite(src, dest, nullptr, 0, 0);
  // T(0,127) + T(255,128) = 0 + 128.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(pixelAt(dest, 0, 0)[c], 128);
}

// A text image's glyph pixel (colour 155 already multiplied by its coverage
// 155, mask 100) over grey 128: opacity fades colour and coverage together,
// and at 0 leaves no dark silhouette of the glyph.
TEST(BlitSprite, PremultipliedOpacityFadesColourAndCoverageTogether) {
  const struct {
    int alpha;
    int expected;
  } rows[] = {{-1, 50 + 155}, {255, 50 + 155}, {128, 89 + 77}, {0, 128}};
  for (const auto& row : rows) {
    Surface src, dest;
    createSurface(src, 2, 1);
    src.transMode = kTransAlpha, src.premultiplied = 1, src.alpha = row.alpha;
    setBgr(src, 0, 0, 155, 155, 155);
    pixelAt(src, 1, 0)[0] = 100;
    createSurface(dest, 1, 1);
    fillSurface(dest, 0, 0, 1, 1, 0x808080);
    blitSprite(src, dest, nullptr, 0, 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(pixelAt(dest, 0, 0)[c], row.expected) << "alpha " << row.alpha;
  }
}

TEST(BlitSprite, UndrawableSurfacesDrawNothing) {
  Surface dest = noiseSurface(8, 8, 4);
  const Surface before = dest;
  Surface empty;
  blitSprite(empty, dest, nullptr, 0, 0);
  Surface fourBit = noiseSurface(4, 4, 2, 4);
  blitSprite(fourBit, dest, nullptr, 0, 0);
  Surface eightBitAlpha = noiseSurface(4, 4, 2, 8);
  eightBitAlpha.transMode = kTransAlpha;
  blitSprite(eightBitAlpha, dest, nullptr, 0, 0);
  Surface tooManyCells = noiseSurface(4, 4, 2);
  // 4 / 9 is 0 in integer division, so no cell has any width.
  tooManyCells.cellCount = 9;  // cell width 0
  blitSprite(tooManyCells, dest, nullptr, 0, 0);
  EXPECT_EQ(dest.bitmap.pixels, before.bitmap.pixels);
  // An opacity out of range never indexes past the table: it draws opaquely.
  Surface src = noiseSurface(4, 4, 6);
  // 100000 is far outside 0 to 255.
  src.alpha = 100000;
  blitSprite(src, dest, nullptr, 0, 0);
  // 12 bytes are the four 3-byte pixels of row 0, which must equal the source exactly.
  EXPECT_EQ(0, std::memcmp(pixelAt(dest, 0, 0), pixelAt(src, 0, 0), 12));
  // An 8-bit destination is never written.
  Surface eightBitDest = noiseSurface(8, 8, 1, 8);
  // The bytes are copied first, so the check compares against the state before the blit.
  const std::vector<uint8_t> eightBefore = eightBitDest.bitmap.pixels;
  blitSprite(src, eightBitDest, nullptr, 0, 0);
  EXPECT_EQ(eightBitDest.bitmap.pixels, eightBefore);
}

// Rotated and matrix blits are checked against the geometric meaning of the
// transform on pictures small enough to reason about pixel by pixel.
struct Mapping {
  const char* name;
  int scaleX, scaleY, angle;
  // Source position (in units of 1/2 pixel) of destination offset (dx, dy).
  int (*u2)(int dx, int dy);
  int (*v2)(int dx, int dy);
};

TEST(BlitRotated, MapsTheCellThroughScaleAndAngle) {
  const Mapping cases[] = {
      {"identity", 100, 100, 0, [](int dx, int) { return 2 * (2 + dx); }, [](int, int dy) { return 2 * (2 + dy); }},
      {"quarterTurn", 100, 100, 90, [](int, int dy) { return 2 * (2 - dy); }, [](int dx, int) { return 2 * (2 + dx); }},
      {"quarterTurnPlusFullTurn", 100, 100, 450, [](int, int dy) { return 2 * (2 - dy); },
       [](int dx, int) { return 2 * (2 + dx); }},
      {"quarterTurnBack", 100, 100, -90, [](int, int dy) { return 2 * (2 + dy); },
       [](int dx, int) { return 2 * (2 - dx); }},
      {"doubleSize", 200, 200, 0, [](int dx, int) { return 4 + dx; }, [](int, int dy) { return 4 + dy; }},
  };
  for (const Mapping& m : cases) {
    SCOPED_TRACE(m.name);
    Surface src = noiseSurface(4, 4, 21);
    Surface got = noiseSurface(16, 16, 22), want = got;
    const int cx = 8, cy = 8;
    blitRotated(src, got, cx, cy, m.scaleX, m.scaleY, m.angle);
    // The scaled cell is scale/100 times 4 pixels on a side, so half its diagonal bounds the
    // pixels that can be drawn. Identity: sqrt(32)/2 ≈ 2.83, so r = 2; doubling: sqrt(128)/2 ≈
    // 5.66, so r = 5.
    const double ex = m.scaleX * 4 * 0.01, ey = m.scaleY * 4 * 0.01;
    const int r = int(0.5 * std::sqrt(ex * ex + ey * ey));
    for (int dy = -r; dy < r; ++dy)
      for (int dx = -r; dx < r; ++dx) {
        const int u2 = m.u2(dx, dy), v2 = m.v2(dx, dy);
        // Offsets that map outside the cell are not drawn, so the destination keeps its noise
        // there.
        if (u2 < 0 || u2 >= 8 || v2 < 0 || v2 >= 8) continue;
        std::memcpy(pixelAt(want, cx + dx, cy + dy), pixelAt(src, u2 / 2, v2 / 2), 3);
      }
    EXPECT_EQ(firstDifference(got, want), "");
  }
}

TEST(BlitRotated, KeepsTransparencyOpacityAndTheScreenEdge) {
  // Unturned, unscaled and at an even size the rotated blit is the plain blit
  // at the top-left corner of the centred cell, in every mode.
  for (int mode : {kTransLeftUp, kTransAlpha, kTransCopy, kTransRightUp}) {
    for (int alpha : {-1, 90}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " alpha " + std::to_string(alpha));
      Rng rng{uint32_t(mode * 10 + alpha + 50)};
      // The alpha-mode source is 12 wide to hold 6 colour columns and 6 mask columns; every mode
      // shows a 6 x 6 cell.
      Surface src = noiseSurface(mode == kTransAlpha ? 12 : 6, 6, rng.next());
      src.transMode = mode, src.alpha = alpha;
      if (mode == kTransAlpha) paintMasks(src, rng);
      if (mode != kTransAlpha && mode != kTransCopy) sprinkleKey(src, mode, rng);
      // Centred near the corner so the box is cut at the left and top.
      Surface got = noiseSurface(10, 10, 7), want = got;
      blitRotated(src, got, 1, 2, 100, 100, 0);
      // The centred 6 x 6 cell starts 3 pixels left of and above the centre (1,2). That puts it at
      // (-2,-1), cut at both edges.
      referenceBlit(src, want, ClipRect{0, 0, 9, 9}, 1 - 3, 2 - 3);
      EXPECT_EQ(firstDifference(got, want), "");
    }
  }
  Surface src = noiseSurface(4, 4, 1), dest = noiseSurface(8, 8, 2);
  const Surface before = dest;
  src.transMode = 9;
  // The 30-degree turn shows the nothing-drawn result is not just an artefact of an unturned blit.
  blitRotated(src, dest, 4, 4, 100, 100, 30);  // modes beyond 4 draw nothing here
  src.transMode = kTransCopy;
  // A zero X scale gives the box no width, so nothing is written.
  blitRotated(src, dest, 4, 4, 0, 100, 30);  // zero scale has no size
  EXPECT_EQ(dest.bitmap.pixels, before.bitmap.pixels);
}

TEST(BlitAffine, MapsThroughTheMatrixAndLeavesTheSourceInAlphaMode) {
  // The matrix is in thousandths: 1000 is scale 1, -1000 mirrors, and 2000 doubles.
  const Mapping cases[] = {
      {"identity", 1000, 1000, 0, [](int dx, int) { return 2 * (2 + dx); }, [](int, int dy) { return 2 * (2 + dy); }},
      {"mirrored", -1000, 1000, 0, [](int dx, int) { return 2 * (2 - dx); }, [](int, int dy) { return 2 * (2 + dy); }},
      {"doubleHeight", 1000, 2000, 0, [](int dx, int) { return 2 * (2 + dx); }, [](int, int dy) { return 4 + dy; }},
  };
  for (const Mapping& m : cases) {
    SCOPED_TRACE(m.name);
    Rng rng{31};
    Surface src = noiseSurface(8, 4, rng.next());  // 4 x 4 colour, 4 x 4 mask
    // blitAffine is expected to switch the source to alpha mode, which the next check confirms.
    src.transMode = kTransCopy;                    // the blit treats it as alpha anyway
    paintMasks(src, rng);
    Surface got = noiseSurface(16, 16, 32), want = got;
    const int cx = 8, cy = 8;
    blitAffine(src, got, cx, cy, m.scaleX, 0, 0, m.scaleY);
    EXPECT_EQ(src.transMode, kTransAlpha);
    for (int dy = -8; dy < 8; ++dy)
      for (int dx = -8; dx < 8; ++dx) {
        const int u2 = m.u2(dx, dy), v2 = m.v2(dx, dy);
        if (u2 < 0 || u2 >= 8 || v2 < 0 || v2 >= 8) continue;
        const uint8_t* s = pixelAt(src, u2 / 2, v2 / 2);
        // The mask for source column u lies 4 columns to its right, in the 4 x 4 mask half.
        const int mask = pixelAt(src, u2 / 2 + 4, v2 / 2)[0];
        uint8_t* t = pixelAt(want, cx + dx, cy + dy);
        // This is the unpremultiplied alpha rule with no opacity: mask 0 shows the source, 255
        // keeps the destination.
        for (int c = 0; c < 3; ++c) t[c] = uint8_t(T(s[c], 255 - mask) + T(t[c], mask));
      }
    EXPECT_EQ(firstDifference(got, want), "");
  }
}

TEST(BlitAffine, SingularMatricesDrawNothing) {
  // The all-zero and all-equal matrices have determinant zero; the third, {1,0,0,1}, is also
  // expected to draw nothing.
  const int matrices[][4] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {1000, 1000, 1000, 1000}};
  for (const auto& m : matrices) {
    Surface src = noiseSurface(8, 4, 3);
    Surface dest = noiseSurface(16, 16, 4);
    const Surface before = dest;
    blitAffine(src, dest, 8, 8, m[0], m[1], m[2], m[3]);
    EXPECT_EQ(dest.bitmap.pixels, before.bitmap.pixels) << m[0] << "," << m[1] << "," << m[2] << "," << m[3];
    // Even when nothing is drawn, the source is left in alpha mode.
    EXPECT_EQ(src.transMode, kTransAlpha);
  }
}

TEST(CopyBlock, CopiesTheOverlapOfBothBitmapsOnly) {
  struct Case {
    const char* name;
    int x, y, w, h, sx, sy;
  };
  const Case cases[] = {
      {"inside", 1, 2, 3, 2, 0, 1},     {"destLeftTop", -2, -1, 4, 4, 0, 0},
      {"srcLeftTop", 0, 0, 4, 4, -1, -2}, {"pastRightBottom", 6, 5, 9, 9, 0, 0},
      {"srcPastEnd", 0, 0, 9, 9, 3, 2}, {"nothing", 8, 0, 3, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface src = noiseSurface(5, 4, 1), got = noiseSurface(8, 7, 2), want = got;
    copyBlock(got, c.x, c.y, c.w, c.h, src, c.sx, c.sy);
    for (int j = 0; j < c.h; ++j)
      for (int i = 0; i < c.w; ++i) {
        // Each pixel of the block is copied only where both its destination (8 x 7) and source (5
        // x 4) positions lie inside their bitmaps.
        const int dx = c.x + i, dy = c.y + j, sx = c.sx + i, sy = c.sy + j;
        if (dx < 0 || dy < 0 || dx >= 8 || dy >= 7 || sx < 0 || sy < 0 || sx >= 5 || sy >= 4) continue;
        std::memcpy(pixelAt(want, dx, dy), pixelAt(src, sx, sy), 3);
      }
    EXPECT_EQ(firstDifference(got, want), "");
  }
}

TEST(CopyBlock, OverlappingCopyWithinOneSurfaceAndPaletteSources) {
  Surface s = noiseSurface(4, 6, 9);
  const Surface original = s;
  // Source and destination overlap. Rows 2 to 5 must end up equal to the original rows 0 to 3, as
  // if everything were read before any write.
  copyBlock(s, 0, 2, 4, 4, s, 0, 0);  // rows 0-3 moved down by two
  // 12 bytes are one whole 4-pixel row.
  for (int y = 2; y < 6; ++y) EXPECT_EQ(0, std::memcmp(pixelAt(s, 0, y), pixelAt(original, 0, y - 2), 12)) << y;
  Surface eight = noiseSurface(3, 2, 4, 8), dest = noiseSurface(3, 2, 5);
  // An 8-bit source is expanded through its palette into the 24-bit destination.
  copyBlock(dest, 0, 0, 3, 2, eight, 0, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(0, std::memcmp(pixelAt(dest, x, y), &eight.bitmap.palette[size_t(*pixelAt(eight, x, y)) * 4], 3));
}

TEST(CrossFade, BlendsEveryByteOrEverySecondByte) {
  const size_t n = 1001;  // odd, and longer than any vector body
  Rng rng{77};
  std::vector<uint8_t> newer(n), older(n), out(n);
  for (size_t i = 0; i < n; ++i) newer[i] = rng.byte(), older[i] = rng.byte(), out[i] = rng.byte();
  for (int p : {0, 1, 128, 254, 255}) {
    std::vector<uint8_t> full = out;
    crossFadeBytes(full.data(), newer.data(), older.data(), n, p);
    std::vector<uint8_t> inPlace = older;
    // The output here is also the older input, so the blend must work in place.
    crossFadeBytes(inPlace.data(), newer.data(), inPlace.data(), n, p);
    for (size_t i = 0; i < n; ++i) {
      // p is the weight of the newer bytes: 255 gives newer and 0 gives older. T keeps the sum at
      // most 255.
      const int want = T(p, newer[i]) + T(255 - p, older[i]);
      ASSERT_EQ(full[i], want) << "p " << p << " byte " << i;
      ASSERT_EQ(inPlace[i], want) << "in place, p " << p << " byte " << i;
    }
    for (int parity : {0, 1}) {
      std::vector<uint8_t> half = out, halfInPlace = older;
      crossFadeAlternateBytes(half.data(), newer.data(), older.data(), n, p, parity);
      crossFadeAlternateBytes(halfInPlace.data(), newer.data(), halfInPlace.data(), n, p, parity);
      for (size_t i = 0; i < n; ++i) {
        // Only bytes whose index parity matches are blended; the others keep their previous value
        // (out's, or older's when in place).
        const bool blended = int(i % 2) == parity;
        const int want = T(p, newer[i]) + T(255 - p, older[i]);
        ASSERT_EQ(half[i], blended ? want : out[i]) << "p " << p << " parity " << parity << " byte " << i;
        ASSERT_EQ(halfInPlace[i], blended ? want : older[i]) << "in place, p " << p << " parity " << parity;
      }
    }
  }
}

TEST(DirtyRect, GrowsByUnionAndStaysOnScreen) {
  struct Step {
    int left, top, right, bottom;
    DirtyRect after;
  };
  // Each run starts from an empty rect. The first add sets the rect, and later adds take the union
  // before clamping to 0..639 and 0..479. Run 3: 600..700 is clamped to 639 and 479, then adding
  // -3..5 with top 10 gives left 0 and top 10.
  const std::vector<std::vector<Step>> runs = {
      {{10, 20, 30, 40, {10, 20, 30, 40}}, {5, 25, 12, 50, {5, 20, 30, 50}}},
      {{-10, -5, 1000, 700, {0, 0, 639, 479}}},
      {{600, 400, 700, 500, {600, 400, 639, 479}}, {-3, 10, 5, 20, {0, 10, 639, 479}}},
  };
  for (const auto& run : runs) {
    DirtyRect r;
    for (const Step& s : run) {
      addDirtyRect(r, s.left, s.top, s.right, s.bottom, 640, 480);
      EXPECT_EQ(r.left, s.after.left);
      EXPECT_EQ(r.top, s.after.top);
      EXPECT_EQ(r.right, s.after.right);
      EXPECT_EQ(r.bottom, s.after.bottom);
    }
  }
}

TEST(ScreenBuffers, CreatedBlackAtScreenSizeAndRecreatedOnReset) {
  ScreenBuffers screen;
  createScreenBuffers(screen, 640, 480);
  // Coverage and dirty state are set before recreation, to show the second call resets them.
  screen.textCoverage[5] = 9;
  addDirtyRect(screen, 1, 1, 2, 2);
  createScreenBuffers(screen, 800, 600);
  for (const Surface* s : {&screen.displaySurface, &screen.sceneSurface, &screen.bgSurface, &screen.effectSurface,
                           &screen.textLayerSurface}) {
    EXPECT_EQ(s->bitmap.width, 800);
    EXPECT_EQ(s->bitmap.height, 600);
    // 2400 is 800 pixels times 3 bytes, a stride with no padding.
    EXPECT_EQ(s->bitmap.pixels.size(), size_t(2400 * 600));
    EXPECT_TRUE(isSurface24(*s));
  }
  // The glyph surface is expected to be 128 wide whatever the screen size.
  EXPECT_EQ(screen.glyphSurface.bitmap.width, 128);
  EXPECT_GE(screen.textCoverage.size(), size_t(800 * 600));
  EXPECT_EQ(screen.textCoverage[5], 0);
  EXPECT_TRUE(isDirtyRectEmpty(screen.dirtyRect));
}

TEST(PluginDraw, DrawSpLimitsAndKeepsCellAndAlphaRenderSpriteDoesNot) {
  ScreenBuffers screen;
  createScreenBuffers(screen, 16, 8);
  Surface sprite = noiseSurface(6, 2, 3);
  sprite.cellCount = 3;
  // Cell 9 of 3 is limited to 2 and opacity 400 to 255, and both are stored back into the sprite.
  drawSP(screen, sprite, 9, 400, 0, 0);
  EXPECT_EQ(sprite.cell, 2);  // limited to cellCount, then the blit shows the last cell
  EXPECT_EQ(sprite.alpha, 255);
  // Cell 2 of a 6-wide, 3-cell sprite starts at column 4; 6 bytes are its two pixels.
  EXPECT_EQ(0, std::memcmp(pixelAt(screen.displaySurface, 0, 0), pixelAt(sprite, 4, 0), 6));
  // Negative cell and opacity are raised to 0.
  drawSP(screen, sprite, -3, -7, 4, 0);
  EXPECT_EQ(sprite.cell, 0);
  EXPECT_EQ(sprite.alpha, 0);

  // RenderSprite stores what it is given and draws only inside the cell's own
  // rectangle of the scene.
  renderSprite(screen, sprite, 1, 3, 5, 255);
  EXPECT_EQ(sprite.alpha, 255);
  // Cell 1 starts at sprite column 2 and lands at scene (3,5).
  EXPECT_EQ(0, std::memcmp(pixelAt(screen.sceneSurface, 3, 5), pixelAt(sprite, 2, 0), 6));
  renderSprite(screen, sprite, 1, 3, 5, 300);
  // Unlike drawSP, renderSprite keeps an out-of-range opacity as given.
  EXPECT_EQ(sprite.alpha, 300);

  int32_t w = 0, h = 0, cells = 0;
  // The result is the cell count, and w is the cell width 6 / 3 = 2.
  EXPECT_EQ(getSpriteData(sprite, w, h, cells), 3);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
}

TEST(PluginDraw, FillCopyAndPixelCopies) {
  ScreenBuffers screen;
  createScreenBuffers(screen, 4, 3);
  screen.displaySurface.tag = "a.bmp";
  // 0x10, 0x20 and 0x30 are stored as red, green and blue, so the blue byte (offset 0) is 0x30.
  drawFill(screen, 0x110, 0x220, 0x330);  // only the low byte of each counts
  EXPECT_EQ(pixelAt(screen.displaySurface, 3, 2)[0], 0x30);
  EXPECT_EQ(pixelAt(screen.displaySurface, 3, 2)[1], 0x20);
  EXPECT_EQ(pixelAt(screen.displaySurface, 3, 2)[2], 0x10);
  // Filling clears the display surface's tag.
  EXPECT_TRUE(screen.displaySurface.tag.empty());

  screen.bgSurface = noiseSurface(4, 3, 12);
  drawBG(screen);
  EXPECT_EQ(screen.displaySurface.bitmap.pixels, screen.bgSurface.bitmap.pixels);
  drawClear(screen);
  EXPECT_EQ(pixelAt(screen.displaySurface, 1, 1)[2], 0);

  DibCopy dib;
  // allocDIB copies the surface's pixels into a separate block; freeDIB sets its pointer back to
  // null.
  allocDIB(screen.bgSurface, dib);
  ASSERT_NE(dib.pixels, nullptr);
  EXPECT_EQ(dib.width, 4);
  EXPECT_EQ(0, std::memcmp(dib.pixels, screen.bgSurface.bitmap.pixels.data(), screen.bgSurface.bitmap.imageSize()));
  freeDIB(dib);
  EXPECT_EQ(dib.pixels, nullptr);
  Surface empty;
  // A surface with no bitmap yields a null pointer and width 0.
  allocDIB(empty, dib);
  EXPECT_EQ(dib.pixels, nullptr);
  EXPECT_EQ(dib.width, 0);

  screen.bgSurface.alpha = 7;
  screen.bgSurface.cellCount = 2;
  // Drawing the background turned by 0 at scale 100, centred at (2,1) on the 4 x 3 screen, resets
  // its opacity to 255, its cells to 1 and its mode to copy. The display must then equal the
  // background byte for byte.
  drawBG2(screen, 2, 1, 100, 100, 0);
  EXPECT_EQ(screen.bgSurface.alpha, 255);
  EXPECT_EQ(screen.bgSurface.cellCount, 1);
  EXPECT_EQ(screen.bgSurface.transMode, kTransCopy);
  EXPECT_EQ(screen.displaySurface.bitmap.pixels, screen.bgSurface.bitmap.pixels);
}

}  // namespace
