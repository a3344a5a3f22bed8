// The draw commands (into the display surface, shown at `draw` or the next
// repaint), `blt` (the button picture stretched straight into the window),
// and the window's own picture that direct drawing changes.
#include "graphics/draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "graphics/blit.h"
#include "graphics/image.h"
#include "graphics/plugin_draw.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/platform.h"

namespace {

constexpr const char* kBgCopyTag = "*bgcpy";  // bgTag after bgcopy: the background came from the window

// ---- stretching

// ceil(a / b) for b > 0.
int64_t ceilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// The destination offsets [first, last) of one axis of a stretch that land
// inside the destination (origin + i in 0..destSize-1) and whose source index
// start + i * sourceLength / length lies inside 0..sourceSize-1. The mapping
// never decreases, so the kept offsets are one run.
struct AxisRun {
  int64_t first = 0, last = 0;
};

AxisRun mapAxis(int64_t origin, int64_t length, int64_t destSize, int64_t start, int64_t sourceLength,
                int64_t sourceSize) {
  AxisRun run;
  run.first = std::max({int64_t(0), -origin, ceilDiv(-start * length, sourceLength)});
  run.last = std::min({length, destSize - origin, ceilDiv((sourceSize - start) * length, sourceLength)});
  return run;
}

int64_t sourceIndex(int64_t start, int64_t i, int64_t sourceLength, int64_t length) {
  return start + i * sourceLength / length;
}

// One destination row segment from source row `src`: a straight copy when
// the columns are not scaled, else one pixel per precomputed source column.
void stretchRow(uint8_t* d, const uint8_t* src, const Surface& source, const std::vector<int32_t>& columns,
                int64_t firstColumn, int64_t count, bool unscaled) {
  if (source.bitmap.bitCount == 8) {
    const uint8_t* palette = source.bitmap.palette.data();
    for (int64_t k = 0; k < count; ++k, d += 3) {
      const int32_t column = unscaled ? int32_t(firstColumn + k) : columns[size_t(k)];
      std::memcpy(d, palette + size_t(src[column]) * 4, 3);
    }
    return;
  }
  if (unscaled) {
    std::memcpy(d, src + size_t(firstColumn) * 3, size_t(count) * 3);
    return;
  }
  // Four bytes at a time while the fourth lands on the next destination pixel
  // (written over next) and lies inside the source row; the columns never
  // decrease, so that holds for a leading run.
  int64_t k = 0;
  const int32_t lastColumn = source.bitmap.width - 1;
  for (; k + 1 < count && columns[size_t(k)] < lastColumn; ++k, d += 3)
    std::memcpy(d, src + size_t(columns[size_t(k)]) * 3, 4);
  for (; k < count; ++k, d += 3) {
    const uint8_t* s = src + size_t(columns[size_t(k)]) * 3;
    d[0] = s[0], d[1] = s[1], d[2] = s[2];
  }
}

// ---- arguments

int32_t readNextNumber(Engine& e) {
  expectComma(e);
  return readNumber(e);
}

bool followsComma(Engine& e) {
  if (skipSpaces(e) != ',') return false;
  expectComma(e);
  return true;
}

// The head of the drawsp commands: sprite n, the cell and alpha asked for,
// and the sprite's own alpha from before.
struct DrawnSprite {
  Surface* surface = nullptr;
  int32_t cell = 0, alpha = 0;
  int32_t keptAlpha = -1;
};

DrawnSprite readDrawnSprite(Engine& e) {
  DrawnSprite d;
  d.surface = &e.scene.sprites[size_t(readSpriteNumber(e))].surface;
  d.keptAlpha = d.surface->alpha;
  d.cell = readNextNumber(e);
  d.alpha = readNextNumber(e);
  return d;
}

// ---- commands

void cmdDrawclear(Engine& e) { drawClear(e.screen); }

void cmdDrawfill(Engine& e) {
  const int32_t red = readNumber(e);
  const int32_t green = readNextNumber(e);
  const int32_t blue = readNextNumber(e);
  drawFill(e.screen, red, green, blue);
}

void cmdDrawbg(Engine& e) { drawBG(e.screen); }

void cmdDrawbg2(Engine& e) {
  const int32_t cx = readNumber(e);
  const int32_t cy = readNextNumber(e);
  const int32_t scaleX = readNextNumber(e);
  const int32_t scaleY = readNextNumber(e);
  const int32_t angle = readNextNumber(e);
  drawBG2(e.screen, cx, cy, scaleX, scaleY, angle);
}

// drawsp n, cell, alpha, x, y: cell and alpha stay set.
void cmdDrawsp(Engine& e) {
  const DrawnSprite d = readDrawnSprite(e);
  const int32_t x = readNextNumber(e);
  const int32_t y = readNextNumber(e);
  drawSP(e.screen, *d.surface, d.cell, d.alpha, x, y);
}

// drawsp2 n, cell, alpha, cx, cy, scaleX, scaleY, angle: the cell stays, the
// sprite's own alpha comes back.
void cmdDrawsp2(Engine& e) {
  const DrawnSprite d = readDrawnSprite(e);
  int32_t v[5];
  for (int32_t& a : v) a = readNextNumber(e);
  drawSP2(e.screen, *d.surface, d.cell, d.alpha, v[0], v[1], v[2], v[3], v[4]);
  d.surface->alpha = d.keptAlpha;
}

// drawsp3 n, cell, alpha, cx, cy, a, b, c, d (the matrix in thousandths):
// likewise.
void cmdDrawsp3(Engine& e) {
  const DrawnSprite d = readDrawnSprite(e);
  int32_t v[6];
  for (int32_t& a : v) a = readNextNumber(e);
  limitCellAndAlpha(*d.surface, d.cell, d.alpha);
  blitAffine(*d.surface, e.screen.displaySurface, v[0], v[1], v[2], v[3], v[4], v[5]);
  d.surface->alpha = d.keptAlpha;
}

void cmdDrawtext(Engine& e) { drawWindowLayerOn(e, e.screen.displaySurface, nullptr); }

void cmdDraw(Engine& e) { presentDisplay(e); }

void copyWindowToDisplay(Engine& e) {
  Surface& display = e.screen.displaySurface;
  copyBlock(display, 0, 0, display.bitmap.width, display.bitmap.height, windowPicture(e), 0, 0);
}

void cmdOfscpy(Engine& e) { copyWindowToDisplay(e); }

// The window's picture becomes the display and the background.
void cmdBgcopy(Engine& e) {
  copyWindowToDisplay(e);
  Surface& bg = e.screen.bgSurface;
  if (!isSurface24(bg) || bg.bitmap.width != e.screen.width || bg.bitmap.height != e.screen.height)
    createSurface(bg, e.screen.width, e.screen.height, 24);
  copyBlock(bg, 0, 0, e.screen.width, e.screen.height, e.screen.displaySurface, 0, 0);
  bg.tag.clear();
  e.scene.bgTag = kBgCopyTag;
}

// blt x, y, w, h, sx, sy [, sw, sh]
void cmdBlt(Engine& e) {
  const int32_t x = readNumber(e);
  const int32_t y = readNextNumber(e);
  const int32_t w = readNextNumber(e);
  const int32_t h = readNextNumber(e);
  const int32_t sx = readNextNumber(e);
  const int32_t sy = readNextNumber(e);
  int32_t sw = w, sh = h;
  if (followsComma(e)) {
    sw = readNumber(e);
    sh = readNextNumber(e);
  }
  const Surface& source = e.images.buttonImage;
  if (!isSurface24(source) && !isSurface8(source)) return;
  stretchBlock(windowPicture(e), x, y, w, h, source, sx, sy, sw, sh);
  e.draw.windowPicturePending = true;
}

const CommandDef kDefs[] = {
    {"drawclear", cmdDrawclear}, {"drawfill", cmdDrawfill}, {"drawbg", cmdDrawbg},   {"drawbg2", cmdDrawbg2},
    {"drawsp", cmdDrawsp},       {"drawsp2", cmdDrawsp2},   {"drawsp3", cmdDrawsp3}, {"drawtext", cmdDrawtext},
    {"draw", cmdDraw},           {"ofscpy", cmdOfscpy},     {"ofscopy", cmdOfscpy},  {"bgcopy", cmdBgcopy},
    {"bgcpy", cmdBgcopy},        {"blt", cmdBlt},
};

}  // namespace

