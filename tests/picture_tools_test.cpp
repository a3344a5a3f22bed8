// The picture tools and the BMP writer: where the writer may write, chainbmp
// twice, bmpcut's tiles, the bw2a family's masks and crop, font2bmp's sheet,
// grptest's report, convgif and panoramatest, and missing pictures.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/draw.h"
#include "graphics/picture_tools.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "tests/test_support.h"

namespace {

using testkit::commandReport;
using testkit::TempGame;

using testkit::pixel;
using testkit::rgbAt;

// A game folder with an engine running in it on a 64 x 32 screen.
struct ToolGame {
  TempGame game;
  std::unique_ptr<testkit::InProcessGame> run;
  Engine* e = nullptr;
  void start() {
    run = std::make_unique<testkit::InProcessGame>(game);
    e = &run->e();
    e->script.text = "\n";
    createScreenBuffers(e->screen, 64, 32);
  }
  testkit::Report command(const char* name, const std::string& args) { return commandReport(*e, name, args); }
  // The BMP file written into the game folder; empty when there is none.
  Surface picture(const std::string& name) {
    Surface s;
    if (!std::filesystem::exists(game.path(name)) || !loadBmpFile(s, game.path(name))) destroySurface(s);
    return s;
  }
};

uint32_t pattern(int32_t x, int32_t y) { return uint32_t(x * 0x030201 + y * 0x100000) & 0xFFFFFF; }

TEST(BmpWriter, WritesOnlyInsideTheGameOrSaveFolder) {
  ToolGame g;
  g.start();
  Surface s;
  createSurface(s, 3, 2, 24);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) pixel(s, x, y)[0] = uint8_t(x + 10 * y);
  struct Row {
    const char* name;
    bool written;
  };
  const Row rows[] = {
      {"ok.bmp", true},          {"sub/../ok2.bmp", true},   {"../escape.bmp", false},
      {"a/../../escape.bmp", false}, {"/tmp/absolute.bmp", false}, {"\\absolute.bmp", false},
      {"C:evil.bmp", false},     {"nofolder/x.bmp", false},  {"", false},
  };
  for (const Row& r : rows) EXPECT_EQ(writeGamePicture(r.name, s.bitmap), r.written) << r.name;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(g.game.dir()).parent_path() / "escape.bmp"));
  Surface back = g.picture("ok2.bmp");
  ASSERT_TRUE(back.hasImage);
  EXPECT_EQ(back.bitmap.pixels, s.bitmap.pixels);
  EXPECT_TRUE(writeGamePicture("in-save.bmp", s.bitmap, plat::saveDir()));
  EXPECT_TRUE(std::filesystem::exists(plat::saveDir() + "/in-save.bmp"));
  EXPECT_FALSE(std::filesystem::exists(g.game.path("in-save.bmp")));
  // No temporary file is left beside what was written.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(g.game.dir())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);
}

TEST(PictureTools, ChainbmpTwiceAndBmpcut) {
  ToolGame g;
  testkit::writePicture(g.game.path("p.bmp"), 100, 50, pattern);
  g.start();
  ASSERT_FALSE(g.command("chainbmp", "\"p.bmp\"").raised);
  EXPECT_EQ(g.picture("out.bmp").bitmap.width, 100);
  ASSERT_FALSE(g.command("chainbmp", "\"p.bmp\"").raised);
  Surface chained = g.picture("out.bmp");
  ASSERT_EQ(chained.bitmap.width, 200);
  EXPECT_EQ(chained.bitmap.height, 50);
  EXPECT_EQ(rgbAt(chained, 199, 49), pattern(99, 49));
  EXPECT_EQ(rgbAt(chained, 100, 7), pattern(0, 7));

  ASSERT_FALSE(g.command("bmpcut", "\"p.bmp\", 3, 2").raised);
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t r = 0; r < 2; ++r) {
      Surface tile = g.picture("_p.bmp" + std::to_string(c) + std::to_string(r) + ".bmp");
      ASSERT_EQ(tile.bitmap.width, 33) << c << r;
      ASSERT_EQ(tile.bitmap.height, 25) << c << r;
      EXPECT_EQ(rgbAt(tile, 32, 24), pattern(33 * c + 32, 25 * r + 24)) << c << r;
    }
  // Tiles of no size, or too many, write nothing.
  for (const char* args : {"\"p.bmp\", 0, 2", "\"p.bmp\", 2, -1", "\"p.bmp\", 101, 1", "\"p.bmp\", 1, 51"})
    EXPECT_FALSE(g.command("bmpcut", args).raised) << args;
  EXPECT_FALSE(std::filesystem::exists(g.game.path("_p.bmp050.bmp")));
}

// Six columns: 0 and 5 transparent (black on black, white on white), 1, 3
// and 4 opaque, 2 half-transparent; the top row is transparent throughout.
void writeBlackAndWhite(const TempGame& game, const std::string& black, const std::string& white) {
  auto drawn = [](bool onWhite) {
    return [onWhite](int32_t x, int32_t y) -> uint32_t {
      if (y == 0 || x == 0 || x == 5) return onWhite ? 0xFFFFFF : 0x000000;
      if (x == 2) return onWhite ? 0xB2B2B2 : 0x323232;
      return 0x102030;
    };
  };
  testkit::writePicture(game.path(black), 6, 3, drawn(false));
  testkit::writePicture(game.path(white), 6, 3, drawn(true));
}

