// The pixel side of the drawing callbacks exported to plug-ins.
#include "graphics/plugin_draw.h"

#include <algorithm>
#include <cstring>

#include "graphics/blit.h"

void allocDIB(const Surface& loaded, DibCopy& out) {
  // The record is reset first, so a surface with no image or no pixels leaves every field zero and
  // pixels null.
  out = DibCopy{};
  const Bitmap& b = loaded.bitmap;
  if (!loaded.hasImage || b.pixels.empty()) return;
  // The copy is limited to the smaller of the computed image size and the bytes actually held, so
  // it never reads past the pixel vector.
  const size_t size = std::min(b.imageSize(), b.pixels.size());
  out.pixels = new uint8_t[size];
  std::memcpy(out.pixels, b.pixels.data(), size);
  out.width = b.width, out.height = b.height, out.paletteCount = b.paletteCount;
}

void freeDIB(DibCopy& dib) {
  delete[] dib.pixels;
  // Resetting after the delete makes a second call harmless, since delete[] of the null pointer it
  // leaves does nothing.
  dib = DibCopy{};
}

void drawBG(ScreenBuffers& screen) {
  const Bitmap& display = screen.displaySurface.bitmap;
  // The block is sized by displaySurface, not by bgSurface.
  copyBlock(screen.displaySurface, 0, 0, display.width, display.height, screen.bgSurface, 0, 0);
}

void drawBG2(ScreenBuffers& screen, int32_t cx, int32_t cy, int32_t scaleX, int32_t scaleY, int32_t angle) {
  Surface& bg = screen.bgSurface;
  // These settings stay on bgSurface after the call returns.
  bg.transMode = kTransCopy;
  bg.cellCount = 1;
  bg.cell = 0;
  bg.alpha = 255;
  blitRotated(bg, screen.displaySurface, cx, cy, scaleX, scaleY, angle);
}

void limitCellAndAlpha(Surface& sprite, int32_t cell, int32_t alpha) {
  // The upper bound is cellCount itself, not cellCount - 1: with 4 cells, 7 becomes 4 and -2
  // becomes 0; a negative cellCount gives the bound 0.
  sprite.cell = std::clamp(cell, 0, std::max(sprite.cellCount, 0));
  sprite.alpha = std::clamp(alpha, 0, 255);
}

void drawSP(ScreenBuffers& screen, Surface& sprite, int32_t cell, int32_t alpha, int32_t x, int32_t y) {
  limitCellAndAlpha(sprite, cell, alpha);
  blitSprite(sprite, screen.displaySurface, nullptr, x, y);
}

void drawSP2(ScreenBuffers& screen, Surface& sprite, int32_t cell, int32_t alpha, int32_t cx, int32_t cy,
             int32_t scaleX, int32_t scaleY, int32_t angle) {
  limitCellAndAlpha(sprite, cell, alpha);
  blitRotated(sprite, screen.displaySurface, cx, cy, scaleX, scaleY, angle);
}

void drawClear(ScreenBuffers& screen) { drawFill(screen, 0, 0, 0); }

void drawFill(ScreenBuffers& screen, int32_t red, int32_t green, int32_t blue) {
  Surface& display = screen.displaySurface;
  // Red fills the low byte, green the next and blue the third: 255, 128, 0 gives 0x0080FF, and
  // 0x1FF as red counts as 0xFF.
  const uint32_t colour = uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
  fillSurface(display, 0, 0, display.bitmap.width, display.bitmap.height, colour);
}

void bltBGTo(const ScreenBuffers& screen, Surface& target) { bltSpriteTo(screen.bgSurface, target); }

void bltSpriteTo(const Surface& sprite, Surface& target) {
  copyBlock(target, 0, 0, sprite.bitmap.width, sprite.bitmap.height, sprite, 0, 0);
}

void renderSprite(ScreenBuffers& screen, Surface& sprite, int32_t cell, int32_t x, int32_t y, int32_t alpha) {
  // Unlike drawSP and drawSP2, cell and alpha are stored without limits.
  sprite.cell = cell;
  sprite.alpha = alpha;
  // Computed in 64 bits: the plug-in may pass any position.
  const int64_t right = int64_t(x) + visibleCellWidth(sprite) - 1;
  const int64_t bottom = int64_t(y) + sprite.bitmap.height - 1;
  // Right and bottom are held at INT32_MAX: x = INT32_MAX - 2 with a 10-pixel cell would otherwise
  // give INT32_MAX + 7.
  const ClipRect own{x, y, int32_t(std::min<int64_t>(right, INT32_MAX)), int32_t(std::min<int64_t>(bottom, INT32_MAX))};
  blitSprite(sprite, screen.sceneSurface, &own, x, y);
}

int32_t getSpriteData(const Surface& sprite, int32_t& width, int32_t& height, int32_t& cells) {
  width = visibleCellWidth(sprite);
  height = sprite.bitmap.height;
  cells = sprite.cellCount;
  return sprite.cellCount;
}
