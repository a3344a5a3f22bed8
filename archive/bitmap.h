// The pixel layout every picture is kept in — a BMP file's pixel array:
// bottom-up rows of blue, green, red padded to 4 bytes, or 8-bit indexes
// with a palette — with the one reader of DIB headers and pixels (BMP files,
// cursor pictures) and the one BMP writer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Pictures wider or taller than this are refused: no picture the engine shows
// comes near it, and it keeps every coordinate sum inside int32.
constexpr int32_t kMaxBitmapSide = 32767;
constexpr int32_t kBmpFileHeaderSize = 14;
constexpr int32_t kBmpInfoHeaderSize = 40;
// The compression field of a DIB: plain rows, or run-length coded 8-bit and
// 4-bit pixels (old games ship both).
constexpr uint32_t kDibPlain = 0;
constexpr uint32_t kDibRle8 = 1;
constexpr uint32_t kDibRle4 = 2;
// A few bytes of run-length data may claim any size (a line end or the
// picture end blanks the rest), so such pictures are bounded by area.
constexpr int64_t kMaxRunLengthPixels = int64_t(1) << 25;

struct Bitmap {
  int32_t width = 0;         // pixels
  int32_t height = 0;        // pixels; rows are stored bottom-up
  int32_t bitCount = 24;     // 24 for everything the engine creates; 1, 4 or 8 for loaded palette pictures
  int32_t stride = 0;        // bytes per row: ((width * bitCount + 31) / 32) * 4
  int32_t paletteCount = 0;  // 0 for 24-bit, 2/16/256 for palette pictures
  std::vector<uint8_t> palette;  // blue, green, red, reserved per entry (paletteCount entries)
  std::vector<uint8_t> pixels;   // stride * height bytes; pixels[0] is the bottom row

  // Address of the row that is `y` rows from the top of the picture.
  uint8_t* rowFromTop(int32_t y) { return pixels.data() + size_t(height - 1 - y) * size_t(stride); }
  const uint8_t* rowFromTop(int32_t y) const { return pixels.data() + size_t(height - 1 - y) * size_t(stride); }
  // stride * height: the size of the pixel array.
  size_t imageSize() const { return size_t(stride) * size_t(height); }
};

// Gives `b` a zeroed (black) picture of that size and bit count (a palette
// of zeroes for palette pictures).
void createBitmap(Bitmap& b, int32_t width, int32_t height, int32_t bitCount = 24);

// The fields of a DIB's info header that decoding needs.
struct DibHeader {
  uint32_t headerSize = 0;   // bytes of the info header
  int32_t width = 0;
  int32_t height = 0;        // always positive
  bool topDown = false;      // a negative height in the file: rows stored from the top
  int32_t bitCount = 0;      // 1, 4, 8, 16, 24 or 32
  uint32_t compression = 0;  // kDibPlain, or kDibRle8 / kDibRle4 with their depth
  uint32_t colours = 0;      // palette entries that follow the header
};

// Reads and checks an info header at `info` (`size` bytes available): a
// known bit count, sides within kMaxBitmapSide, no compression other than
// RLE8 on an 8-bit and RLE4 on a 4-bit bottom-up picture. False with a
// reason otherwise. (decodeDibPixels reads plain pixels only: a caller that
// does not decode run-length data refuses a compressed header.)
bool readDibHeader(const uint8_t* info, size_t size, DibHeader& header, std::string& reason);
// The palette index of pixel x in a row of a 1-, 4- or 8-bit picture.
inline uint32_t paletteIndexAt(const uint8_t* row, int32_t x, int32_t bitCount) {
  if (bitCount == 8) return row[x];
  if (bitCount == 4) return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
  return (row[x / 8] >> (7 - x % 8)) & 1;
}
// Bytes of one stored row of a DIB of that width and depth.
uint64_t dibStride(int32_t width, int32_t bitCount);
// Decodes the pixels of a DIB into `out`: 1-, 4- and 8-bit pictures stay
// palette pictures (with the `header.colours` entries at `palette`, as many
// as the depth can index); 16- and 32-bit ones become 24-bit. `pixels` holds
// at least dibStride * height bytes (the caller checked).
void decodeDibPixels(const DibHeader& header, const uint8_t* palette, const uint8_t* pixels, Bitmap& out);
// A BMP file image: file header at 0, info header at 14, palette at 54,
// pixels right after the palette (the file header's pixel offset is not
// consulted). Run-length pictures (RLE8, RLE4) become 8-bit palette
// pictures. Every read is bounded by `size`; false with a reason.
bool decodeBmp(const uint8_t* bytes, size_t size, Bitmap& out, std::string& reason);
// A 24-bit picture as a BMP file image (the one BMP writer).
void encodeBmp(const Bitmap& b, std::vector<uint8_t>& bmp);
