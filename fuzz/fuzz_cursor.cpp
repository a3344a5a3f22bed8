// Fuzz target: arbitrary bytes as a cursor or animated-cursor file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/cursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CursorImage image;
  std::string reason;
  if (decodeCursorFile(data, size, image, reason)) {
    // A decoded picture is exactly as large as it says.
    if (image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) __builtin_trap();
  }
  return 0;
}
