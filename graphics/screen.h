// The screen-sized buffers the engine draws into, and their creation.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/blit.h"
#include "graphics/surface.h"

constexpr int32_t kGlyphSurfaceSide = 128;

struct Engine;
struct ScriptHeader;

struct ScreenBuffers {
  int32_t width = 640, height = 480; // the screen's size, from the script's header
  Surface displaySurface;     // what the window shows; repaints copy from it
  Surface sceneSurface;       // the composed scene; the source of every transition
  Surface bgSurface;          // the current background image or colour
  Surface effectSurface;      // work copy of the old picture during blended transitions
  Surface textLayerSurface;   // glyph colours of the text window, black where no text is
  std::vector<uint8_t> textCoverage;  // one coverage byte per screen pixel, row-major from the top
  Surface glyphSurface;       // 128 x 128 glyph rendering scratch
  Surface screenshotSurface;  // `getscreenshot`: the display scaled for a save screen
  DirtyRect dirtyRect;        // pending refresh rectangle, inclusive; all zero = empty
};

// (Re)creates every buffer at width x height, 24-bit and black (the glyph
// scratch at 128 x 128), zeroes the coverage and empties the dirty rectangle.
// Whatever the buffers held before is gone; their storage is reused.
void createScreenBuffers(ScreenBuffers& screen, int32_t width, int32_t height);
// The screen buffers at the size the script's header gives, divided by the
// run policy's divisor.
void createScriptScreen(Engine& e, const ScriptHeader& header);

// addDirtyRect limited to the screen.
void addDirtyRect(ScreenBuffers& screen, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Shows the display surface in the window.
void presentDisplay(Engine& e);

// The screen's command: testfunc.
struct CommandGroup;
extern const CommandGroup kScreenCommands;
