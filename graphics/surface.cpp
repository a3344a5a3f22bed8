// Surface creation, destruction, solid fills and loading BMP files.
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

void createSurface(Surface& s, int32_t width, int32_t height, int32_t bitCount) {
  createBitmap(s.bitmap, width, height, bitCount);
  s.hasImage = true;
}

void destroySurface(Surface& s) {
  s.bitmap.pixels.clear();
  // shrink_to_fit releases the pixel memory instead of keeping its capacity.
  s.bitmap.pixels.shrink_to_fit();
  s.bitmap.width = s.bitmap.height = s.bitmap.stride = 0;
  s.bitmap.bitCount = 24;
  s.bitmap.paletteCount = 0;
  s.bitmap.palette.clear();
  s.hasImage = false;
  s.premultiplied = 0;
  s.tag.clear();
}

void resetSurface(Surface& s) {
  destroySurface(s);
  s.cellStep = 1;
  s.cellCount = 1;
  s.lastCellTime = 0;
  s.transMode = kTransCopy;
  s.alpha = -1;
  s.cell = 0;
  s.cellInterval = 0;
  s.loopMode = 0;
  s.cellIntervals.clear();
}

// Both checks also confirm the pixel array really is stride * height bytes,
// so a blit can trust the geometry it reads from the record.
bool isSurface24(const Surface& s) {
  // imageSize is compared against the real pixel array, so a record with a stride or height larger
  // than its storage is refused.
  const Bitmap& b = s.bitmap;
  return s.hasImage && b.bitCount == 24 && b.paletteCount == 0 && b.width > 0 && b.height > 0 &&
         b.stride >= b.width * 3 && b.pixels.size() >= b.imageSize();
}

bool isSurface8(const Surface& s) {
  const Bitmap& b = s.bitmap;
  return s.hasImage && b.bitCount == 8 && b.paletteCount == 256 && b.width > 0 && b.height > 0 &&
         b.stride >= b.width && b.pixels.size() >= b.imageSize();
}

int32_t cellWidth(const Surface& s) {
  // Integer division drops leftover columns: 300 wide with 4 cells gives 75.
  return s.bitmap.width / (s.cellCount < 1 ? 1 : s.cellCount);
}

int32_t visibleCellWidth(const Surface& s) {
  int32_t w = cellWidth(s);
  // In alpha mode each cell's right half is its mask, so 75 becomes 37.
  return s.transMode == kTransAlpha ? w / 2 : w;
}

// Palette entries are 4 bytes in blue, green, red order. The entry with the least squared RGB
// distance wins; on ties, the lowest index is kept.
static uint8_t nearestPaletteIndex(const Bitmap& b, uint8_t blue, uint8_t green, uint8_t red) {
  int32_t best = 0, bestDistance = 1 << 30;
  for (int32_t i = 0; i < b.paletteCount && i < 256; ++i) {
    const uint8_t* p = &b.palette[size_t(i) * 4];
    int32_t db = p[0] - blue, dg = p[1] - green, dr = p[2] - red;
    int32_t distance = db * db + dg * dg + dr * dr;
    if (distance < bestDistance) bestDistance = distance, best = i;
  }
  return uint8_t(best);
}

// Right and bottom are exclusive. The tag is cleared even when nothing is filled or the depth is
// neither 8 nor 24 bits.
void fillSurface(Surface& s, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
  s.tag.clear();
  Bitmap& b = s.bitmap;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > b.width) right = b.width;
  if (bottom > b.height) bottom = b.height;
  if (left >= right || top >= bottom) return;
  // The colour's low byte is red, so 0x332211 fills red 0x11, green 0x22, blue 0x33.
  const uint8_t red = uint8_t(colour), green = uint8_t(colour >> 8), blue = uint8_t(colour >> 16);
  if (isSurface24(s)) {
    const int32_t n = (right - left) * 3;
    for (int32_t y = top; y < bottom; ++y) {
      uint8_t* row = b.rowFromTop(y) + size_t(left) * 3;
      for (int32_t i = 0; i < n; i += 3) row[i] = blue, row[i + 1] = green, row[i + 2] = red;
    }
  } else if (isSurface8(s)) {
    const uint8_t index = nearestPaletteIndex(b, blue, green, red);
    for (int32_t y = top; y < bottom; ++y) std::memset(b.rowFromTop(y) + left, index, size_t(right - left));
  }
}

// ---- BMP files

static bool failLoad(Surface& s, std::string* reason, const char* why) {
  destroySurface(s);
  if (reason) *reason = why;
  return false;
}

bool loadBmpMemory(Surface& s, const uint8_t* bytes, size_t size, std::string* reason) {
  std::string why;
  Bitmap picture;
  // The picture is decoded into a separate bitmap. On failure the surface is emptied and `reason`
  // gets the decoder's message.
  if (!decodeBmp(bytes, size, picture, why)) return failLoad(s, reason, why.c_str());
  s.bitmap = std::move(picture);
  s.hasImage = true;
  return true;
}

bool loadBmpFile(Surface& s, const std::string& hostPath, std::string* reason) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return failLoad(s, reason, "BMP: file not found");
  // The whole file is read into memory before decoding.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() reports a read failure. Reaching end-of-file alone is not an error here.
  if (in.bad()) return failLoad(s, reason, "BMP: read error");
  return loadBmpMemory(s, bytes.data(), bytes.size(), reason);
}