TEST(PictureTools, AlphaFromBlackAndWhite) {
  ToolGame g;
  writeBlackAndWhite(g.game, "k_b.bmp", "k_w.bmp");
  std::filesystem::create_directories(g.game.path("b"));
  std::filesystem::create_directories(g.game.path("w"));
  writeBlackAndWhite(g.game, "b/k.bmp", "w/k.bmp");
  g.start();
  ASSERT_FALSE(g.command("bw2a", "\"k\"").raised);
  // Cropped to columns 1..4 and rows 1..2; colour left, mask right.
  Surface a = g.picture("out/k.bmp");
  ASSERT_EQ(a.bitmap.width, 8);
  ASSERT_EQ(a.bitmap.height, 2);
  EXPECT_EQ(rgbAt(a, 0, 0), 0x102030u);
  EXPECT_EQ(rgbAt(a, 1, 1), 0x323232u);
  EXPECT_EQ(rgbAt(a, 4, 0), 0x000000u) << "opaque: alike on black and white";
  EXPECT_EQ(rgbAt(a, 5, 0), 0x808080u) << "(534 - 150) / 3";
  EXPECT_EQ(rgbAt(a, 7, 1), 0x000000u);

  ASSERT_FALSE(g.command("bw2a3", "\"k.bmp\"").raised);
  Surface whole = g.picture("out/k.bmp");
  ASSERT_EQ(whole.bitmap.width, 12) << "bw2a3 does not crop";
  EXPECT_EQ(rgbAt(whole, 6, 0), 0xFFFFFFu);

  // bw2a2: plain white stands in for the picture on white.
  ASSERT_FALSE(g.command("bw2a2", "\"k\"").raised);
  Surface plain = g.picture("out/k.bmp");
  ASSERT_EQ(plain.bitmap.width, 8);
  EXPECT_EQ(rgbAt(plain, 4, 0), uint32_t((765 - 0x10 - 0x20 - 0x30) / 3) * 0x010101u);
}

TEST(PictureTools, Font2bmpAndGrptest) {
  ToolGame g;
  testkit::writePicture(g.game.path("g.bmp"), 2, 1, [](int32_t x, int32_t) { return x ? 0x281405u : 0x1E140Au; });
  g.start();
  ASSERT_FALSE(g.command("font2bmp", "\"ＭＳ ゴシック\", 8, 16").raised);
  Surface sheet = g.picture("testfont.bmp");
  ASSERT_EQ(sheet.bitmap.width, 57 * 8);
  ASSERT_EQ(sheet.bitmap.height, 16);
  auto inked = [&](int32_t cell) {
    uint32_t most = 0;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = cell * 8; x < cell * 8 + 8; ++x) most = std::max(most, rgbAt(sheet, x, y));
    return most;
  };
  EXPECT_EQ(inked(0), 0u) << "a blank first";
  EXPECT_EQ(inked(1) & 0xFF, inked(1) >> 16) << "the digit 0 is grey to white";
  EXPECT_GT(inked(1), 0x808080u);
  EXPECT_GT(inked(56), 0u) << "the colon last";
  EXPECT_FALSE(g.command("font2bmp", "\"x\", 0, 16").raised);

  // Each byte against the same channel of the pixel before it: 10 20 30, then
  // 5 20 40 (blue, green, red).
  ASSERT_FALSE(g.command("grptest", "\"g.bmp\"").raised);
  EXPECT_EQ(g.game.read("out.txt"), testkit::cp932("\"g.bmp\" 解析結果\n-5 = 1\n0 = 1\n10 = 2\n20 = 1\n30 = 1\n"));
  EXPECT_EQ(rgbAt(g.e->draw.windowPicture, 1, 0), 0x281405u) << "the picture is shown in the window";
}

TEST(PictureTools, ConvgifAndPanoramatest) {
  ToolGame g;
  testkit::writePicture(g.game.path("c.png"), 10, 4, pattern);
  g.start();
  ASSERT_FALSE(g.command("convgif", "\"c.png\"").raised);
  EXPECT_EQ(rgbAt(g.e->screen.bgSurface, 9, 3), pattern(9, 3));
  EXPECT_EQ(rgbAt(g.e->screen.bgSurface, 10, 3), 0u);

  // Every background row its own colour; the middle column stays, the edge
  // columns lose y0 rows at the top and the bottom.
  Surface& bg = g.e->screen.bgSurface;
  for (int32_t y = 0; y < 32; ++y) fillSurface(bg, 0, y, 64, y + 1, uint32_t(y * 8) << 8);
  ASSERT_FALSE(g.command("panoramatest", "").raised);
  Surface& shown = g.e->draw.windowPicture;
  const int32_t y0 = std::abs(int32_t(64 * (1 - std::cos(-32 * 3.14 / 64)) * 0.041666666666666664));
  ASSERT_EQ(y0, 2);
  for (int32_t y = 0; y < 32; ++y) EXPECT_EQ(rgbAt(shown, 32, y), uint32_t(y * 8) << 8) << y;
  EXPECT_EQ(rgbAt(shown, 0, 0), uint32_t(y0 * 8) << 8);
  EXPECT_EQ(rgbAt(shown, 0, 31), uint32_t((31 - y0) * 8) << 8);
  EXPECT_EQ(plat::shownFrame().pixels[(31 * 64) * 3 + 1], y0 * 8) << "shown in the window at once";
}

TEST(PictureTools, MissingPicturesAreReported) {
  testkit::expectReports("*define\ngame\n*start\n", {
      {"chainbmp", "chainbmp \"none.bmp\"\n", "ロードエラー", "ファイルnone.bmpを開けません。"},
      {"bw2a", "bw2a \"none\"\n", "ロードエラー", "ファイルnone_b.bmpを開けません。"},
      {"grptest", "grptest \"none.bmp\"\n", "ロードエラー", "ファイルnone.bmpを開けません。"},
  });
}

}  // namespace