void stretchBlock(Surface& dest, int32_t x, int32_t y, int32_t w, int32_t h, const Surface& source, int32_t sx,
                  int32_t sy, int32_t sw, int32_t sh) {
  if (!isSurface24(dest) || (!isSurface24(source) && !isSurface8(source))) return;
  if (w < 1 || h < 1 || sw < 1 || sh < 1) return;
  const Bitmap& sb = source.bitmap;
  const AxisRun cols = mapAxis(x, w, dest.bitmap.width, sx, sw, sb.width);
  const AxisRun rows = mapAxis(y, h, dest.bitmap.height, sy, sh, sb.height);
  if (cols.first >= cols.last || rows.first >= rows.last) return;
  const int64_t count = cols.last - cols.first;
  const bool unscaled = sw == w;
  std::vector<int32_t> columns;
  if (!unscaled) {
    columns.resize(size_t(count));
    for (int64_t k = 0; k < count; ++k) columns[size_t(k)] = int32_t(sourceIndex(sx, cols.first + k, sw, w));
  }
  const int64_t firstColumn = sourceIndex(sx, cols.first, sw, w);
  const size_t rowBytes = size_t(count) * 3;
  const uint8_t* previous = nullptr;
  int64_t previousSource = -1;
  for (int64_t i = rows.first; i < rows.last; ++i) {
    const int64_t src = sourceIndex(sy, i, sh, h);
    uint8_t* d = dest.bitmap.rowFromTop(int32_t(y + i)) + size_t(x + cols.first) * 3;
    // An enlarged row repeats the row above it.
    if (src == previousSource) {
      std::memcpy(d, previous, rowBytes);
    } else {
      stretchRow(d, sb.rowFromTop(int32_t(src)), source, columns, firstColumn, count, unscaled);
    }
    previous = d;
    previousSource = src;
  }
}

