// Bitmaps: creation, the DIB reader shared by BMP files and cursor pictures,
// and the BMP writer.
#include "archive/bitmap.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t readLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t readLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void putLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void putLe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

int32_t paletteCountFor(int32_t bitCount) { return bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0; }

bool fail(std::string& reason, const char* why) {
  reason = why;
  return false;
}

// Converts one row of 16-bit (x1r5g5b5) or 32-bit (b, g, r, x) pixels to 24-bit.
void convertRowTo24(uint8_t* out, const uint8_t* in, int32_t width, int32_t bitCount) {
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

}  // namespace

void createBitmap(Bitmap& b, int32_t width, int32_t height, int32_t bitCount) {
  b.width = std::max(width, 0);
  b.height = std::max(height, 0);
  b.bitCount = bitCount;
  b.stride = ((b.width * bitCount + 31) / 32) * 4;
  b.paletteCount = paletteCountFor(bitCount);
  b.palette.assign(size_t(b.paletteCount) * 4, 0);
  b.pixels.assign(size_t(b.stride) * size_t(b.height), 0);
}

uint64_t dibStride(int32_t width, int32_t bitCount) { return ((uint64_t(width) * uint64_t(bitCount) + 31) / 32) * 4; }

bool readDibHeader(const uint8_t* info, size_t size, DibHeader& h, std::string& reason) {
  if (size < size_t(kBmpInfoHeaderSize)) return fail(reason, "the picture's header is cut short");
  h.headerSize = readLe32(info);
  h.width = int32_t(readLe32(info + 4));
  const int32_t rawHeight = int32_t(readLe32(info + 8));
  h.bitCount = readLe16(info + 14);
  h.compression = readLe32(info + 16);
  const uint32_t coloursUsed = readLe32(info + 32);
  if (h.width <= 0 || h.width > kMaxBitmapSide) return fail(reason, "bad width");
  if (rawHeight == 0 || rawHeight < -kMaxBitmapSide || rawHeight > kMaxBitmapSide) return fail(reason, "bad height");
  if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 && h.bitCount != 24 &&
      h.bitCount != 32) {
    return fail(reason, "unsupported bit count");
  }
  if (h.compression != 0) return fail(reason, "compressed pictures are not supported");
  h.topDown = rawHeight < 0;
  h.height = h.topDown ? -rawHeight : rawHeight;
  h.colours = coloursUsed ? coloursUsed : uint32_t(paletteCountFor(h.bitCount));
  return true;
}

void decodeDibPixels(const DibHeader& h, const uint8_t* palette, const uint8_t* pixels, Bitmap& out) {
  const bool keepsPalette = h.bitCount <= 8;
  createBitmap(out, h.width, h.height, keepsPalette ? h.bitCount : 24);
  // Only as many entries as the depth can index are kept.
  const size_t kept = keepsPalette ? std::min<size_t>(h.colours, size_t(out.paletteCount)) : 0;
  if (kept > 0) std::memcpy(out.palette.data(), palette, kept * 4);
  const uint64_t fileStride = dibStride(h.width, h.bitCount);
  for (int32_t y = 0; y < h.height; ++y) {
    // Pictures with a negative height are stored top-down; ours are bottom-up.
    const uint8_t* in = pixels + size_t(fileStride) * size_t(h.topDown ? h.height - 1 - y : y);
    uint8_t* row = out.pixels.data() + size_t(out.stride) * size_t(y);
    if (keepsPalette || h.bitCount == 24) std::memcpy(row, in, size_t(fileStride));
    else convertRowTo24(row, in, h.width, h.bitCount);
  }
}

bool decodeBmp(const uint8_t* bytes, size_t size, Bitmap& out, std::string& reason) {
  const size_t headers = size_t(kBmpFileHeaderSize + kBmpInfoHeaderSize);
  if (bytes == nullptr || size < headers) return fail(reason, "BMP: file shorter than its headers");
  DibHeader h;
  if (!readDibHeader(bytes + kBmpFileHeaderSize, size - kBmpFileHeaderSize, h, reason)) {
    reason = "BMP: " + reason;
    return false;
  }
  const uint64_t paletteBytes = uint64_t(h.colours) * 4;
  const uint64_t pixelBytes = dibStride(h.width, h.bitCount) * uint64_t(h.height);
  if (paletteBytes > size - headers) return fail(reason, "BMP: palette runs past the end of the data");
  if (pixelBytes > size - headers - paletteBytes) return fail(reason, "BMP: pixels run past the end of the data");
  const uint8_t* palette = bytes + headers;
  decodeDibPixels(h, palette, palette + paletteBytes, out);
  return true;
}

void encodeBmp(const Bitmap& b, std::vector<uint8_t>& bmp) {
  constexpr uint32_t kHeaders = kBmpFileHeaderSize + kBmpInfoHeaderSize;
  uint32_t imageSize = uint32_t(b.stride) * uint32_t(b.height);
  bmp.clear();
  bmp.reserve(kHeaders + imageSize);
  bmp.push_back('B');
  bmp.push_back('M');
  putLe32(bmp, kHeaders + imageSize);
  putLe32(bmp, 0);
  putLe32(bmp, kHeaders);
  putLe32(bmp, kBmpInfoHeaderSize);
  putLe32(bmp, uint32_t(b.width));
  putLe32(bmp, uint32_t(b.height));
  putLe16(bmp, 1);
  putLe16(bmp, 24);
  for (int i = 0; i < 6; ++i) putLe32(bmp, i == 1 ? imageSize : 0);  // compression, size, ppm, colours
  bmp.insert(bmp.end(), b.pixels.begin(), b.pixels.begin() + imageSize);
}
