// Colour filters against a per-pixel reference, bars and numbers in the
// composed scene, sp_rgb_gradation, the state dump and the bad-input reports;
// golden frames of filtered scenes with bars and numbers.
#include <gtest/gtest.h>

#include "graphics/filters.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "tests/test_support.h"

namespace {

using testkit::commandReport;
using testkit::TempGame;

using testkit::pixel;
using testkit::rgbAt;

// The argument is 0xRRGGBB and fillSurface takes the other byte order, so red and blue are
// swapped: 0xFF8000 is passed as 0x0080FF.
void paint(Surface& s, uint32_t rgb) { fillSurface(s, 0, 0, s.bitmap.width, s.bitmap.height, (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16); }

// The filters one pixel at a time, as the composition order defines them.
void referenceFilter(uint8_t* p, int32_t nega, bool monocro, uint32_t tint) {
  // Byte order is p[0], p[1], p[2], and the tint's low byte tints p[0]. For white with tint
  // 0xFF8000, grey is 255, and the first row expects 0xFF8000 back; nega 2 then inverts that to
  // 0x007FFF.
  if (nega == kNegaBeforeMonocro) for (int c = 0; c < 3; ++c) p[c] = uint8_t(255 - p[c]);
  if (monocro) {
    // Integer division gives the truncated mean: 0x010000 has a byte sum of 1, so grey is 0 and
    // the pixel turns black.
    const uint32_t grey = (uint32_t(p[0]) + p[1] + p[2]) / 3;
    const uint32_t t[3] = {tint & 0xFF, (tint >> 8) & 0xFF, tint >> 16};
    for (int c = 0; c < 3; ++c) p[c] = mulTable[grey][t[c]];
  }
  if (nega == kNegaAfterMonocro) for (int c = 0; c < 3; ++c) p[c] = uint8_t(255 - p[c]);
}

TEST(ColourFilters, WorkedPixels) {
  struct Row {
    const char* name;
    int32_t nega;
    bool monocro;
    uint32_t in, out;  // 0xRRGGBB
  };
  const Row rows[] = {
      {"monocro of white", 0, true, 0xFFFFFF, 0xFF8000},
      {"monocro of black", 0, true, 0x000000, 0x000000},
      {"nega 1 turns white black before the tint", 1, true, 0xFFFFFF, 0x000000},
      {"nega 2 inverts the tinted picture", 2, true, 0xFFFFFF, 0x007FFF},
      {"nega 1 alone", 1, false, 0x102030, 0xEFDFCF},
      {"nega 2 alone", 2, false, 0x102030, 0xEFDFCF},
      {"grey is the truncated mean", 0, true, 0x010000, 0x000000},
  };
  for (const Row& r : rows) {
    Surface s;
    createSurface(s, 1, 1, 24);
    paint(s, r.in);
    // Rectangles are inclusive, so {0,0,0,0} covers the single pixel.
    applyColourFilters(s, ClipRect{0, 0, 0, 0}, r.nega, r.monocro, 0xFF8000);
    EXPECT_EQ(rgbAt(s, 0, 0), r.out) << r.name;
  }
}

// The row kernels against the reference on every byte pattern position,
// with widths that leave every remainder of a vector and rectangles that
// leave pixels outside untouched.
TEST(ColourFilters, MatchReferenceInsideTheRectangleOnly) {
  struct Row {
    int32_t nega;
    bool monocro;
    uint32_t tint;
    ClipRect rect;
  };
  const Row rows[] = {
      {1, false, 0, {0, 0, 70, 4}},        {2, true, 0xFF8000, {0, 0, 70, 4}},
      {1, true, 0x80C0FF, {3, 1, 66, 3}},  {0, true, 0xFFFFFF, {1, 0, 1, 4}},
      {2, false, 0, {5, 2, 37, 2}},        {0, true, 0x123456, {0, 0, 70, 4}},
  };
  for (const Row& r : rows) {
    Surface s, want;
    createSurface(s, 71, 5, 24);
    // Each byte differs from its neighbour, and the i>>8 term shifts the pattern every 256 bytes,
    // so no kernel lane sees a repeating value.
    for (size_t i = 0; i < s.bitmap.pixels.size(); ++i) s.bitmap.pixels[i] = uint8_t(i * 37 + (i >> 8));
    // want is copied before filtering and changed only inside the rectangle, so comparing whole
    // buffers also checks that pixels outside are left alone.
    want = s;
    for (int32_t y = r.rect.top; y <= r.rect.bottom; ++y)
      for (int32_t x = r.rect.left; x <= r.rect.right; ++x) referenceFilter(pixel(want, x, y), r.nega, r.monocro, r.tint);
    applyColourFilters(s, r.rect, r.nega, r.monocro, r.tint);
    EXPECT_EQ(s.bitmap.pixels, want.bitmap.pixels) << "nega " << r.nega << " monocro " << r.monocro;
  }
}

// An engine on a small grey screen, its game folder a temporary one.
struct OverlayScene {
  // Members are initialised in declaration order: game, then run, then e, which binds to run's
  // engine and must therefore come after run.
  TempGame game;
  testkit::InProcessGame run{game};
  Engine& e = run.e();
  OverlayScene(int32_t w, int32_t h, uint32_t background) {
    e.script.text = "\n";
    createScreenBuffers(e.screen, w, h);
    paint(e.screen.bgSurface, background);
  }
  void command(const char* name, const std::string& args) {
    const testkit::Report r = commandReport(e, name, args);
    ASSERT_FALSE(r.raised) << name << " " << args << ": " << r.message;
  }
  Surface& compose() {
    // Marking the whole screen dirty makes the composition cover every pixel, not only areas
    // changed by earlier commands.
    addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1);
    composeScene(e);
    return e.screen.sceneSurface;
  }
};

// The rectangle of pixels that differ from `background` (left, top, right,
// bottom inclusive); all -1 when none does.
ClipRect changedArea(Surface& s, uint32_t background, int32_t top = 0, int32_t bottom = -1) {
  // left keeps the smallest x, top the first row that differs, right the largest x and bottom the
  // last row that differs; a single changed pixel at (3,5) gives {3,5,3,5}.
  ClipRect r{-1, -1, -1, -1};
  if (bottom < 0) bottom = s.bitmap.height - 1;
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = 0; x < s.bitmap.width; ++x) {
      if (rgbAt(s, x, y) == background) continue;
      if (r.left == -1 || x < r.left) r.left = x;
      if (r.top == -1) r.top = y;
      r.right = std::max(r.right, x);
      r.bottom = y;
    }
  return r;
}