Surface& windowPicture(Engine& e) {
  DrawState& d = e.draw;
  Surface& w = d.windowPicture;
  const uint64_t frame = plat::presentCount();
  const int32_t width = e.screen.width, height = e.screen.height;
  const bool sized = isSurface24(w) && w.bitmap.width == width && w.bitmap.height == height;
  if (d.windowPictureTaken && d.windowPictureFrame == frame && sized) return w;
  if (!sized) createSurface(w, width, height, 24);
  const plat::FrameView shown = plat::shownFrame();
  if (shown.pixels != nullptr && shown.width == width && shown.height == height && shown.stride >= width * 3) {
    for (int32_t row = 0; row < height; ++row)
      std::memcpy(w.bitmap.pixels.data() + size_t(row) * size_t(w.bitmap.stride),
                  shown.pixels + size_t(row) * size_t(shown.stride), size_t(width) * 3);
  } else {
    std::fill(w.bitmap.pixels.begin(), w.bitmap.pixels.end(), uint8_t(0));
  }
  d.windowPictureTaken = true;
  d.windowPictureFrame = frame;
  d.windowPicturePending = false;
  return w;
}

void showWindowPicture(Engine& e) {
  DrawState& d = e.draw;
  if (!d.windowPicturePending) return;
  d.windowPicturePending = false;
  // Something else was shown since the drawing: the window no longer has it.
  if (!d.windowPictureTaken || d.windowPictureFrame != plat::presentCount()) return;
  const Bitmap& b = d.windowPicture.bitmap;
  plat::presentFrame({b.pixels.data(), b.width, b.height, b.stride});
  d.windowPictureFrame = plat::presentCount();
}

const CommandGroup kDrawCommands = makeCommandGroup(kDefs);
