// Cursor files and the mousecursor command.
#include <gtest/gtest.h>

#include "graphics/cursor.h"
#include "tests/test_support.h"

using namespace testkit;

namespace {

void put16(std::string& s, uint32_t v) { s += char(v & 255); s += char(v >> 8); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16); }

// A 2 x 2 cursor file, hot spot (1, 0): 32-bit, top-left red opaque,
// top-right green half transparent, bottom row masked off; or 1-bit with a
// black and white palette where the AND mask hides the bottom row.
std::string cursorFile(uint32_t bits) {
  std::string dib;
  put32(dib, 40);
  put32(dib, 2);
  put32(dib, 4);  // the XOR picture and the AND mask
  put16(dib, 1);
  put16(dib, bits);
  for (int i = 0; i < 6; ++i) put32(dib, 0);
  if (bits == 32) {
    std::string bottom = std::string("\0\0\0\0\0\0\0\0", 8);
    std::string top = std::string("\0\0\xff\xff\0\xff\0\x80", 8);  // B G R A, B G R A
    dib += bottom + top;
  } else {
    put32(dib, 0x000000);  // palette: black, white
    put32(dib, 0xFFFFFF);
    dib += std::string("\0\0\0\0", 4);          // bottom row: index 0
    dib += std::string("\x40\0\0\0", 4);        // top row: 0, 1
  }
  dib += std::string("\xc0\0\0\0", 4);  // AND mask, bottom row: both masked
  dib += std::string("\0\0\0\0", 4);    // top row: shown
  std::string file;
  put16(file, 0);
  put16(file, 2);
  put16(file, 1);
  file += char(2);
  file += char(2);
  file += char(0);
  file += char(0);
  put16(file, 1);  // hot spot x
  put16(file, 0);  // hot spot y
  put32(file, uint32_t(dib.size()));
  put32(file, 22);
  return file + dib;
}

}  // namespace

TEST(Cursor, DecodesDepthsMasksAndHotSpot) {
  struct Case { uint32_t bits; uint8_t topLeft[4], topRight[4]; } cases[] = {
      {32, {255, 0, 0, 255}, {0, 255, 0, 128}},
      {1, {0, 0, 0, 255}, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    std::string file = cursorFile(c.bits);
    CursorImage img;
    std::string reason;
    ASSERT_TRUE(decodeCursorFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), img, reason)) << reason;
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.hotX, 1);
    EXPECT_EQ(img.hotY, 0);
    EXPECT_EQ(std::vector<uint8_t>(img.rgba.begin(), img.rgba.begin() + 4), std::vector<uint8_t>(c.topLeft, c.topLeft + 4));
    EXPECT_EQ(std::vector<uint8_t>(img.rgba.begin() + 4, img.rgba.begin() + 8),
              std::vector<uint8_t>(c.topRight, c.topRight + 4));
    if (c.bits == 1) {
      EXPECT_EQ(img.rgba[8 + 3], 0) << "the AND mask hides the bottom row";
    }
  }
  // Every cut of the file fails cleanly.
  std::string file = cursorFile(32);
  for (size_t n = 0; n < file.size(); ++n) {
    CursorImage img;
    std::string reason;
    EXPECT_FALSE(decodeCursorFile(reinterpret_cast<const uint8_t*>(file.data()), n, img, reason)) << n;
  }
}

TEST(Cursor, MousecursorCommandAndItsReports) {
  struct Case { const char* line; int status; const char* message; } cases[] = {
      {"mousecursor \"point.cur\"\nmousecursor off", 0, ""},
      {"mousecursor on", 1, "mousecursorのパラメータは、offかファイル名です。"},
      {"mousecursor \"none.cur\"", 1, "カーソルファイルが見つかりません。"},
      {"mousecursor \"0.txt\"", 1, "カーソルファイルが読めません。"},
  };
  for (const Case& c : cases) {
    TempGame game;
    game.write("point.cur", cursorFile(32), true);
    game.write("0.txt", std::string("*define\ngame\n*start\n") + c.line + "\nend\n");
    RunResult r = runGame(game);
    EXPECT_EQ(r.status, c.status) << c.line << r.err;
    EXPECT_EQ(r.state["exit"]["message"], c.message) << c.line;
  }
}
