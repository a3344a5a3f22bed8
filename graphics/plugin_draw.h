// The pixel side of the drawing callbacks exported to plug-ins (AllocDIB,
// DrawSP, RenderSprite, ...): plain operations over surfaces. The exported C
// entry points find the running engine and call these.
#pragma once
#include <cstdint>

#include "graphics/screen.h"
#include "graphics/surface.h"

// A plug-in's own copy of a picture's pixel bytes (AllocDIB / FreeDIB).
struct DibCopy {
  int32_t width = 0;
  int32_t height = 0;
  int32_t paletteCount = 0;
  uint8_t* pixels = nullptr;  // stride * height bytes on the heap, owned by the plug-in until freeDIB
};

// Hands out a heap copy of the pixels of `loaded` (the picture AllocDIB
// loaded); every field zero when it holds no image.
void allocDIB(const Surface& loaded, DibCopy& out);
// Frees the copy made by allocDIB and zeroes the record.
void freeDIB(DibCopy& dib);

// DrawBG: bgSurface copied into displaySurface at 0,0.
void drawBG(ScreenBuffers& screen);
// DrawBG2: bgSurface set to copy mode, one cell, cell 0, alpha 255, then
// rotated and scaled into displaySurface.
void drawBG2(ScreenBuffers& screen, int32_t cx, int32_t cy, int32_t scaleX, int32_t scaleY, int32_t angle);
// The limits DrawSP, DrawSP2 and the drawsp commands put on what they are
// asked for: cell above cellCount -> cellCount, negative -> 0; alpha 0..255.
void limitCellAndAlpha(Surface& sprite, int32_t cell, int32_t alpha);
// DrawSP: the sprite's cell (above cellCount -> cellCount, negative -> 0) and
// alpha (limited to 0..255) are set and kept; then it is drawn into
// displaySurface at (x, y) with the whole screen as clip.
void drawSP(ScreenBuffers& screen, Surface& sprite, int32_t cell, int32_t alpha, int32_t x, int32_t y);
// DrawSP2: the same limits, then a rotated blit centred at (cx, cy).
void drawSP2(ScreenBuffers& screen, Surface& sprite, int32_t cell, int32_t alpha, int32_t cx, int32_t cy,
             int32_t scaleX, int32_t scaleY, int32_t angle);
// DrawClear / DrawFill: displaySurface filled black / with the colour made of
// the low byte of each argument; its tag is emptied.
void drawClear(ScreenBuffers& screen);
void drawFill(ScreenBuffers& screen, int32_t red, int32_t green, int32_t blue);
// BltBGTo / BltSpriteTo: the background, or the sprite's whole bitmap (all
// cells), copied at its own size to `target` at 0,0.
void bltBGTo(const ScreenBuffers& screen, Surface& target);
void bltSpriteTo(const Surface& sprite, Surface& target);
// RenderSprite: cell and alpha stored as given, then the sprite drawn into
// sceneSurface at (x, y), clipped to the cell's own rectangle there.
void renderSprite(ScreenBuffers& screen, Surface& sprite, int32_t cell, int32_t x, int32_t y, int32_t alpha);
// GetSpriteData: visible cell width, height and cell count; returns the count.
int32_t getSpriteData(const Surface& sprite, int32_t& width, int32_t& height, int32_t& cells);
