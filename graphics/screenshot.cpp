// Screenshots: the display scaled with area averaging.
#include "graphics/screenshot.h"

#include <algorithm>

#include "graphics/surface.h"

namespace {

// The source span [first, last) that target index i of n covers in a side of m.
void coveredSpan(int32_t i, int32_t n, int32_t m, int32_t& first, int32_t& last) {
  // Maps target index i to source pixels with integer scaling, always covering at least one pixel.
  // For 3 targets over 10 sources the spans are 0..3, 3..6 and 6..10. For 10 targets over 3
  // sources the first spans are 0..1 repeated, so enlarging repeats pixels.
  first = int32_t(int64_t(i) * m / n);
  last = std::max(first + 1, int32_t(int64_t(i + 1) * m / n));
}

}  // namespace

bool scaleHalftone(const Surface& source, Surface& dest, int32_t width, int32_t height) {
  // `dest` is reset first, so each false return leaves it without a picture.
  resetSurface(dest);
  if (width < 1 || height < 1 || width > kMaxScreenshotSide || height > kMaxScreenshotSide) return false;
  if (!isSurface24(source)) return false;
  createSurface(dest, width, height, 24);
  const Bitmap& from = source.bitmap;
  for (int32_t y = 0; y < height; ++y) {
    int32_t y0, y1;
    coveredSpan(y, height, from.height, y0, y1);
    uint8_t* out = dest.bitmap.rowFromTop(y);
    for (int32_t x = 0; x < width; ++x) {
      int32_t x0, x1;
      coveredSpan(x, width, from.width, x0, x1);
      uint64_t sum[3] = {0, 0, 0};
      for (int32_t sy = y0; sy < y1; ++sy) {
        const uint8_t* row = from.rowFromTop(sy);
        for (int32_t sx = x0; sx < x1; ++sx)
          for (int32_t c = 0; c < 3; ++c) sum[c] += row[sx * 3 + c];
      }
      // Each span holds at least one pixel, so count is never 0.
      const uint64_t count = uint64_t(y1 - y0) * uint64_t(x1 - x0);
      // Adding count/2 rounds the mean to the nearest value instead of truncating it.
      for (int32_t c = 0; c < 3; ++c) out[x * 3 + c] = uint8_t((sum[c] + count / 2) / count);
    }
  }
  return true;
}
