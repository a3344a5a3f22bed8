// Windows cursor files: the directory of pictures, the DIB of the first one
// with its colour table, XOR picture and AND mask; animated cursors (RIFF
// "ACON") give their first "icon" chunk.
#include "graphics/cursor.h"

#include <cstring>

#include "archive/bitmap.h"

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// The AND mask says which pixels are transparent.
bool maskedOut(const uint8_t* maskRow, int32_t x) { return (maskRow[x / 8] >> (7 - x % 8)) & 1; }

// The DIB of one directory entry: info header, palette, XOR rows, AND rows.
// The colours come from the DIB reader; the mask (or a 32-bit picture's own
// alpha) gives the transparency.
bool decodeDib(const uint8_t* d, size_t size, CursorImage& out, std::string& reason) {
  if (size < 40 || le32(d) < 40) return reason = "the cursor picture has no bitmap header", false;
  DibHeader h;
  if (!readDibHeader(d, size, h, reason)) return reason = "the cursor picture: " + reason, false;
  if (h.compression != kDibPlain) return reason = "the cursor picture is run-length compressed", false;
  h.height /= 2;  // the XOR picture and the AND mask below it
  if (h.topDown || h.height <= 0 || h.width > kMaxCursorSide || h.height > kMaxCursorSide) {
    return reason = "the cursor picture has an impossible size", false;
  }
  if (h.bitCount == 16) return reason = "the cursor picture has an unsupported depth", false;
  if (h.bitCount > 8) h.colours = 0;
  if (h.colours > 256) return reason = "the cursor palette is too large", false;
  size_t paletteAt = h.headerSize, xorAt = paletteAt + size_t(h.colours) * 4;
  size_t xorStride = size_t(dibStride(h.width, h.bitCount)), andStride = size_t(dibStride(h.width, 1));
  size_t andAt = xorAt + xorStride * size_t(h.height);
  if (h.headerSize > size || andAt + andStride * size_t(h.height) > size) {
    return reason = "the cursor picture is cut short", false;
  }
  Bitmap colours;
  decodeDibPixels(h, d + paletteAt, d + xorAt, colours);
  out.width = h.width;
  out.height = h.height;
  out.rgba.assign(size_t(h.width) * size_t(h.height) * 4, 0);
  bool anyAlpha = false;
  for (int32_t y = 0; y < h.height; ++y) {
    const uint8_t* row = colours.rowFromTop(y);
    const uint8_t* raw = d + xorAt + xorStride * size_t(h.height - 1 - y);
    const uint8_t* mask = d + andAt + andStride * size_t(h.height - 1 - y);
    for (int32_t x = 0; x < h.width; ++x) {
      uint8_t* px = &out.rgba[(size_t(y) * size_t(h.width) + size_t(x)) * 4];
      const uint8_t* bgr = row + size_t(x) * 3;
      if (h.bitCount <= 8) {
        uint32_t index = paletteIndexAt(row, x, h.bitCount);
        static const uint8_t kBlack[4] = {};
        bgr = index < h.colours ? colours.palette.data() + size_t(index) * 4 : kBlack;
      }
      px[0] = bgr[2];
      px[1] = bgr[1];
      px[2] = bgr[0];
      if (h.bitCount == 32) {
        px[3] = raw[size_t(x) * 4 + 3];
        anyAlpha |= px[3] != 0;
      } else {
        px[3] = maskedOut(mask, x) ? 0 : 255;
      }
    }
  }
  if (h.bitCount == 32 && !anyAlpha) {
    // A 32-bit picture without alpha uses its AND mask like the others.
    for (int32_t y = 0; y < h.height; ++y) {
      const uint8_t* mask = d + andAt + andStride * size_t(h.height - 1 - y);
      for (int32_t x = 0; x < h.width; ++x) {
        out.rgba[(size_t(y) * size_t(h.width) + size_t(x)) * 4 + 3] = maskedOut(mask, x) ? 0 : 255;
      }
    }
  }
  return true;
}

bool decodeIconDirectory(const uint8_t* d, size_t size, CursorImage& out, std::string& reason) {
  if (size < 6 || le16(d) != 0 || (le16(d + 2) != 1 && le16(d + 2) != 2) || le16(d + 4) == 0) {
    return reason = "not a cursor file", false;
  }
  if (size < 6 + 16) return reason = "the cursor directory is cut short", false;
  const uint8_t* entry = d + 6;
  bool cursor = le16(d + 2) == 2;
  uint32_t length = le32(entry + 8), offset = le32(entry + 12);
  if (offset > size || length > size - offset) return reason = "the cursor picture lies outside the file", false;
  if (length >= 8 && std::memcmp(d + offset, "\x89PNG", 4) == 0) {
    return reason = "cursor pictures stored as PNG are not supported", false;
  }
  if (!decodeDib(d + offset, length, out, reason)) return false;
  out.hotX = cursor ? int32_t(le16(entry + 4)) : 0;
  out.hotY = cursor ? int32_t(le16(entry + 6)) : 0;
  if (out.hotX >= out.width) out.hotX = out.width - 1;
  if (out.hotY >= out.height) out.hotY = out.height - 1;
  return true;
}

}  // namespace

bool decodeCursorFile(const uint8_t* data, size_t size, CursorImage& out, std::string& reason) {
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "ACON", 4) == 0) {
    // Walk the chunks (and the "fram" list) for the first "icon".
    size_t pos = 12;
    while (pos + 8 <= size) {
      uint32_t length = le32(data + pos + 4);
      if (std::memcmp(data + pos, "LIST", 4) == 0 && pos + 12 <= size) {
        pos += 12;  // into the list
        continue;
      }
      if (length > size - pos - 8) break;
      if (std::memcmp(data + pos, "icon", 4) == 0) return decodeIconDirectory(data + pos + 8, length, out, reason);
      pos += 8 + length + (length & 1);
    }
    return reason = "the animated cursor has no picture", false;
  }
  return decodeIconDirectory(data, size, out, reason);
}
