// The screen buffers: their creation, the dirty rectangle, showing the
// display surface in the window, and `testfunc`, which reports the screen's size.
#include "graphics/screen.h"

#include <algorithm>
#include <cstdio>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/error.h"
#include "engine/script_buffer.h"
#include "graphics/movie_player.h"
#include "platform/platform.h"
#include "sound/movie.h"

namespace {

// Makes `s` a new black 24-bit surface over its old pixel storage: every
// start-up cycle (and every run of a fuzz target) makes the screen again,
// and fresh megabytes each time cost more than the drawing.
void remakeSurface(Surface& s, int32_t width, int32_t height) {
  std::vector<uint8_t> storage = std::move(s.bitmap.pixels);
  s = Surface{};
  s.bitmap.pixels = std::move(storage);
  createSurface(s, width, height, 24);
}

}  // namespace

void createScreenBuffers(ScreenBuffers& screen, int32_t width, int32_t height) {
  screen.width = width;
  screen.height = height;
  for (Surface* s : {&screen.displaySurface, &screen.sceneSurface, &screen.bgSurface, &screen.effectSurface,
                     &screen.textLayerSurface}) {
    remakeSurface(*s, width, height);
  }
  remakeSurface(screen.glyphSurface, kGlyphSurfaceSide, kGlyphSurfaceSide);
  screen.textCoverage.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
  screen.dirtyRect = DirtyRect{};
}

void createScriptScreen(Engine& e, const ScriptHeader& header) {
  createScreenBuffers(e.screen, header.width / e.policy.screenDivisor, header.height / e.policy.screenDivisor);
}

void addDirtyRect(ScreenBuffers& screen, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  addDirtyRect(screen.dirtyRect, left, top, right, bottom, screen.width, screen.height);
}

void presentDisplay(Engine& e) {
  const Surface& d = e.screen.displaySurface;
  if (!d.hasImage) return;
  // A movie on show stays over the game's picture, as a window of its own would.
  if (movieOnShow(e)) return presentDisplayWithMovie(e);
  plat::presentFrame({d.bitmap.pixels.data(), d.bitmap.width, d.bitmap.height, d.bitmap.stride});
}

namespace {

// testfunc: a debugging aid that ends the game with a report of the screen's
// width and height ("%d %d" as both title and message).
void cmdTestfunc(Engine& e) {
  char text[32];
  std::snprintf(text, sizeof text, "%d %d", int(e.screen.width), int(e.screen.height));
  reportError(e, text, text);
}

const CommandDef kDefs[] = {{"testfunc", cmdTestfunc}};

}  // namespace

const CommandGroup kScreenCommands = makeCommandGroup(kDefs);
