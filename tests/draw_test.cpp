// The draw commands: drawsp's limits, drawsp2 and drawsp3 against pixels
// worked out by hand, draw / ofscpy / bgcopy / drawtext, and blt stretching
// the button picture into the window, at and past every edge.
#include <gtest/gtest.h>

#include <climits>

#include "graphics/draw.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "tests/test_support.h"

namespace {

using testkit::commandReport;
using testkit::TempGame;

using testkit::pixel;
using testkit::rgbAt;

void setRgb(Surface& s, int32_t x, int32_t y, uint32_t rgb) {
  uint8_t* p = pixel(s, x, y);
  p[0] = uint8_t(rgb), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb >> 16);
}

// An engine with a 32 x 16 black screen in a temporary game folder.
struct DrawScreen {
  TempGame game;
  testkit::InProcessGame run{game};
  Engine& e = run.e();
  explicit DrawScreen(int32_t w = 32, int32_t h = 16) {
    e.script.text = "\n";
    createScreenBuffers(e.screen, w, h);
  }
  void command(const char* name, const std::string& args) {
    const testkit::Report r = commandReport(e, name, args);
    ASSERT_FALSE(r.raised) << name << " " << args << ": " << r.message;
  }
};

TEST(DrawCommands, DrawspLimitsCellAndAlpha) {
  struct Row {
    const char* name;
    const char* command;
    const char* args;
    uint32_t shown;       // display pixel (0, 0) afterwards
    int32_t cell, alpha;  // the sprite's afterwards
  };
  // Sprite 3: three 10 x 10 cells, red, green, blue; alpha 77 before each row.
  const Row rows[] = {
      {"cell past the last, alpha past 255", "drawsp", "3, 9, 300, 0, 0", 0x0000FF, 2, 255},
      {"negative cell", "drawsp", "3, -4, 255, 0, 0", 0xFF0000, 0, 255},
      {"negative alpha draws nothing", "drawsp", "3, 1, -7, 0, 0", 0x000000, 1, 0},
      {"drawsp2 gives the alpha back", "drawsp2", "3, 1, 255, 5, 5, 100, 100, 0", 0x00FF00, 1, 77},
  };
  for (const Row& r : rows) {
    DrawScreen d;
    SpriteSlot& s = d.e.scene.sprites[3];
    createSurface(s.surface, 30, 10, 24);
    s.surface.cellCount = 3;
    s.surface.alpha = 77;
    s.tag = "x";
    fillSurface(s.surface, 0, 0, 10, 10, 0x0000FF);
    fillSurface(s.surface, 10, 0, 20, 10, 0x00FF00);
    fillSurface(s.surface, 20, 0, 30, 10, 0xFF0000);
    d.command(r.command, r.args);
    EXPECT_EQ(rgbAt(d.e.screen.displaySurface, 0, 0), r.shown) << r.name;
    EXPECT_EQ(s.surface.cell, r.cell) << r.name;
    EXPECT_EQ(s.surface.alpha, r.alpha) << r.name;
    EXPECT_EQ(rgbAt(d.e.screen.sceneSurface, 0, 0), 0u) << r.name << ": the scene is not drawn into";
  }
}

// A 4 x 2 alpha sprite (opaque mask) drawn turned, stretched or through a
// matrix around (10, 10). Each letter is a source pixel: a b c d on the top
// row, e f g h below; '.' is untouched. The map covers x 4..15, y 7..13.
TEST(DrawCommands, RotatedAndMatrixBlitsPixelByPixel) {
  struct Row {
    const char* name;
    const char* command;
    const char* args;
    std::vector<std::string> map;
  };
  const std::string none = "............";
  const Row rows[] = {
      {"twice as wide", "drawsp2", "0, 0, 255, 10, 10, 200, 100, 0",
       {none, none, "..aabbccdd..", "..eeffgghh..", none, none, none}},
      // Counter-clockwise on screen: the right end goes up. The box of radius
      // 2 around the centre leaves out the source's left column.
      {"turned 90 degrees", "drawsp2", "0, 0, 255, 10, 10, 100, 100, 90",
       {none, none, ".....dh.....", ".....cg.....", ".....bf.....", none, none}},
      {"matrix twice as wide", "drawsp3", "0, 0, 255, 10, 10, 2000, 0, 0, 1000",
       {none, none, "..aabbccdd..", "..eeffgghh..", none, none, none}},
      {"matrix turning 90 degrees", "drawsp3", "0, 0, 255, 10, 10, 0, -1000, 1000, 0",
       {none, none, ".....dh.....", ".....cg.....", ".....bf.....", ".....ae.....", none}},
      {"singular matrix", "drawsp3", "0, 0, 255, 10, 10, 0, 0, 0, 0", {none, none, none, none, none, none, none}},
      {"zero scale", "drawsp2", "0, 0, 255, 10, 10, 0, 100, 0", {none, none, none, none, none, none, none}},
  };
  auto colourOf = [](char letter) {
    const int32_t i = letter - 'a', c = i % 4, r = i / 4;
    return uint32_t(0x200000 * (c + 1) + 0x004000 * (r + 1) + 0x11);
  };
  for (const Row& r : rows) {
    DrawScreen d;
    SpriteSlot& s = d.e.scene.sprites[0];
    createSurface(s.surface, 8, 2, 24);  // mask half all 0: opaque
    s.surface.transMode = kTransAlpha;
    s.surface.alpha = 40;
    s.tag = "x";
    for (char letter = 'a'; letter <= 'h'; ++letter)
      setRgb(s.surface, (letter - 'a') % 4, (letter - 'a') / 4, colourOf(letter));
    d.command(r.command, r.args);
    for (int32_t y = 7; y <= 13; ++y)
      for (int32_t x = 4; x <= 15; ++x) {
        const char want = r.map[size_t(y - 7)][size_t(x - 4)];
        EXPECT_EQ(rgbAt(d.e.screen.displaySurface, x, y), want == '.' ? 0u : colourOf(want))
            << r.name << " at " << x << "," << y;
      }
    EXPECT_EQ(s.surface.alpha, 40) << r.name << ": the sprite's alpha comes back";
  }
}

