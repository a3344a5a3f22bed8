// Screenshots for save screens: the display scaled into a picture of any
// size, averaging the pixels each target pixel covers (halftone).
#pragma once
#include <cstdint>

struct Surface;

constexpr int32_t kMaxScreenshotSide = 4096;  // largest screenshot side, pixels

// Gives `dest` a 24-bit picture of width × height and fills it with `source`
// (24-bit) scaled to that size: each pixel is the mean of the source pixels
// its area covers (enlarging repeats pixels). Sides outside 1..kMaxScreenshotSide
// leave `dest` without a picture; returns false then.
bool scaleHalftone(const Surface& source, Surface& dest, int32_t width, int32_t height);
