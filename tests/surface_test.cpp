// Tests of surface records: creation, cell geometry, fills and the BMP
// reader, including files whose headers lie about their size.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/surface.h"

namespace {

// This stores the low 16 bits little-endian at `at`. `out` must already be long enough, since
// nothing is resized.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v), out[at + 1] = uint8_t(v >> 8);
}
// This stores four bytes little-endian at `at`, with the same length precondition as put16.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A BMP file image. `rows` are given top-down, unpadded; the writer pads them
// and stores them bottom-up (or top-down for a negative height).
struct BmpSpec {
  // The defaults describe a 2 × 2 24-bit picture.
  int32_t width = 2, height = 2, bitCount = 24;
  // A zero `pixelOffset` makes the writer store the real offset of 54 plus the palette size.
  uint32_t compression = 0, coloursUsed = 0, pixelOffset = 0;
  std::vector<uint8_t> palette;            // 4 bytes per entry
  std::vector<std::vector<uint8_t>> rows;  // top-down, unpadded
};

// This lays out the 14-byte file header, the 40-byte info header, the palette and then the padded
// rows. It leaves unset header fields zero.
std::vector<uint8_t> writeBmp(const BmpSpec& spec) {
  const int32_t rowsStored = spec.height < 0 ? -spec.height : spec.height;
  // Rows are padded to 4 bytes. For example, 3 pixels × 24 bits = 72 bits, and (72 + 31) / 32 = 3
  // words, so 12 bytes.
  const size_t stride = ((size_t(spec.width) * size_t(spec.bitCount) + 31) / 32) * 4;
  // Zero filling leaves the row padding, and any rows missing from `spec.rows`, zero.
  std::vector<uint8_t> out(54 + spec.palette.size() + stride * size_t(rowsStored), 0);
  out[0] = 'B', out[1] = 'M';
  put32(out, 2, uint32_t(out.size()));
  put32(out, 10, spec.pixelOffset ? spec.pixelOffset : uint32_t(54 + spec.palette.size()));
  put32(out, 14, 40);
  put32(out, 18, uint32_t(spec.width));
  // The cast keeps a negative height as its two's-complement bits, which marks top-down storage.
  put32(out, 22, uint32_t(spec.height));
  put16(out, 26, 1);
  put16(out, 28, uint32_t(spec.bitCount));
  put32(out, 30, spec.compression);
  put32(out, 46, spec.coloursUsed);
  if (!spec.palette.empty()) std::memcpy(out.data() + 54, spec.palette.data(), spec.palette.size());
  // Extra given rows beyond the height are ignored.
  for (int32_t r = 0; r < rowsStored && r < int32_t(spec.rows.size()); ++r) {
    // With a height of 2 stored bottom-up, the top row r = 0 lands in stored row 1.
    const int32_t stored = spec.height < 0 ? r : rowsStored - 1 - r;
    std::memcpy(out.data() + 54 + spec.palette.size() + size_t(stored) * stride, spec.rows[size_t(r)].data(),
                spec.rows[size_t(r)].size());
  }
  return out;
}

// Pixel (x, y from the top) of a loaded 24-bit surface as {b, g, r}.
std::vector<int> bgrAt(const Surface& s, int x, int y) {
  // This assumes bottom-up memory, so y from the top maps to row height − 1 − y.
  const uint8_t* p = s.bitmap.pixels.data() + size_t(s.bitmap.height - 1 - y) * s.bitmap.stride + size_t(x) * 3;
  return {p[0], p[1], p[2]};
}

