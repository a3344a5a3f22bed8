// Surface creation, destruction, solid fills and the BMP reader.
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

void createSurface(Surface& s, int32_t width, int32_t height, int32_t bitCount) {
  Bitmap& b = s.bitmap;
  b.width = width < 0 ? 0 : width;
  b.height = height < 0 ? 0 : height;
  b.bitCount = bitCount;
  b.stride = ((b.width * bitCount + 31) / 32) * 4;
  b.paletteCount = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
  b.palette.fill(0);
  b.pixels.assign(size_t(b.stride) * size_t(b.height), 0);
  s.hasImage = true;
}

void destroySurface(Surface& s) {
  s.bitmap.pixels.clear();
  s.bitmap.pixels.shrink_to_fit();
  s.bitmap.width = s.bitmap.height = s.bitmap.stride = 0;
  s.bitmap.bitCount = 24;
  s.bitmap.paletteCount = 0;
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
  return s.bitmap.width / (s.cellCount < 1 ? 1 : s.cellCount);
}

int32_t visibleCellWidth(const Surface& s) {
  int32_t w = cellWidth(s);
  return s.transMode == kTransAlpha ? w / 2 : w;
}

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

void fillSurface(Surface& s, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
  s.tag.clear();
  Bitmap& b = s.bitmap;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > b.width) right = b.width;
  if (bottom > b.height) bottom = b.height;
  if (left >= right || top >= bottom) return;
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

// ---- BMP reader

static uint32_t readLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
static uint16_t readLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

static bool failLoad(Surface& s, std::string* reason, const char* why) {
  destroySurface(s);
  if (reason) *reason = why;
  return false;
}

static int32_t paletteCountFor(int32_t bitCount) {
  return bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
}

// Converts one row of 16-bit (x1r5g5b5) or 32-bit (b, g, r, x) pixels to 24-bit.
static void convertRowTo24(uint8_t* out, const uint8_t* in, int32_t width, int32_t bitCount) {
  if (bitCount == 32) {
    for (int32_t x = 0; x < width; ++x) out[x * 3] = in[x * 4], out[x * 3 + 1] = in[x * 4 + 1], out[x * 3 + 2] = in[x * 4 + 2];
    return;
  }
  for (int32_t x = 0; x < width; ++x) {
    uint32_t v = readLe16(in + x * 2);
    uint32_t b5 = v & 31, g5 = (v >> 5) & 31, r5 = (v >> 10) & 31;
    // Spreading the five bits over eight maps 31 to 255, as the display does.
    out[x * 3] = uint8_t(b5 << 3 | b5 >> 2);
    out[x * 3 + 1] = uint8_t(g5 << 3 | g5 >> 2);
    out[x * 3 + 2] = uint8_t(r5 << 3 | r5 >> 2);
  }
}

bool loadBmpMemory(Surface& s, const uint8_t* bytes, size_t size, std::string* reason) {
  const size_t headers = size_t(kBmpFileHeaderSize + kBmpInfoHeaderSize);
  if (bytes == nullptr || size < headers) return failLoad(s, reason, "BMP: file shorter than its headers");
  const uint8_t* info = bytes + kBmpFileHeaderSize;
  const int32_t width = int32_t(readLe32(info + 4));
  const int32_t rawHeight = int32_t(readLe32(info + 8));
  const int32_t bitCount = readLe16(info + 14);
  const uint32_t compression = readLe32(info + 16);
  const uint32_t coloursUsed = readLe32(info + 32);
  if (width <= 0 || width > kMaxBitmapSide) return failLoad(s, reason, "BMP: bad width");
  if (rawHeight == 0 || rawHeight < -kMaxBitmapSide || rawHeight > kMaxBitmapSide)
    return failLoad(s, reason, "BMP: bad height");
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return failLoad(s, reason, "BMP: unsupported bit count");
  if (compression != 0) return failLoad(s, reason, "BMP: compressed pictures are not supported");

  const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
  const uint64_t paletteEntries = coloursUsed ? coloursUsed : uint64_t(paletteCountFor(bitCount));
  const uint64_t paletteBytes = paletteEntries * 4;
  const uint64_t fileStride = ((uint64_t(width) * uint64_t(bitCount) + 31) / 32) * 4;
  const uint64_t pixelBytes = fileStride * uint64_t(height);
  if (paletteBytes > size - headers) return failLoad(s, reason, "BMP: palette runs past the end of the data");
  if (pixelBytes > size - headers - paletteBytes) return failLoad(s, reason, "BMP: pixels run past the end of the data");

  const bool keepsPalette = bitCount <= 8;
  createSurface(s, width, height, keepsPalette ? bitCount : 24);
  Bitmap& b = s.bitmap;
  const uint8_t* palette = bytes + headers;
  // Only as many entries as the bit depth can index are kept; a longer
  // colours-used list is stepped over so the pixels still start after it.
  const uint64_t kept = keepsPalette ? std::min<uint64_t>(paletteEntries, uint64_t(b.paletteCount)) : 0;
  std::memcpy(b.palette.data(), palette, size_t(kept) * 4);

  const uint8_t* pixels = palette + paletteBytes;
  for (int32_t y = 0; y < height; ++y) {
    // Files with a negative height are stored top-down; ours are bottom-up.
    const uint8_t* in = pixels + size_t(fileStride) * size_t(rawHeight < 0 ? height - 1 - y : y);
    uint8_t* out = b.pixels.data() + size_t(b.stride) * size_t(y);
    if (keepsPalette || bitCount == 24)
      std::memcpy(out, in, size_t(fileStride));
    else
      convertRowTo24(out, in, width, bitCount);
  }
  return true;
}

bool loadBmpFile(Surface& s, const std::string& hostPath, std::string* reason) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return failLoad(s, reason, "BMP: file not found");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return failLoad(s, reason, "BMP: read error");
  return loadBmpMemory(s, bytes.data(), bytes.size(), reason);
}