void expectArea(const ClipRect& got, const ClipRect& want, const char* name) {
  EXPECT_EQ(got.left, want.left) << name;
  EXPECT_EQ(got.top, want.top) << name;
  EXPECT_EQ(got.right, want.right) << name;
  EXPECT_EQ(got.bottom, want.bottom) << name;
}

TEST(Overlays, BarPixels) {
  struct Row {
    const char* name;
    const char* args;
    ClipRect filled;  // -1 everywhere: nothing drawn
  };
  // The filled width is value/maximum of the width: 50/100 of 200 is 100, giving x 10..109 and,
  // with height 8, y 10..17; 150/100 of 20 is 30, giving x 10..39. Clipping cuts 300+100 to 319
  // and -50+60 to x 0..9.
  const Row rows[] = {
      {"half of 200 is 100", "0, 50, 10, 10, 200, 8, 100, #ff0000", {10, 10, 109, 17}},
      {"value 0", "0, 0, 10, 10, 200, 8, 100, #ff0000", {-1, -1, -1, -1}},
      {"over the maximum runs past the width", "0, 150, 10, 10, 20, 2, 100, #ff0000", {10, 10, 39, 11}},
      {"maximum 0", "0, 5, 10, 10, 20, 2, 0, #ff0000", {-1, -1, -1, -1}},
      {"negative height", "0, 5, 10, 10, 20, -2, 10, #ff0000", {-1, -1, -1, -1}},
      {"past the screen's corner", "7, 1, 300, 230, 100, 100, 1, #ff0000", {300, 230, 319, 239}},
      {"left of and above the screen", "7, 1, -50, -50, 60, 55, 1, #ff0000", {0, 0, 9, 4}},
  };
  for (const Row& r : rows) {
    OverlayScene scene(320, 240, 0x404040);
    scene.command("bar", r.args);
    Surface& s = scene.compose();
    expectArea(changedArea(s, 0x404040), r.filled, r.name);
    // The first filled pixel carries the bar's colour, unblended.
    if (r.filled.left >= 0) {
      EXPECT_EQ(rgbAt(s, r.filled.left, r.filled.top), 0xFF0000u) << r.name;
    }
  }
}