TEST(Surface, CreateGivesBlackPaddedRowsAndResetRestoresDefaults) {
  Surface s;
  s.tag = "x.bmp";
  createSurface(s, 5, 3);
  EXPECT_EQ(s.bitmap.stride, 16);  // 15 bytes padded to 4
  EXPECT_EQ(s.bitmap.pixels, std::vector<uint8_t>(48, 0));
  EXPECT_EQ(s.tag, "x.bmp");  // creation leaves the tag alone
  // The fourth argument gives an 8-bit surface. 3 bytes per row pad to 4, and it gets a 256-entry
  // palette.
  createSurface(s, 3, 1, 8);
  EXPECT_EQ(s.bitmap.stride, 4);
  EXPECT_EQ(s.bitmap.paletteCount, 256);
  s.transMode = 1, s.alpha = 5, s.cell = 2, s.cellCount = 3, s.premultiplied = 1, s.loopMode = 2;
  s.cellIntervals = {1, 2, 3};
  // This puts back every field changed above, including the tag and the image flag.
  resetSurface(s);
  EXPECT_FALSE(s.hasImage);
  EXPECT_TRUE(s.tag.empty());
  EXPECT_EQ(s.transMode, kTransCopy);
  EXPECT_EQ(s.alpha, -1);
  EXPECT_EQ(s.cell, 0);
  EXPECT_EQ(s.cellCount, 1);
  EXPECT_EQ(s.premultiplied, 0);
  EXPECT_EQ(s.loopMode, 0);
  EXPECT_TRUE(s.cellIntervals.empty());
}

// The cell width is width / cells with integer division, for example 301 / 3 = 100. Alpha mode
// halves the visible part, so 101 gives 50.
TEST(Surface, CellGeometry) {
  struct Case {
    int32_t width, cells, mode, cellWidth, visible;
  };
  const Case cases[] = {
      {300, 3, kTransAlpha, 100, 50}, {300, 3, kTransCopy, 100, 100}, {301, 3, kTransLeftUp, 100, 100},
      {101, 1, kTransAlpha, 101, 50}, {10, 0, kTransCopy, 10, 10},  // a count below 1 counts as 1
  };
  for (const Case& c : cases) {
    Surface s;
    createSurface(s, c.width, 1);
    s.cellCount = c.cells, s.transMode = c.mode;
    EXPECT_EQ(cellWidth(s), c.cellWidth) << c.width << "/" << c.cells;
    EXPECT_EQ(visibleCellWidth(s), c.visible) << c.width << "/" << c.cells;
  }
}

TEST(Surface, FillTakesRightAndBottomExclusiveAndEmptiesTheTag) {
  Surface s;
  createSurface(s, 4, 3);
  s.tag = "bg.bmp";
  // The rectangle covers x 1..2 and y 1..2. The low byte is red, so the bytes in memory are b
  // 0x33, g 0x22, r 0x11.
  fillSurface(s, 1, 1, 3, 3, 0x00332211);  // 0x00BBGGRR
  EXPECT_TRUE(s.tag.empty());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x < 3 && y >= 1;
      EXPECT_EQ(bgrAt(s, x, y), inside ? (std::vector<int>{0x33, 0x22, 0x11}) : (std::vector<int>{0, 0, 0}))
          << x << "," << y;
    }
  // Out-of-range corners are clipped, so the whole bitmap ends up white.
  fillSurface(s, -10, -10, 100, 100, 0xFFFFFF);  // clipped to the bitmap
  EXPECT_EQ(bgrAt(s, 3, 2), (std::vector<int>{255, 255, 255}));
}

