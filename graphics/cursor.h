// Mouse-pointer pictures: Windows cursor files (.cur, and the first frame of
// an animated .ani) decoded into straight RGBA.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CursorImage {
  int32_t width = 0, height = 0;
  int32_t hotX = 0, hotY = 0;   // the pixel that points
  std::vector<uint8_t> rgba;    // top-down rows, 4 bytes a pixel, straight alpha
};

constexpr int32_t kMaxCursorSide = 256;

// Decodes the first picture of a cursor or icon file (a DIB with its AND
// mask; 1-, 4-, 8-, 24- and 32-bit), or the first frame of an animated
// cursor. False with a reason when the file is not one or is damaged.
bool decodeCursorFile(const uint8_t* data, size_t size, CursorImage& out, std::string& reason);
