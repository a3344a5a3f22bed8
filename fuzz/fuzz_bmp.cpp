// libFuzzer target for the BMP reader: any bytes either load or fail cleanly,
// and whatever loads can be drawn in every mode without touching memory
// outside the bitmaps.
#include <cstddef>
#include <cstdint>

#include "graphics/blit.h"
#include "graphics/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Surface picture;
  if (!loadBmpMemory(picture, data, size)) return 0;
  Surface screen;
  createSurface(screen, 64, 48);
  // Cells, opacity and position come from the input so the fuzzer steers them.
  const uint8_t knob = size ? data[size - 1] : 0;
  picture.cellCount = 1 + knob % 4;
  picture.cell = knob % 5;
  picture.alpha = knob & 1 ? -1 : knob;
  picture.keyIndex = knob;
  picture.premultiplied = knob >> 7;
  for (int32_t mode = 0; mode <= 5; ++mode) {
    picture.transMode = mode;
    blitSprite(picture, screen, nullptr, int32_t(knob % 40) - 20, int32_t(knob % 30) - 15);
    blitRotated(picture, screen, 32, 24, 50 + knob, 100, knob * 3);
  }
  blitAffine(picture, screen, 30, 20, 900, knob, -int32_t(knob), 1100);
  copyBlock(screen, -3, -3, 70, 70, picture, int32_t(knob % 7) - 3, 0);
  fillSurface(picture, -1, -1, picture.bitmap.width + 1, picture.bitmap.height + 1, 0x123456);
  return 0;
}