// The four variants must all load as the same 24-bit picture with no palette, checked at three
// pixels.
TEST(BmpLoad, DecodesEveryUncompressedDepth) {
  // 24-bit, 3 wide (9 bytes a row, padded to 12): the padding must not shift rows.
  BmpSpec rgb;
  rgb.width = 3, rgb.height = 2;
  rgb.rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}};
  // Top-down storage (negative height) gives the same picture.
  BmpSpec topDown = rgb;
  topDown.height = -2;
  // The file header's pixel offset is not consulted: pixels follow the palette.
  BmpSpec wrongOffset = rgb;
  wrongOffset.pixelOffset = 4000;
  // 32-bit (b, g, r, x) and 16-bit x1r5g5b5 become 24-bit.
  BmpSpec bgrx;
  bgrx.width = 3, bgrx.height = 2, bgrx.bitCount = 32;
  // The fourth byte of each 32-bit pixel is dropped.
  bgrx.rows = {{1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99}, {10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0}};
  for (const BmpSpec* spec : {&rgb, &topDown, &wrongOffset, &bgrx}) {
    Surface s;
    std::string reason;
    const std::vector<uint8_t> file = writeBmp(*spec);
    ASSERT_TRUE(loadBmpMemory(s, file.data(), file.size(), &reason)) << reason;
    EXPECT_EQ(s.bitmap.bitCount, 24);
    EXPECT_EQ(s.bitmap.paletteCount, 0);
    EXPECT_EQ(bgrAt(s, 0, 0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(bgrAt(s, 2, 0), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(bgrAt(s, 1, 1), (std::vector<int>{13, 14, 15}));
  }

  BmpSpec highColour;
  highColour.width = 2, highColour.height = 1, highColour.bitCount = 16;
  // 0x7FFF has all three 5-bit fields at 31, and each becomes 255. 0x001F sets only blue.
  highColour.rows = {{0xFF, 0x7F, 0x1F, 0x00}};  // 0x7FFF white, 0x001F blue 31
  Surface s16;
  const std::vector<uint8_t> file16 = writeBmp(highColour);
  ASSERT_TRUE(loadBmpMemory(s16, file16.data(), file16.size()));
  EXPECT_EQ(bgrAt(s16, 0, 0), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(bgrAt(s16, 1, 0), (std::vector<int>{255, 0, 0}));

  // 8-bit keeps its indices and a palette of colours-used entries.
  BmpSpec indexed;
  // Two palette entries are given. The loaded palette is still 256 entries, with the rest zero.
  indexed.width = 3, indexed.height = 1, indexed.bitCount = 8, indexed.coloursUsed = 2;
  indexed.palette = {10, 20, 30, 0, 40, 50, 60, 0};
  indexed.rows = {{1, 0, 1}};
  Surface s8;
  const std::vector<uint8_t> file8 = writeBmp(indexed);
  ASSERT_TRUE(loadBmpMemory(s8, file8.data(), file8.size()));
  EXPECT_EQ(s8.bitmap.bitCount, 8);
  EXPECT_EQ(s8.bitmap.paletteCount, 256);
  EXPECT_EQ(s8.bitmap.pixels[0], 1);
  EXPECT_EQ(s8.bitmap.pixels[1], 0);
  // palette[4] is the blue byte of entry 1.
  EXPECT_EQ(s8.bitmap.palette[4], 40);
  EXPECT_EQ(s8.bitmap.palette[8], 0);  // entries past colours-used stay black
}

TEST(BmpLoad, LyingOrDamagedHeadersFailCleanly) {
  BmpSpec good;
  // The good picture has a stride of 4, so the file is 54 + 1024 + 12 = 1090 bytes.
  good.width = 4, good.height = 3, good.bitCount = 8, good.palette.assign(1024, 7);
  good.rows = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  const std::vector<uint8_t> base = writeBmp(good);
  struct Case {
    const char* name;
    size_t keep;                     // bytes of the file kept (0 = all)
    std::vector<std::pair<size_t, uint32_t>> patch32;  // offset, value
    std::vector<std::pair<size_t, uint32_t>> patch16;
  };
  // "empty" keeps 1 byte because 0 means the whole file. Width 5 needs 3 rows × 8 bytes, more than
  // the 12 stored. Height 4 needs 16 bytes. 300 colours need 1200 palette bytes, past the 1024
  // written. Compression 1 reads the raw indices as run-length data.
  const Case cases[] = {
      {"empty", 1, {}, {}},
      {"headersCut", 53, {}, {}},
      {"paletteCut", 54 + 1023, {}, {}},
      {"pixelsCutByOne", base.size() - 1, {}, {}},
      {"widthLargerThanData", 0, {{18, 5}}, {}},
      {"heightLargerThanData", 0, {{22, 4}}, {}},
      {"topDownHeightLargerThanData", 0, {{22, uint32_t(-4)}}, {}},
      {"zeroWidth", 0, {{18, 0}}, {}},
      {"negativeWidth", 0, {{18, uint32_t(-4)}}, {}},
      {"zeroHeight", 0, {{22, 0}}, {}},
      {"hugeWidth", 0, {{18, 0x7FFFFFFF}}, {}},
      {"hugeHeight", 0, {{22, 0x80000000u}}, {}},
      {"coloursUsedHuge", 0, {{46, 0xFFFFFFFFu}}, {}},
      {"coloursUsedPastEnd", 0, {{46, 300}}, {}},
      {"bitCountSeven", 0, {}, {{28, 7}}},
      {"bitCountZero", 0, {}, {{28, 0}}},
      {"runLengthWithoutEndCode", 0, {{30, 1}}, {}},
      {"bitFields", 0, {{30, 3}}, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = base;
    for (auto [at, v] : c.patch32) put32(file, at, v);
    for (auto [at, v] : c.patch16) put16(file, at, v);
    // Patches go in before the cut, so a truncated file also carries any patched header.
    if (c.keep) file.resize(c.keep);
    Surface s;
    createSurface(s, 2, 2);  // a previous picture is released on failure
    std::string reason;
    EXPECT_FALSE(loadBmpMemory(s, file.data(), file.size(), &reason)) << c.name;
    EXPECT_FALSE(reason.empty()) << c.name;
    // Besides failing, each load must leave the surface without an image or pixels.
    EXPECT_FALSE(s.hasImage) << c.name;
    EXPECT_TRUE(s.bitmap.pixels.empty()) << c.name;
  }
  // Longer data than the header needs (an unpacked archive buffer) is fine.
  std::vector<uint8_t> padded = base;
  padded.resize(base.size() + 20, 0xEE);
  Surface s;
  EXPECT_TRUE(loadBmpMemory(s, padded.data(), padded.size()));
  // A null buffer of size zero is refused.
  EXPECT_FALSE(loadBmpMemory(s, nullptr, 0));
}

// A run-length BMP: the headers of `spec` (its rows unused) with `data`
// right after the palette.
std::vector<uint8_t> writeRunLengthBmp(BmpSpec spec, const std::vector<uint8_t>& data) {
  spec.rows.clear();
  std::vector<uint8_t> out = writeBmp(spec);
  // This drops the zero row area that writeBmp allocated from the claimed size.
  out.resize(54 + spec.palette.size());
  out.insert(out.end(), data.begin(), data.end());
  // The file-size field is rewritten to match the appended data.
  put32(out, 2, uint32_t(out.size()));
  return out;
}

TEST(BmpLoad, DecodesRunLengthPictures) {
  // Data lists the bottom row first, as the files do; `rows` are the
  // expected indexes from the top. Empty `rows`: the file is refused.
  struct Case {
    const char* name;
    int32_t bitCount, width, height;
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> rows;
  };
  // Trace of the first case: {3,5} gives three 5s and {1,7} one 7, then {0,0} ends the bottom row.
  // {0,3,1,2,3,0} is a 3-value literal padded to even length, {1,4} is one 4, and {0,1} ends the
  // picture. In the delta case {0,2,2,1} moves from x = 1 to x = 3 and up a row before {1,8}. The
  // nibble literal {0,5,…} holds 3,4,5,6,7 in three bytes plus a pad byte.
  const Case cases[] = {
      {"rle8 runs, a padded literal, line and picture ends", 8, 4, 2,
       {3, 5, 1, 7, 0, 0, 0, 3, 1, 2, 3, 0, 1, 4, 0, 1}, {{1, 2, 3, 4}, {5, 5, 5, 7}}},
      {"rle8 delta skips right and up", 8, 4, 3, {1, 6, 0, 2, 2, 1, 1, 8, 0, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 8}, {6, 0, 0, 0}}},
      {"rle4 run alternates its two nibbles", 4, 5, 1, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
      {"rle4 literal of odd length, padded", 4, 5, 2, {0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 2, 0xAB, 0, 1},
       {{10, 11, 0, 0, 0}, {3, 4, 5, 6, 7}}},
      {"a run past the right edge is cut there", 8, 2, 1, {5, 9, 0, 1}, {{9, 9}}},
      {"the last line end finishes the picture", 8, 2, 1, {2, 3, 0, 0}, {{3, 3}}},
      {"a delta past the top finishes it", 8, 2, 2, {1, 1, 0, 2, 0, 9}, {{0, 0}, {1, 0}}},
      {"a literal cut short", 8, 4, 1, {0, 4, 1, 2}, {}},
      {"a delta cut short", 8, 4, 1, {0, 2, 1}, {}},
      {"no end code", 8, 4, 1, {1, 1}, {}},
      {"empty data", 4, 4, 1, {}, {}},
      {"a few bytes claiming a huge picture", 8, 8192, 8192, {0, 1}, {}},
  };
  for (const Case& c : cases) {
    BmpSpec spec;
    spec.width = c.width, spec.height = c.height, spec.bitCount = c.bitCount;
    // Compression 1 is used for 8-bit data and 2 for 4-bit.
    spec.compression = c.bitCount == 8 ? 1 : 2;
    spec.coloursUsed = 16;
    // Entry i is (i, 2i, 3i, 0), so byte 2 of entry 15 is 45, as checked below.
    for (int i = 0; i < 16; ++i) spec.palette.insert(spec.palette.end(), {uint8_t(i), uint8_t(i * 2), uint8_t(i * 3), 0});
    const std::vector<uint8_t> file = writeRunLengthBmp(spec, c.data);
    Surface s;
    std::string reason;
    const bool loaded = loadBmpMemory(s, file.data(), file.size(), &reason);
    if (c.rows.empty()) {
      EXPECT_FALSE(loaded) << c.name;
      EXPECT_FALSE(reason.empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(loaded) << c.name << ": " << reason;
    // Both run-length depths load as 8-bit indices with a 256-entry palette.
    EXPECT_EQ(s.bitmap.bitCount, 8) << c.name;
    EXPECT_EQ(s.bitmap.paletteCount, 256) << c.name;
    EXPECT_EQ(s.bitmap.palette[4 * 15 + 2], 45) << c.name;
    for (int32_t y = 0; y < c.height; ++y) {
      const uint8_t* row = s.bitmap.rowFromTop(y);
      EXPECT_EQ(std::vector<uint8_t>(row, row + c.width), c.rows[size_t(y)]) << c.name << ", row " << y;
    }
  }
  // The depth must match the coding, and run-length rows are never top-down.
  BmpSpec wrongDepth;
  wrongDepth.width = 2, wrongDepth.height = 1, wrongDepth.bitCount = 4, wrongDepth.compression = 1;
  wrongDepth.coloursUsed = 1, wrongDepth.palette = {0, 0, 0, 0};
  BmpSpec topDown = wrongDepth;
  topDown.height = -1, topDown.bitCount = 8;
  for (const BmpSpec* spec : {&wrongDepth, &topDown}) {
    // This data would decode as a 2-pixel picture, so only the header makes these files fail.
    const std::vector<uint8_t> file = writeRunLengthBmp(*spec, {2, 1, 0, 1});
    Surface s;
    EXPECT_FALSE(loadBmpMemory(s, file.data(), file.size())) << spec->bitCount;
  }
}

TEST(BmpLoad, FromFile) {
  namespace fs = std::filesystem;
  // The run's random seed names the directory so that separate runs do not share files.
  const fs::path dir = fs::temp_directory_path() / ("lumora_surface_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(dir);
  BmpSpec spec;
  spec.width = 1, spec.height = 1, spec.rows = {{9, 8, 7}};
  const std::vector<uint8_t> bytes = writeBmp(spec);
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is loaded.
  std::ofstream(dir / "one.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  Surface s;
  std::string reason;
  ASSERT_TRUE(loadBmpFile(s, (dir / "one.bmp").string(), &reason)) << reason;
  EXPECT_EQ(bgrAt(s, 0, 0), (std::vector<int>{9, 8, 7}));
  EXPECT_FALSE(loadBmpFile(s, (dir / "missing.bmp").string(), &reason));
  // The surface held a picture from the first load, and the failed load releases it.
  EXPECT_FALSE(s.hasImage);
  fs::remove_all(dir);
}

}  // namespace
