// Colour filters over the composed scene (`nega`, `monocro`), the bars and
// numbers drawn over it, their tables and commands, and the recolouring of a
// sprite by a gradient (`sp_rgb_gradation`).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/blit.h"
#include "graphics/surface.h"

struct Engine;

constexpr int32_t kOverlaySlots = 100;     // bar and number slots 0..99
constexpr int32_t kNumberCharacters = 3;   // a number is printed "%3d": three character cells
constexpr int32_t kMaxNumberGlyph = 512;   // larger character cells of a number are not drawn

// Filter modes of `nega`.
constexpr int32_t kNegaOff = 0;
constexpr int32_t kNegaBeforeMonocro = 1;
constexpr int32_t kNegaAfterMonocro = 2;

// One status bar: a filled part of a rectangle, in proportion to value / maximum.
struct Bar {
  int32_t value = 0;
  int32_t x = -1;             // -1 = slot free
  int32_t y = 0;
  int32_t width = 0, height = 0;
  int32_t maximum = 0;
  uint32_t colour = 0;        // 0xRRGGBB
  bool operator==(const Bar&) const = default;
};

// One number printed over the scene in three character cells.
struct NumberOverlay {
  int32_t value = 0;
  int32_t x = -1;             // -1 = slot free
  int32_t y = 0;
  int32_t w = 0, h = 0;       // one character cell
  uint32_t colour = 0;        // 0xRRGGBB
  bool operator==(const NumberOverlay&) const = default;
};

// The bars and numbers the compositor draws after the sprites.
struct SceneOverlays {
  Bar bars[kOverlaySlots];
  NumberOverlay numbers[kOverlaySlots];
  std::vector<uint8_t> numberScratch;  // a number drawn at three times its size (coverage bytes)
};

// The filters over rectangle `r` (inclusive, inside `scene`): with
// kNegaBeforeMonocro every byte is inverted first; with `monocro` each pixel
// becomes T[(b + g + r) / 3][tint channel] (tint 0xRRGGBB); with
// kNegaAfterMonocro every byte is inverted last.
void applyColourFilters(Surface& scene, const ClipRect& r, int32_t negaMode, bool monocro, uint32_t tint);
// The bars in use, filled over `r` of `scene` (a 24-bit screen-sized surface).
void drawBars(const SceneOverlays& o, Surface& scene, const ClipRect& r);
// The numbers in use over `r` of `scene`: each drawn white on black at three
// times the size, filtered 1 2 1 / 2 4 2 / 1 2 1 down to coverage v, and put
// on the scene as min(255, T[t][255 - v] + T[colour][v]).
void drawNumbers(SceneOverlays& o, Surface& scene, const ClipRect& r);

// Adds "filters", "bars" and "numbers" members (each preceded by a comma) to
// the scene section of the state dump.
void appendOverlayJson(const Engine& e, std::string& json);

// The filter, bar, number and gradient commands.
struct CommandGroup;
extern const CommandGroup kFilterCommands;
