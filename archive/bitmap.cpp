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
  const bool runLength = (h.compression == kDibRle8 && h.bitCount == 8) || (h.compression == kDibRle4 && h.bitCount == 4);
  if (h.compression != kDibPlain && !runLength) return fail(reason, "unsupported compression");
  if (runLength && rawHeight < 0) return fail(reason, "a run-length picture stored top-down");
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

namespace {

// Where the next decoded pixel of a run-length picture goes: x from the
// left, y rows from the bottom (the file's order and ours). Pixels past the
// right edge are dropped; x never grows past the width.
struct RunCursor {
  Bitmap* out = nullptr;  // an 8-bit picture of the header's size
  int32_t x = 0;          // column of the next pixel, at most the width
  int32_t y = 0;          // row from the bottom

  void put(uint32_t index) {
    if (x >= out->width) return;
    if (y < out->height) out->pixels[size_t(y) * size_t(out->stride) + size_t(x)] = uint8_t(index);
    ++x;
  }
};

// The index of pixel i of a run or literal: a byte each (RLE8), or the high
// then the low nibble of byte i / 2 (RLE4).
uint32_t runIndex(const uint8_t* bytes, uint32_t i, bool rle4) {
  if (!rle4) return bytes[i];
  const uint8_t b = bytes[i / 2];
  return i % 2 ? b & 15 : b >> 4;
}

// Decodes RLE8 / RLE4 data (`size` bytes at `data`) into an 8-bit picture.
// Codes: a count n > 0 repeats the next byte (RLE4: its two nibbles in
// turn); 0,0 ends the line, 0,1 the picture, 0,2,dx,dy skips; 0,n with n ≥ 3
// is n literal pixels padded to a 16-bit boundary. Pixels never written stay
// index 0; runs past the right edge are cut there. Data that stops before
// the end code or the last row is damaged.
bool decodeRunLength(const DibHeader& h, const uint8_t* data, size_t size, Bitmap& out, std::string& reason) {
  const bool rle4 = h.compression == kDibRle4;
  RunCursor at{&out};
  size_t p = 0;
  while (at.y < h.height) {
    if (size - p < 2) return fail(reason, "BMP: run-length data cut short");
    const uint32_t count = data[p], value = data[p + 1];
    p += 2;
    if (count > 0) {
      const uint8_t pair[2] = {uint8_t(value), uint8_t(value)};
      for (uint32_t i = 0; i < count && at.x < h.width; ++i) at.put(runIndex(pair, i % 2, rle4));
      continue;
    }
    if (value == 0) {
      at.x = 0;
      ++at.y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (size - p < 2) return fail(reason, "BMP: run-length data cut short");
      at.x = std::min(at.x + int32_t(data[p]), h.width);
      at.y += int32_t(data[p + 1]);
      p += 2;
    } else {
      const size_t bytes = rle4 ? (value + 1) / 2 : value;
      if (size - p < bytes) return fail(reason, "BMP: run-length data cut short");
      for (uint32_t i = 0; i < value && at.x < h.width; ++i) at.put(runIndex(data + p, i, rle4));
      p = std::min(size, p + bytes + bytes % 2);
    }
  }
  return true;
}

}  // namespace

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
  const uint8_t* palette = bytes + headers;
  const size_t dataBytes = size - headers - size_t(paletteBytes);
  if (h.compression != kDibPlain) {
    if (int64_t(h.width) * h.height > kMaxRunLengthPixels) return fail(reason, "BMP: run-length picture too large");
    // Drawn like any 8-bit picture: RLE4 indexes take a byte each too.
    createBitmap(out, h.width, h.height, 8);
    std::memcpy(out.palette.data(), palette, std::min<size_t>(h.colours, size_t(out.paletteCount)) * 4);
    return decodeRunLength(h, palette + paletteBytes, dataBytes, out, reason);
  }
  if (pixelBytes > dataBytes) return fail(reason, "BMP: pixels run past the end of the data");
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
