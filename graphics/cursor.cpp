// Windows cursor files: the directory of pictures, the DIB of the first one
// with its colour table, XOR picture and AND mask; animated cursors (RIFF
// "ACON") give their first "icon" chunk.
#include "graphics/cursor.h"

#include <cstring>

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// The DIB of one directory entry: info header, palette, XOR rows, AND rows.
bool decodeDib(const uint8_t* d, size_t size, CursorImage& out, std::string& reason) {
  if (size < 40 || le32(d) < 40) return reason = "the cursor picture has no bitmap header", false;
  uint32_t headerSize = le32(d);
  int32_t width = int32_t(le32(d + 4));
  int32_t height = int32_t(le32(d + 8)) / 2;  // the XOR picture and the AND mask
  uint32_t bits = le16(d + 14);
  if (le32(d + 16) != 0) return reason = "compressed cursor pictures are not supported", false;
  if (width <= 0 || height <= 0 || width > kMaxCursorSide || height > kMaxCursorSide) {
    return reason = "the cursor picture has an impossible size", false;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    return reason = "the cursor picture has an unsupported depth", false;
  }
  uint32_t colours = bits <= 8 ? (le32(d + 32) != 0 ? le32(d + 32) : 1u << bits) : 0;
  if (colours > 256) return reason = "the cursor palette is too large", false;
  size_t paletteAt = headerSize, xorAt = paletteAt + size_t(colours) * 4;
  size_t xorStride = ((size_t(width) * bits + 31) / 32) * 4, andStride = ((size_t(width) + 31) / 32) * 4;
  size_t andAt = xorAt + xorStride * size_t(height);
  if (headerSize > size || andAt + andStride * size_t(height) > size) {
    return reason = "the cursor picture is cut short", false;
  }
  out.width = width;
  out.height = height;
  out.rgba.assign(size_t(width) * size_t(height) * 4, 0);
  bool anyAlpha = false;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = d + xorAt + xorStride * size_t(height - 1 - y);
    const uint8_t* mask = d + andAt + andStride * size_t(height - 1 - y);
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* px = &out.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      uint8_t b, g, r, a = 255;
      if (bits <= 8) {
        uint32_t index = bits == 8 ? row[x] : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (row[x / 8] >> (7 - x % 8)) & 1;
        const uint8_t* entry = index < colours ? d + paletteAt + size_t(index) * 4 : nullptr;
        b = entry ? entry[0] : 0;
        g = entry ? entry[1] : 0;
        r = entry ? entry[2] : 0;
      } else {
        const uint8_t* p = row + size_t(x) * (bits / 8);
        b = p[0];
        g = p[1];
        r = p[2];
        if (bits == 32) {
          a = p[3];
          anyAlpha |= a != 0;
        }
      }
      bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
      px[0] = r;
      px[1] = g;
      px[2] = b;
      px[3] = bits == 32 ? a : transparent ? 0 : 255;
    }
  }
  if (bits == 32 && !anyAlpha) {
    // A 32-bit picture without alpha uses its AND mask like the others.
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* mask = d + andAt + andStride * size_t(height - 1 - y);
      for (int32_t x = 0; x < width; ++x) {
        out.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] = (mask[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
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