TEST(Overlays, NumbersFillThreeCellsRightAligned) {
  OverlayScene scene(320, 240, 0x000000);
  scene.command("prnum", "1, 7, 0, 0, 12, 24, #ffffff");
  scene.command("prnum", "2, 123, 0, 40, 12, 24, #ffffff");
  scene.command("prnum", "3, 12345, 0, 80, 12, 24, #ffffff");
  scene.command("prnum", "4, -5, 0, 120, 12, 24, #ffffff");
  scene.command("prnum", "5, 9, 100, 100, 0, 24, #ffffff");  // no width: nothing
  const DirtyRect d = scene.e.screen.dirtyRect;
  // Three cells of 12 pixels each, starting at x 0, reach x 36.
  EXPECT_EQ(d.right, 36) << "the dirty area spans the three cells of each number";
  Surface& s = scene.compose();
  // "  7": only the third cell, 24..35, is drawn; the number is 36 pixels wide.
  const ClipRect seven = changedArea(s, 0, 0, 23);
  EXPECT_GE(seven.left, 24);
  EXPECT_LE(seven.right, 35);
  // "123": every cell holds a digit.
  for (int32_t cell = 0; cell < 3; ++cell) {
    bool inked = false;
    for (int32_t y = 40; y < 64 && !inked; ++y)
      for (int32_t x = cell * 12; x < cell * 12 + 12 && !inked; ++x) inked = rgbAt(s, x, y) != 0;
    EXPECT_TRUE(inked) << "cell " << cell << " of 123";
  }
  // "12345" keeps to its field; " -5" leaves the first cell empty.
  EXPECT_LE(changedArea(s, 0, 80, 103).right, 35);
  EXPECT_GE(changedArea(s, 0, 120, 143).left, 12);
  expectArea(changedArea(s, 0, 144, 239), {-1, -1, -1, -1}, "no width draws nothing");
}

// Three cells 10 pixels wide and 20 high. For red, the red channel adds the colour's share to the
// background's share and is capped at 255; green and blue keep only the background share, because
// the colour is 0 there.
TEST(Overlays, NumbersBlendTheirColourByCoverage) {
  OverlayScene scene(64, 32, 0x204060);
  scene.command("prnum", "0, 888, 0, 0, 10, 20, #ff0000");
  Surface& s = scene.compose();
  // Every pixel is min(255, T[t][255 - v] + T[colour][v]) for one coverage v.
  bool solid = false;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const uint32_t c = rgbAt(s, x, y);
      if (c == 0x204060) continue;
      int32_t found = -1;
      // Searching every coverage v from 1 to 255 accepts any antialiasing level, provided the
      // pixel fits the blend formula for some v.
      for (uint32_t v = 1; v < 256 && found < 0; ++v) {
        const uint32_t want = uint32_t(std::min(255, mulTable[0x20][255 - v] + mulTable[255][v])) << 16 |
                              uint32_t(mulTable[0x40][255 - v]) << 8 | mulTable[0x60][255 - v];
        if (want == c) found = int32_t(v);
      }
      EXPECT_GE(found, 0) << "pixel " << x << "," << y;
      solid |= c == 0xFF0000;
    }
  EXPECT_TRUE(solid) << "the inside of a stroke takes the full colour";
}

TEST(Overlays, GradationOverKeyRows) {
  struct Row {
    const char* name;
    std::vector<int32_t> keyRows;   // rows holding the key colour at column 1
    std::vector<uint32_t> colours;  // expected colour of column 1 on rows 0..7 (0xRRGGBB)
  };
  const uint32_t o = 0x0A0A0A;  // a pixel that is not the key
  // From black to white over five key rows, each step is 255/4 = 63.75 truncated: 0, 0x3F, 0x7F,
  // 0xBF, 0xFF. With a gap, the span runs from the first key row to the last, and rows in between
  // that are not key keep their colour.
  const Row rows[] = {
      {"five rows", {2, 3, 4, 5, 6}, {o, o, 0x000000, 0x3F3F3F, 0x7F7F7F, 0xBFBFBF, 0xFFFFFF, o}},
      {"a gap keeps the span", {1, 5}, {o, 0x000000, o, o, o, 0xFFFFFF, o, o}},
      {"one row takes the first colour", {4}, {o, o, o, o, 0x000000, o, o, o}},
      {"no key changes nothing", {}, {o, o, o, o, o, o, o, o}},
  };
  for (const Row& r : rows) {
    OverlayScene scene(64, 32, 0);
    SpriteSlot& sp = scene.e.scene.sprites[5];
    createSurface(sp.surface, 8, 8, 24);  // alpha: colour 0..3, mask 4..7
    sp.surface.transMode = kTransAlpha;
    sp.tag = "x";
    paint(sp.surface, o);
    // Column 1 of a key row is made pure green (byte 1 at 255, the others 0), matching the key
    // colour 0,255,0 passed to the command.
    for (int32_t y : r.keyRows) pixel(sp.surface, 1, y)[1] = 255, pixel(sp.surface, 1, y)[0] = pixel(sp.surface, 1, y)[2] = 0;
    scene.command("sp_rgb_gradation", "5, 0, 0, 0, 255, 255, 255, 0, 255, 0, 77");
    for (int32_t y = 0; y < 8; ++y) {
      EXPECT_EQ(rgbAt(sp.surface, 1, y), r.colours[size_t(y)]) << r.name << " row " << y;
      const bool key = std::find(r.keyRows.begin(), r.keyRows.end(), y) != r.keyRows.end();
      // Column 5 is column 1's mask, because the mask half starts at column 4; 77 is 0x4D, the
      // value expected there on key rows.
      EXPECT_EQ(rgbAt(sp.surface, 5, y), key ? 0x4D4D4Du : o) << r.name << " mask of row " << y;
    }
  }
}

