// libFuzzer target for the JPEG and PNG decoders. The first byte picks the
// decoder (even: JPEG, odd: PNG) and the cell count; the rest is the file.
// Whatever decodes must have the size its bitmap claims and draw cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/blit.h"
#include "graphics/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t knob = data[0];
  const int32_t cells = 1 + (knob >> 1) % 4;
  Surface s;
  std::string reason;
  bool hasAlpha = false;
  const bool ok = knob & 1 ? decodePng(data + 1, size - 1, cells, s, hasAlpha, reason)
                           : decodeJpeg(data + 1, size - 1, s, reason);
  if (!ok) {
    if (s.hasImage || reason.empty()) std::abort();  // a failure leaves the surface empty, with a reason
    return 0;
  }
  if (s.bitmap.pixels.size() != s.bitmap.imageSize()) std::abort();
  s.cellCount = cells;
  s.transMode = hasAlpha ? kTransAlpha : kTransLeftUp;
  Surface screen;
  createSurface(screen, 40, 30);
  blitSprite(s, screen, nullptr, -2, -1);
  return 0;
}