TEST(DrawCommands, DisplayWindowAndBackground) {
  DrawScreen d;
  Surface& display = d.e.screen.displaySurface;
  const uint64_t before = plat::presentCount();
  d.command("drawfill", "304, 544, 784");  // 0x130, 0x220, 0x310: the low byte of each
  EXPECT_EQ(rgbAt(display, 31, 15), 0x302010u);
  EXPECT_EQ(plat::presentCount(), before) << "nothing is shown before draw";
  d.command("draw", "");
  const plat::FrameView shown = plat::shownFrame();
  ASSERT_EQ(plat::presentCount(), before + 1);
  ASSERT_EQ(shown.width, 32);
  EXPECT_TRUE(std::equal(display.bitmap.pixels.begin(), display.bitmap.pixels.end(), shown.pixels))
      << "draw shows exactly the display surface";
  // The window keeps its picture; ofscpy brings it back into the display.
  d.command("drawclear", "");
  EXPECT_EQ(rgbAt(display, 5, 5), 0u);
  d.command("ofscpy", "");
  EXPECT_EQ(rgbAt(display, 5, 5), 0x302010u);
  d.command("drawclear", "");
  d.command("bgcopy", "");
  EXPECT_EQ(rgbAt(display, 5, 5), 0x302010u);
  EXPECT_EQ(rgbAt(d.e.screen.bgSurface, 31, 15), 0x302010u);
  EXPECT_EQ(d.e.scene.bgTag, "*bgcpy");
  // drawtext: the window's tint over the display, inside the window only.
  WindowLayer& w = d.e.scene.window;
  w.left = 2, w.top = 3, w.right = 9, w.bottom = 6;
  w.windowColour = 0x808080;
  d.command("drawtext", "");
  EXPECT_EQ(rgbAt(display, 2, 3), 0x181008u);
  EXPECT_EQ(rgbAt(display, 10, 3), 0x302010u);
  EXPECT_EQ(rgbAt(d.e.screen.sceneSurface, 2, 3), 0u);
}

// The stretch as blt defines it, one destination pixel at a time:
// destination offset i takes source sx + i * sw / w.
void referenceStretch(Surface& dest, int64_t x, int64_t y, int64_t w, int64_t h, Surface& src, int64_t sx, int64_t sy,
                      int64_t sw, int64_t sh) {
  if (w < 1 || h < 1 || sw < 1 || sh < 1) return;
  for (int64_t dy = 0; dy < dest.bitmap.height; ++dy)
    for (int64_t dx = 0; dx < dest.bitmap.width; ++dx) {
      const int64_t i = dx - x, j = dy - y;
      if (i < 0 || j < 0 || i >= w || j >= h) continue;
      const int64_t u = sx + i * sw / w, v = sy + j * sh / h;
      if (u < 0 || v < 0 || u >= src.bitmap.width || v >= src.bitmap.height) continue;
      std::copy_n(pixel(src, int32_t(u), int32_t(v)), 3, pixel(dest, int32_t(dx), int32_t(dy)));
    }
}

