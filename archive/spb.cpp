// SPB picture decoder and encoder.
#include "archive/spb.h"

#include <algorithm>

#include "archive/bit_reader.h"

namespace {

constexpr int32_t kSpbGroup = 4;        // pixels sharing one width code
constexpr int32_t kSpbHeaderBytes = 4;  // 16-bit width, 16-bit height
constexpr uint32_t kWidthCodeShort = 7; // followed by one bit: 1 → 2-bit, 0 → 1-bit values

// The order in which a plane is coded: the top row left to right, the next
// right to left, and so on; each row end steps straight down.
struct SerpentineWalk {
  int32_t width;
  int32_t row = 0;
  int32_t col = 0;
  int32_t dir = 1;

  void advance() {
    col += dir;
    if (col < 0 || col >= width) {
      ++row;
      dir = -dir;
      col += dir;
    }
  }
};

uint8_t* planeByte(Bitmap& b, const SerpentineWalk& walk, int32_t channel) {
  return b.rowFromTop(walk.row) + size_t(walk.col) * 3 + size_t(channel);
}

// Bits per value for a width code (the short code reads its extra bit here).
int32_t valueBits(uint32_t code, BitReader& in) {
  if (code == 0) return 0;
  if (code < kWidthCodeShort) return int32_t(code) + 2;
  return in.readBit() ? 2 : 1;
}

// One plane: the corner value, then groups of four until every pixel has a
// value. At least one group is read even for a one-pixel picture.
void decodePlane(BitReader& in, Bitmap& b, int32_t channel) {
  int64_t total = int64_t(b.width) * b.height;
  SerpentineWalk walk{b.width};
  uint32_t v = in.readBits(8);
  *planeByte(b, walk, channel) = uint8_t(v);
  int64_t filled = 1;
  do {
    int32_t bits = valueBits(in.readBits(3), in);
    for (int32_t i = 0; i < kSpbGroup; ++i) {
      if (bits == 8) {
        v = in.readBits(8);
      } else if (bits > 0) {
        uint32_t d = in.readBits(bits);
        v = (d & 1) ? v + (d + 1) / 2 : v - d / 2;
        v &= 0xFF;
      }
      // A group running past the last pixel is read whole; its extra values are dropped.
      if (filled < total) {
        walk.advance();
        *planeByte(b, walk, channel) = uint8_t(v);
      }
      ++filled;
    }
  } while (filled < total);
}

struct SpbWriter {
  std::vector<uint8_t>& out;
  uint32_t bits = 0;
  int32_t count = 0;

  void put(uint32_t value, int32_t width) {
    for (int32_t i = width - 1; i >= 0; --i) {
      bits = (bits << 1) | ((value >> i) & 1u);
      if (++count == 8) {
        out.push_back(uint8_t(bits));
        bits = 0;
        count = 0;
      }
    }
  }
  void finish() {
    if (count > 0) out.push_back(uint8_t(bits << (8 - count)));
    bits = 0;
    count = 0;
  }
};

// The delta code of a step: +k is 2k − 1, −k is 2k.
uint32_t deltaCode(uint8_t from, uint8_t to) {
  int32_t delta = int8_t(uint8_t(to - from));
  return delta > 0 ? uint32_t(2 * delta - 1) : uint32_t(-2 * delta);
}

// The fewest bits per value that code every delta of a group (8 = absolute values).
int32_t bitsForCode(uint32_t maxCode) {
  int32_t bits = 1;
  while (bits < 8 && maxCode >= (1u << bits)) ++bits;
  return bits;
}

void encodePlane(const Bitmap& b, int32_t channel, SpbWriter& out) {
  std::vector<uint8_t> values;
  values.reserve(size_t(b.width) * size_t(b.height));
  SerpentineWalk walk{b.width};
  for (int64_t i = 0, total = int64_t(b.width) * b.height; i < total; ++i) {
    values.push_back(b.rowFromTop(walk.row)[size_t(walk.col) * 3 + size_t(channel)]);
    walk.advance();
  }
  uint8_t v = values[0];
  out.put(v, 8);
  size_t next = 1;
  do {
    // Values past the end repeat the last one, which every width codes as 0.
    uint8_t group[kSpbGroup];
    uint8_t previous = v;
    uint32_t maxCode = 0;
    for (int32_t i = 0; i < kSpbGroup; ++i) {
      group[i] = next + size_t(i) < values.size() ? values[next + size_t(i)] : previous;
      maxCode = std::max(maxCode, deltaCode(previous, group[i]));
      previous = group[i];
    }
    if (maxCode == 0) {
      out.put(0, 3);
    } else {
      int32_t bits = bitsForCode(maxCode);
      if (bits <= 2) {
        out.put(kWidthCodeShort, 3);
        out.put(bits == 2 ? 1 : 0, 1);
      } else {
        out.put(uint32_t(bits - 2), 3);
      }
      for (int32_t i = 0; i < kSpbGroup; ++i) {
        out.put(bits == 8 ? group[i] : deltaCode(v, group[i]), bits);
        v = group[i];
      }
    }
    v = group[kSpbGroup - 1];
    next += kSpbGroup;
  } while (next < values.size());
}

}  // namespace

bool spbDecode(const uint8_t* data, size_t size, Bitmap& picture, std::string& error, bool* truncated) {
  if (size < size_t(kSpbHeaderBytes)) {
    error = "SPB picture shorter than its 4-byte header";
    return false;
  }
  BitReader in(data, size);
  int32_t width = int32_t(in.readBits(16));
  int32_t height = int32_t(in.readBits(16));
  if (width == 0 || height == 0) {
    error = "SPB picture has a zero side (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    return false;
  }
  if (int64_t(width) * height > kSpbMaxPixels) {
    error = "SPB picture too large (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    return false;
  }
  createBitmap(picture, width, height, 24);
  for (int32_t channel = 0; channel < 3; ++channel) decodePlane(in, picture, channel);
  if (truncated) *truncated = in.exhausted;
  return true;
}

bool spbEncode(const Bitmap& b, std::vector<uint8_t>& output, std::string& error) {
  if (b.bitCount != 24) {
    error = "SPB holds 24-bit pictures only, not " + std::to_string(b.bitCount) + "-bit";
    return false;
  }
  if (b.width < 1 || b.height < 1 || b.width > kSpbMaxSide || b.height > kSpbMaxSide ||
      b.pixels.size() < size_t(b.stride) * size_t(b.height)) {
    error = "picture of " + std::to_string(b.width) + "x" + std::to_string(b.height) + " cannot be coded as SPB";
    return false;
  }
  output.clear();
  SpbWriter out{output};
  out.put(uint32_t(b.width), 16);
  out.put(uint32_t(b.height), 16);
  for (int32_t channel = 0; channel < 3; ++channel) encodePlane(b, channel, out);
  out.finish();
  return true;
}
