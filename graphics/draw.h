// Drawing past the compositor: the draw commands, which paint into the
// display surface, and `blt`, which stretches part of the button picture
// straight into the window. The window's own picture is kept here while
// direct drawing changes it, and shown before the engine next waits.
#pragma once
#include <cstdint>

#include "graphics/surface.h"

struct Engine;

// Engine state of direct drawing.
struct DrawState {
  Surface windowPicture;           // the window's picture, taken when direct drawing first changes it
  uint64_t windowPictureFrame = 0; // plat::presentCount() when windowPicture last equalled the window
  bool windowPictureTaken = false; // windowPicture holds the window's picture of that frame
  bool windowPicturePending = false;  // drawn into since, and not shown yet
};

// The window's current picture, in e.draw.windowPicture: taken again from
// the last frame presented when anything was presented since it was taken.
// A window that never showed a frame is black.
Surface& windowPicture(Engine& e);
// Shows windowPicture when direct drawing changed it and nothing else was
// presented since. Every wait calls this before it waits, so a run of direct
// drawing reaches the window once, not once per command.
void showWindowPicture(Engine& e);

// Copies the rectangle (sx, sy, sw, sh) of `source` stretched over (x, y, w, h)
// of the 24-bit `dest`, nearest neighbour: destination column i takes source
// column sx + i * sw / w, rows alike. Destination pixels outside `dest` or
// whose source pixel lies outside `source` are left alone; a size below 1
// draws nothing. An 8-bit source is converted through its palette.
void stretchBlock(Surface& dest, int32_t x, int32_t y, int32_t w, int32_t h, const Surface& source, int32_t sx,
                  int32_t sy, int32_t sw, int32_t sh);

// The draw commands.
struct CommandGroup;
extern const CommandGroup kDrawCommands;