TEST(Blt, StretchesTheButtonPictureIntoTheWindow) {
  struct Row {
    const char* name;
    std::vector<int64_t> a;  // x, y, w, h, sx, sy, sw, sh
  };
  const int64_t big = INT_MAX;
  const Row rows[] = {
      {"copy", {3, 2, 8, 4, 0, 0, 8, 4}},
      {"enlarged twice", {0, 0, 4, 2, 2, 1, 2, 1}},
      {"shrunk by half", {0, 0, 2, 2, 0, 0, 4, 4}},
      {"uneven both ways", {1, 1, 13, 7, 1, 0, 5, 3}},
      {"past the left and top", {-5, -3, 20, 12, -3, -1, 20, 12}},
      {"past the right and bottom", {28, 13, 10, 10, 0, 0, 10, 10}},
      {"source past its edges", {0, 0, 30, 15, 6, 3, 10, 10}},
      {"wholly outside", {40, 40, 5, 5, 0, 0, 5, 5}},
      {"zero width", {0, 0, 0, 5, 0, 0, 4, 4}},
      {"negative height", {0, 0, 4, -5, 0, 0, 4, 4}},
      {"zero source", {0, 0, 4, 4, 0, 0, 0, 4}},
      {"huge", {-big, -big, big, big, -big, -big, big, big}},
      {"huge enlargement", {0, 0, big, big, 0, 0, 1, 1}},
  };
  for (const Row& r : rows) {
    DrawScreen d;
    Surface& button = d.e.images.buttonImage;
    createSurface(button, 8, 4, 24);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 8; ++x) setRgb(button, x, y, uint32_t(0x1F0000 * x + 0x003F00 * y + 0x70));
    Surface want;
    createSurface(want, 32, 16, 24);
    referenceStretch(want, r.a[0], r.a[1], r.a[2], r.a[3], button, r.a[4], r.a[5], r.a[6], r.a[7]);
    std::string args;
    for (int64_t v : r.a) args += (args.empty() ? "" : ",") + std::to_string(v);
    // The window starts black: the platform keeps the frame earlier rows showed.
    d.command("drawclear", "");
    d.command("draw", "");
    const uint64_t before = plat::presentCount();
    d.command("blt", args);
    EXPECT_EQ(d.e.draw.windowPicture.bitmap.pixels, want.bitmap.pixels) << r.name;
    EXPECT_EQ(rgbAt(d.e.screen.displaySurface, 0, 0), 0u) << r.name << ": the display is not drawn into";
    EXPECT_EQ(plat::presentCount(), before) << r.name << ": shown at the next wait, not at once";
    showWindowPicture(d.e);
    const plat::FrameView shown = plat::shownFrame();
    ASSERT_EQ(shown.width, 32) << r.name;
    EXPECT_TRUE(std::equal(want.bitmap.pixels.begin(), want.bitmap.pixels.end(), shown.pixels)) << r.name;
  }
}

TEST(Blt, DrawsOverWhatTheWindowShowsAndGivesWayToTheNextPresentation) {
  DrawScreen d;
  Surface& button = d.e.images.buttonImage;
  createSurface(button, 2, 2, 24);
  fillSurface(button, 0, 0, 2, 2, 0x0000FF);  // red
  d.command("drawfill", "0, 0, 255");
  d.command("draw", "");
  d.command("blt", "0, 0, 4, 4, 0, 0, 2, 2");
  d.command("blt", "10, 0, 1, 1, 0, 0");
  Surface& window = d.e.draw.windowPicture;
  EXPECT_EQ(rgbAt(window, 3, 3), 0xFF0000u);
  EXPECT_EQ(rgbAt(window, 10, 0), 0xFF0000u);
  EXPECT_EQ(rgbAt(window, 4, 4), 0x0000FFu) << "the rest is the picture the window showed";
  // A presentation before the wait replaces the window's picture: the
  // drawing is not shown over it afterwards.
  d.command("drawfill", "0, 255, 0");
  d.command("draw", "");
  const uint64_t count = plat::presentCount();
  showWindowPicture(d.e);
  EXPECT_EQ(plat::presentCount(), count);
  d.command("ofscpy", "");
  EXPECT_EQ(rgbAt(d.e.screen.displaySurface, 3, 3), 0x00FF00u);
}

TEST(DrawCommands, BadInput) {
  // Sprite numbers are refused as every sprite command refuses them; the
  // rest draws what fits and nothing else.
  testkit::expectReports("*define\ngame\n*start\n", {
      {"drawsp 1000", "drawsp 1000,0,255,0,0\n", "エラー", "スプライト番号1000は使えません。（0～999）"},
      {"drawsp2 -1", "drawsp2 -1,0,255,0,0,100,100,0\n", "エラー", "スプライト番号-1は使えません。（0～999）"},
  });
  TempGame game("*define\ngame\n*start\n"
                "drawsp 5,0,255,0,0\ndrawsp2 6,0,255,10,10,100,100,45\ndrawsp3 7,0,255,10,10,1000,0,0,1000\n"
                "blt 0,0,10,10,0,0\nlsp 1,\"p.bmp\",0,0\ndrawsp2 1,3,255,-2147483647,2147483647,30000,-30000,-7\n"
                "drawsp3 1,0,255,100,100,2147483647,2147483647,-2147483647,1\ndrawbg2 0,0,-100,0,720\n"
                "drawfill -1,-1,-1\ndrawtext\ndraw\nofscopy\nbgcpy\nend\n");
  testkit::writePicture(game.path("p.bmp"), 9, 9, [](int32_t x, int32_t) { return uint32_t(x) * 0x111111u; });
  const testkit::RunResult run = testkit::runGame(game);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.state["scene"]["bgTag"], "*bgcpy");
}

}  // namespace
