// The bars and numbers drawn over the composed scene: their tables.
#pragma once
#include <cstdint>

constexpr int32_t kOverlaySlots = 100;     // bar and number slots 0..99

// One status bar: a filled part of a rectangle, in proportion to value / maximum.
struct Bar {
  int32_t value = 0;
  int32_t x = -1;             // -1 = slot free
  int32_t y = 0;
  int32_t width = 0, height = 0;
  int32_t maximum = 0;
  uint32_t colour = 0;        // 0xRRGGBB
};

// One number printed over the scene in three character cells.
struct NumberOverlay {
  int32_t value = 0;
  int32_t x = -1;             // -1 = slot free
  int32_t y = 0;
  int32_t w = 0, h = 0;       // one character cell
  uint32_t colour = 0;        // 0xRRGGBB
};

// The bars and numbers the compositor draws after the sprites.
struct SceneOverlays {
  Bar bars[kOverlaySlots];
  NumberOverlay numbers[kOverlaySlots];
};
