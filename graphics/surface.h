// Surfaces: device-independent bitmaps (bottom-up BGR rows padded to 4 bytes,
// 8-bit palette images kept as loaded) with the per-image drawing attributes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/bitmap.h"

// Transparency modes of a surface (`transMode`).
constexpr int32_t kTransLeftUp = 0;     // key = top-left pixel of the bitmap
constexpr int32_t kTransAlpha = 1;      // mask in the right half of every cell
constexpr int32_t kTransKeyColour = 2;  // key = keyRed/keyGreen/keyBlue, or keyIndex on 8-bit images
constexpr int32_t kTransCopy = 3;       // opaque
constexpr int32_t kTransRightUp = 4;    // key = top-right pixel of the bitmap

struct Surface {
  std::string tag;               // the image tag whose image this holds; empty = no image
  uint32_t lastCellTime = 0;     // ms of the last cell change (and of the load)
  int32_t cellStep = 1;          // +1 or -1: direction of cell animation
  int32_t keyRed = 0, keyGreen = 0, keyBlue = 0;  // transparent colour of mode keyColour
  int32_t keyIndex = 0;          // transparent palette index on 8-bit images
  bool hasImage = false;         // the surface holds a picture; drawing needs one
  Bitmap bitmap;                 // the pixels
  int32_t premultiplied = 0;     // colour half already multiplied by its opacity
  int32_t transMode = 3;         // 0 leftup, 1 alpha, 2 keyColour, 3 copy, 4 rightup
  int32_t alpha = -1;            // -1 none; 0..255 extra opacity
  int32_t cell = 0;              // current animation cell
  int32_t cellCount = 1;         // cells side by side in the bitmap
  int32_t cellInterval = 0;      // ms per cell; -1 per-cell times; 0xFFFFFF never advances
  std::vector<int32_t> cellIntervals;  // per-cell times, or empty
  int32_t loopMode = 0;          // 0 wrap, 1 stop at last, 2 ping-pong, 3 no automatic advance
};

// Frees whatever the surface held and gives it a zeroed (black) bitmap of the
// given size and bit count. Cell, mode and tag fields are left as they were.
void createSurface(Surface& s, int32_t width, int32_t height, int32_t bitCount = 24);
// Releases the bitmap; the surface holds no image afterwards, `premultiplied`
// and `tag` are cleared.
void destroySurface(Surface& s);
// destroySurface, then every drawing attribute back to the state of a new record.
void resetSurface(Surface& s);

// True when the surface holds 24-bit pixels the blits can read or write.
bool isSurface24(const Surface& s);
// True when the surface holds 8-bit palette pixels the blits can read.
bool isSurface8(const Surface& s);

// width / cellCount; a cell count below 1 counts as 1.
int32_t cellWidth(const Surface& s);
// The drawn width of one cell: cellWidth, halved in alpha mode because the
// mask occupies the right half of every cell.
int32_t visibleCellWidth(const Surface& s);

// Fills left..right-1 x top..bottom-1 (clipped to the bitmap) with `colour`
// given as 0x00BBGGRR, and empties `tag` so the next load of any tag reloads.
// On an 8-bit surface the nearest palette entry is used.
void fillSurface(Surface& s, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour);

// Loads a BMP file image (decodeBmp) as the surface's picture. On failure
// the surface is left empty, false is returned and `reason` (when given)
// says why.
bool loadBmpMemory(Surface& s, const uint8_t* bytes, size_t size, std::string* reason = nullptr);
// The same from a file on the host; a missing file is a failure too.
bool loadBmpFile(Surface& s, const std::string& hostPath, std::string* reason = nullptr);
