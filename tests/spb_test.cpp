// Tests of the SPB picture decoder and encoder.
#include "archive/spb.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a bit stream MSB first, for hand-written pictures.
struct Bits {
  Bytes out;
  uint32_t pending = 0;
  int32_t count = 0;
  Bits& put(uint32_t v, int32_t width) {
    for (int32_t i = width - 1; i >= 0; --i) {
      pending = (pending << 1) | ((v >> i) & 1);
      if (++count == 8) out.push_back(uint8_t(pending)), pending = 0, count = 0;
    }
    return *this;
  }
  Bytes bytes() const {
    Bytes b = out;
    if (count > 0) b.push_back(uint8_t(pending << (8 - count)));
    return b;
  }
};

// A plane of repeated corner value c: the corner and one w = 0 group per four pixels.
void flatPlane(Bits& b, uint8_t c, int32_t pixels) {
  b.put(c, 8);
  for (int32_t done = 1; done == 1 || done < pixels; done += 4) b.put(0, 3);
}

Bitmap decodeOk(const Bytes& stream) {
  Bitmap s;
  std::string error;
  EXPECT_TRUE(spbDecode(stream.data(), stream.size(), s, error)) << error;
  return s;
}

const uint8_t* pixel(const Bitmap& s, int32_t x, int32_t y) { return s.rowFromTop(y) + x * 3; }

TEST(SpbDecode, OnePixelPicture) {
  Bitmap s = decodeOk({0x00, 0x01, 0x00, 0x01, 0x0A, 0x02, 0x80, 0x78, 0x00});
  ASSERT_EQ(s.width, 1);
  ASSERT_EQ(s.height, 1);
  EXPECT_EQ(s.bitCount, 24);
  EXPECT_EQ(s.pixels[0], 10);  // blue
  EXPECT_EQ(s.pixels[1], 20);  // green
  EXPECT_EQ(s.pixels[2], 30);  // red
}

// A 3 × 2 picture coded with absolute values 1..6 in the blue plane: the second
// row is filled right to left, and the top row is the last row in memory.
TEST(SpbDecode, SerpentineWalkAndBottomUpRows) {
  Bits b;
  b.put(3, 16).put(2, 16).put(1, 8);
  b.put(6, 3);  // w = 6: 8-bit absolute values
  for (uint32_t v : {2, 3, 4, 5}) b.put(v, 8);
  b.put(6, 3);
  for (uint32_t v : {6, 99, 99, 99}) b.put(v, 8);  // only the first lands; the rest is discarded
  flatPlane(b, 0, 6);
  flatPlane(b, 0, 6);
  Bitmap s = decodeOk(b.bytes());
  const Bitmap& bm = s;
  ASSERT_EQ(bm.stride, 12);
  const int bottom = 0, top = 12;  // byte offsets of the rows in memory
  EXPECT_EQ(bm.pixels[top + 0], 1);
  EXPECT_EQ(bm.pixels[top + 3], 2);
  EXPECT_EQ(bm.pixels[top + 6], 3);
  EXPECT_EQ(bm.pixels[bottom + 6], 4);  // the fourth value: rightmost pixel of row 2
  EXPECT_EQ(bm.pixels[bottom + 3], 5);
  EXPECT_EQ(bm.pixels[bottom + 0], 6);
  EXPECT_EQ(bm.pixels[bottom + 9], 0);  // row padding stays zero
}

TEST(SpbDecode, RepeatGroupPaintsTheCorner) {
  Bits b;
  b.put(5, 16).put(1, 16);
  flatPlane(b, 77, 5);
  flatPlane(b, 0, 5);
  flatPlane(b, 200, 5);
  Bitmap s = decodeOk(b.bytes());
  for (int32_t x = 0; x < 5; ++x) {
    EXPECT_EQ(pixel(s, x, 0)[0], 77) << x;
    EXPECT_EQ(pixel(s, x, 0)[2], 200) << x;
  }
}