TEST(Overlays, StateDumpAndHarmlessInput) {
  // barclear frees bars 3 and 4, leaving 5 and 6. The bar with maximum 0 and the number with
  // extreme coordinates are still recorded, and both spellings of off clear monocro while keeping
  // its colour and nega 2.
  TempGame game("*define\ngame\n*start\n"
                "bar 3,50,10,10,200,8,100,#ff0000\nbar 4,1,1,1,1,1,1,#000001\nbarclear\nbar 5,1,2,3,4,5,6,#102030\n"
                "prnum 99,7,0,0,12,24,#ffffff\nmonocro #ff8000\nnega 2\n"
                "bar 6,1,0,0,10,10,0,#ffffff\nprnum 0,5,-100000,2000000000,2000000000,-4,#ffffff\nprint 1\n"
                "monocro \"off\"\nmonocro OFF\nprint 1\nend\n");
  const testkit::RunResult run = testkit::runGame(game);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json& scene = run.state["scene"];
  EXPECT_EQ(scene["filters"], nlohmann::json::parse(R"({"nega": 2, "monocro": 0, "monocroColour": "#ff8000"})"));
  ASSERT_EQ(scene["bars"].size(), 2u) << "barclear freed 3 and 4";
  EXPECT_EQ(scene["bars"][0], nlohmann::json::parse(
      R"({"number": 5, "value": 1, "x": 2, "y": 3, "width": 4, "height": 5, "maximum": 6, "colour": "#102030"})"));
  ASSERT_EQ(scene["numbers"].size(), 2u);
  // 99 is listed after 0 although the script creates it first, so numbers are listed in slot
  // order.
  EXPECT_EQ(scene["numbers"][1]["number"], 99);
  EXPECT_EQ(scene["numbers"][1]["w"], 12);
}

TEST(Overlays, BadInputReports) {
  // Bar and prnum slots run from 0 to 99, and sprites from 0 to 999; the number that is out of
  // range is repeated in the message.
  testkit::expectReports("*define\ngame\n*start\n", {
      {"bar slot 100", "bar 100,1,0,0,1,1,1,#ffffff\n", "エラー", "barの番号100は使えません。（0～99）"},
      {"bar slot -1", "bar -1,1,0,0,1,1,1,#ffffff\n", "エラー", "barの番号-1は使えません。（0～99）"},
      {"prnum slot 100", "prnum 100,1,0,0,1,1,#ffffff\n", "エラー", "prnumの番号100は使えません。（0～99）"},
      {"monocro word", "monocro on\n", "構文エラー",
       "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。"},
      {"monocro number", "monocro 5\n", "構文エラー",
       "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。"},
      {"gradation sprite 1000", "sp_rgb_gradation 1000,0,0,0,0,0,0,0,0,0,0\n", "エラー",
       "スプライト番号1000は使えません。（0～999）"},
  });
}

// A monochrome flashback with a status bar and a score over it: the bars
// and numbers keep their colours because they are drawn after the filters.
TEST(OverlayGolden, FilteredScenesWithBarsAndNumbers) {
  struct Row {
    const char* name;
    const char* script;  // after "bg a.bmp" has been shown
  };
  const Row rows[] = {
      {"monocro-bars-numbers", "lsp 10,\":l;s.bmp\",150,150\nld c,\":a;c.bmp\",0\nmonocro #ffc080\n"
                               "bar 0,60,20,200,280,12,100,#ff0000\nbar 1,100,20,216,280,4,100,#00ff00\n"
                               "prnum 0,42,240,16,16,32,#ffff00\nprint 1\n"},
      {"nega-after-monocro", "lsp 10,\":l;s.bmp\",150,150\nmonocro #80c0ff\nnega 2\n"
                             "bar 0,30,20,200,280,12,100,#ff0000\nprnum 0,7,240,16,16,32,#ffffff\nprint 1\n"},
  };
  testkit::GoldenTable golden("drawing");
  // Each row gets a fresh game folder with the scene pictures, and the frame it produces is
  // compared with the entry under its name in the "drawing" table.
  for (const Row& r : rows) {
    TempGame game;
    testkit::writeScenePictures(game);
    game.write("0.txt", std::string(";mode320\n*define\ngame\n*start\nbg \"a.bmp\",1\n") + r.script + "end\n");
    golden.check(r.name, testkit::runFrameAt(game, -1));
  }
}

}  // namespace
