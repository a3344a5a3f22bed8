// Blending arithmetic and the sprite blits: plain cell blit, rotate-and-scale,
// matrix blit, rectangle copies, the cross-fade kernel and the dirty rectangle.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/surface.h"

// T[a][b] = floor(a * b / 255). Every blend of the engine is defined by it.
using MulTable = std::array<std::array<uint8_t, 256>, 256>;
extern const MulTable mulTable;

// floor(a * b / 255) for a, b in 0..255 as plain arithmetic, which the hot
// loops use because it vectorises: the product fits 16 bits, and a 16-bit
// division by the constant 255 compiles to a multiply-high and a shift per
// lane. It equals mulTable[a][b] for all 65536 pairs (checked exhaustively
// by the tests).
inline uint32_t mul255(uint32_t a, uint32_t b) {
  return uint32_t(uint16_t(a * b)) / 255u;
}

constexpr int32_t kZeroRun = 8;  // bytes that zeroRun reads as one word

// True when the kZeroRun bytes at `p` are all 0. Coverage maps and dark
// pictures are mostly zeros: the pixel loops skip them a word at a time.
inline bool zeroRun(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word == 0;
}

// An inclusive rectangle: left..right, top..bottom.
struct ClipRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Draws the current cell of `source` with its top-left corner at (x, y) of a
// 24-bit `dest`, through the source's transparency mode, `alpha` opacity and
// `premultiplied` rule. `clip` (inclusive; null = all of dest) is further
// limited to the destination. A `cell` beyond the last is written back as the
// last cell. Empty or undrawable surfaces draw nothing.
void blitSprite(Surface& source, Surface& dest, const ClipRect* clip, int32_t x, int32_t y);

// Draws the current cell scaled by scaleX/scaleY percent and turned by `angle`
// whole degrees (counter-clockwise on screen for positive angles) around its
// centre, centred at (cx, cy). Nearest-neighbour, 16.16 fixed-point stepping.
void blitRotated(Surface& source, Surface& dest, int32_t cx, int32_t cy, int32_t scaleX, int32_t scaleY,
                 int32_t angle);

// Draws the current cell mapped through the matrix (a b; c d) in thousandths,
// centred at (cx, cy): source offset (u, v) from the cell centre lands at
// (cx + (a*u - b*v)/1000, cy + (-c*u + d*v)/1000). The source is always
// treated as an alpha image and is left in alpha mode. A (nearly) singular
// matrix draws nothing.
void blitAffine(Surface& source, Surface& dest, int32_t cx, int32_t cy, int32_t a, int32_t b, int32_t c,
                int32_t d);

// Plain rectangle copy of w x h pixels from (sx, sy) of `source` to (x, y) of
// a 24-bit `dest`; parts outside either bitmap are skipped. An 8-bit source is
// converted through its palette.
void copyBlock(Surface& dest, int32_t x, int32_t y, int32_t w, int32_t h, const Surface& source, int32_t sx,
               int32_t sy);

// out[i] = T[p][newer[i]] + T[255 - p][older[i]] for i in 0..n-1. `out` may be
// the same buffer as `older` (but must not otherwise overlap the inputs).
void crossFadeBytes(uint8_t* out, const uint8_t* newer, const uint8_t* older, size_t n, int32_t p);
// The same for every second byte only, starting at byte `parity` (0 or 1);
// the other bytes of `out` are left as they are.
void crossFadeAlternateBytes(uint8_t* out, const uint8_t* newer, const uint8_t* older, size_t n, int32_t p,
                             int32_t parity);

// The pending refresh rectangle, inclusive; all zero = empty.
struct DirtyRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
inline bool isDirtyRectEmpty(const DirtyRect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }
// Grows `r` to cover (left, top, right, bottom) (set when empty, else the
// union), then limits it to the screen.
void addDirtyRect(DirtyRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t screenWidth,
                  int32_t screenHeight);