// Width codes and the delta rule: odd d adds (d + 1) / 2, even d subtracts d / 2, wrapping as a byte.
TEST(SpbDecode, WidthCodesAndDeltas) {
  struct Case {
    const char* name;
    uint8_t corner;
    uint32_t code;      // 3-bit width code
    int32_t extraBit;   // -1 none, else the bit after code 7
    int32_t bits;       // bits per value
    uint32_t d;         // first value of the group
    uint8_t expected;   // second pixel
  };
  const std::vector<Case> cases = {
      {"1bit_plus_1", 10, 7, 0, 1, 1, 11},   {"1bit_zero_repeats", 10, 7, 0, 1, 0, 10},
      {"2bit_minus_1", 10, 7, 1, 2, 2, 9},   {"2bit_plus_2", 10, 7, 1, 2, 3, 12},
      {"3bit_plus_4", 10, 1, -1, 3, 7, 14},  {"3bit_minus_3", 10, 1, -1, 3, 6, 7},
      {"7bit_plus_64", 0, 5, -1, 7, 127, 64}, {"7bit_minus_63", 0, 5, -1, 7, 126, 193},
      {"8bit_absolute", 10, 6, -1, 8, 250, 250}, {"wrap_up", 255, 7, 0, 1, 1, 0},
      {"wrap_down", 0, 7, 1, 2, 2, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bits b;
    b.put(2, 16).put(1, 16).put(c.corner, 8).put(c.code, 3);
    if (c.extraBit >= 0) b.put(uint32_t(c.extraBit), 1);
    b.put(c.d, c.bits);
    for (int i = 0; i < 3; ++i) b.put(0, c.bits);  // the rest of the group, past the end
    flatPlane(b, 0, 2);
    flatPlane(b, 0, 2);
    Bitmap s = decodeOk(b.bytes());
    EXPECT_EQ(pixel(s, 0, 0)[0], c.corner);
    EXPECT_EQ(pixel(s, 1, 0)[0], c.expected);
    EXPECT_EQ(pixel(s, 1, 0)[1], 0);  // the next plane started at the right bit
  }
}

TEST(SpbDecode, RefusesStreamsWithoutAUsableSize) {
  struct Case {
    const char* name;
    Bytes stream;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"header_cut", {0x00, 0x01, 0x00}},
      {"zero_width", {0x00, 0x00, 0x00, 0x05, 0x00}},
      {"zero_height", {0x00, 0x05, 0x00, 0x00, 0x00}},
      {"too_many_pixels", {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    Bitmap s;
    std::string error;
    EXPECT_FALSE(spbDecode(c.stream.data(), c.stream.size(), s, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

Bitmap picture(int32_t w, int32_t h, const std::string& kind, uint32_t seed) {
  Bitmap s;
  createBitmap(s, w, h, 24);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = s.rowFromTop(y) + x * 3;
      for (int32_t c = 0; c < 3; ++c) {
        if (kind == "noise") p[c] = uint8_t(rng());
        else if (kind == "gradient") p[c] = uint8_t(x * (c + 1) + y * 3);
        else if (kind == "jumps") p[c] = (x + y + c) % 2 ? 0 : 255;  // -128/+127 steps
        else p[c] = uint8_t(100 + int(rng() % 9) - 4);               // small deltas
      }
    }
  }
  return s;
}

TEST(SpbRoundTrip, EncoderOutputDecodesToTheSamePixels) {
  struct Case {
    int32_t w, h;
    const char* kind;
  };
  const std::vector<Case> cases = {{1, 1, "noise"},    {1, 7, "gradient"}, {7, 1, "noise"},    {3, 2, "small_noise"},
                                   {5, 5, "jumps"},    {33, 17, "small_noise"}, {64, 64, "noise"},  {640, 48, "gradient"},
                                   {2, 300, "small_noise"}, {31, 9, "jumps"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.kind);
    Bitmap original = picture(c.w, c.h, c.kind, 11);
    Bytes coded;
    std::string error;
    ASSERT_TRUE(spbEncode(original, coded, error)) << error;
    Bitmap back;
    bool truncated = true;
    ASSERT_TRUE(spbDecode(coded.data(), coded.size(), back, error, &truncated)) << error;
    EXPECT_FALSE(truncated);
    ASSERT_EQ(back.width, c.w);
    ASSERT_EQ(back.height, c.h);
    EXPECT_EQ(back.pixels, original.pixels);
  }
}

TEST(SpbRoundTrip, GradientsShrink) {
  Bitmap s = picture(320, 240, "gradient", 5);
  Bytes coded;
  std::string error;
  ASSERT_TRUE(spbEncode(s, coded, error));
  EXPECT_LT(coded.size(), s.pixels.size() / 2);
}

// A stream cut anywhere still yields a picture of the coded size (the rest
// repeats the last value read), marked as truncated.
TEST(SpbDecode, TruncatedStreamStillGivesThePicture) {
  Bitmap original = picture(9, 5, "noise", 3);
  Bytes coded;
  std::string error;
  ASSERT_TRUE(spbEncode(original, coded, error));
  for (size_t cut = 4; cut < coded.size(); ++cut) {
    Bitmap back;
    bool truncated = false;
    ASSERT_TRUE(spbDecode(coded.data(), cut, back, error, &truncated)) << cut;
    EXPECT_TRUE(truncated) << cut;
    EXPECT_EQ(back.width, 9);
    EXPECT_EQ(back.height, 5);
  }
}

TEST(SpbEncode, RefusesWhatSpbCannotHold) {
  Bitmap palette, empty;
  createBitmap(palette, 4, 4, 8);
  Bytes coded;
  std::string error;
  EXPECT_FALSE(spbEncode(palette, coded, error));
  EXPECT_FALSE(spbEncode(empty, coded, error));
  Bitmap wide;
  createBitmap(wide, 65536, 1, 24);
  EXPECT_FALSE(spbEncode(wide, coded, error));
}

}  // namespace
