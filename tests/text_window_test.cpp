// Tests of the text window: its commands, the window drawn over the scene
// from the text layer, and golden frames of typeset pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "graphics/blit.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "graphics/window_layer.h"
#include "platform/glyphs.h"
#include "tests/test_support.h"
#include "text/text_output.h"
#include "text/text_window.h"

using testkit::InProcessGame;
using testkit::cp932;
using testkit::TempGame;

namespace {

// A headless engine with a 640 x 480 screen whose display holds a gradient,
// so that shadows and tints show.
class TextWindowTest : public testkit::TextEngineTest {
 protected:
  // Runs after the base SetUp, so the gradient lies on the display surface the tests begin with.
  // Tests that reset themselves call it again.
  void SetUp() override {
    TextEngineTest::SetUp();
    paintGradient(e().screen.displaySurface);
  }
  // Channel 0 rises with x from 0 to 255 across 640 columns, and channel 1 rises the same way with
  // y across 480 rows. Channel 2 cycles through 128 to 191, so no pixel is ever fully black. At
  // (320, 240) this gives 320 * 255 / 639 = 127, 240 * 255 / 479 = 127, and 128 + 560 % 64 = 176.
  static void paintGradient(Surface& s) {
    for (int32_t y = 0; y < s.bitmap.height; ++y) {
      uint8_t* row = s.bitmap.rowFromTop(y);
      for (int32_t x = 0; x < s.bitmap.width; ++x) {
        row[x * 3] = uint8_t(x * 255 / 639);
        row[x * 3 + 1] = uint8_t(y * 255 / 479);
        row[x * 3 + 2] = uint8_t(128 + (x + y) % 64);
      }
    }
  }
};

// A 24-bit BMP file of w x h grey pixels.
std::string bmpFile(int32_t w, int32_t h) {
  // Rows are padded to a multiple of four bytes: for example, w = 5 gives 15 bytes, rounded up to
  // 16. The pixels follow the 54-byte header directly.
  int32_t stride = (w * 3 + 3) & ~3;
  int32_t size = 54 + stride * h;
  std::string b(size_t(size), '\0');
  // Writes v little-endian at byte offset at.
  auto put32 = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  // The header holds the total size at offset 2, the pixel offset 54 at 10, the info header size
  // 40 at 14, and width and height at 18 and 22. It sets 1 plane at 26 and 24 bits per pixel at
  // 28, and leaves everything else zero.
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  b[26] = 1;
  b[28] = 24;
  // Every pixel byte is 0x80, the value the chip test later reads back from the screen.
  for (size_t i = 54; i < b.size(); ++i) b[i] = char(0x80);
  return b;
}

// The picture form places a 600 x 150 picture at (20, 320), so right = 20 + 600 - 1 = 619 and
// bottom = 320 + 150 - 1 = 469, and it sets no colour. Each pitch adds a spacing argument to a
// glyph size: 24 + 2 = 26 and 24 + 4 = 28.
TEST_F(TextWindowTest, SetwindowTakesTheRectangleFromColourOrPicture) {
  game_.write("win.bmp", bmpFile(600, 150), true);
  plat::invalidateDirectoryCache();
  ASSERT_FALSE(command("setwindow", "30,330,20,4,24,24,2,4,15,0,1,\"win.bmp\",20,320").raised);
  const TextWindow& w = e().text.window;
  const WindowLayer& frame = e().scene.window;
  EXPECT_EQ(frame.right, 619);
  EXPECT_EQ(frame.bottom, 469);
  EXPECT_EQ(frame.windowColour, -1);
  EXPECT_EQ(w.pitchX, 26);
  EXPECT_EQ(w.pitchY, 28);
  EXPECT_EQ(w.speed, 15);
  EXPECT_EQ(frame.windowVisible, 0) << "setwindow takes the window off";
  // The colour form takes four coordinates instead of two and keeps the colour as 0x336699.
  ASSERT_FALSE(command("setwindow", "30,330,20,4,24,24,2,4,15,0,1,#336699,10,300,629,469").raised);
  EXPECT_EQ(frame.windowColour, 0x336699);
  EXPECT_EQ(frame.right, 629);
}

// setwindow3 shares setwindow's message for a negative character count. spfont refuses any bare
// word other than clear, even a near miss.
TEST_F(TextWindowTest, BadArgumentsAreReported) {
  const struct {
    const char* command;
    const char* args;
    const char* message;
  } cases[] = {
      {"setwindow", "10,10,-1,4,24,24,0,0,0,0,0,#ffffff,0,0,639,479", "setwindowの縦横文字数指定が間違っています。"},
      {"setwindow3", "10,10,20,-4,24,24,0,0,0,0,0,#ffffff,0,0,639,479", "setwindowの縦横文字数指定が間違っています。"},
      {"spfont", "cleer", "spfontの引数は、文字列もしくはclearです。"},
  };
  for (const auto& c : cases) {
    testkit::Report r = command(c.command, c.args);
    EXPECT_TRUE(r.raised) << c.command;
    EXPECT_EQ(r.title, "エラー") << c.command;
    EXPECT_EQ(r.message, cp932(c.message)) << c.command;
  }
  ASSERT_FALSE(command("spfont", "\"ＭＳ 明朝\",20,22,1,2,0,1").raised);
  // The pitch adds the spacing to the glyph size: 22 + 2 = 24. clear then sets the glyph width
  // back to -1.
  EXPECT_EQ(e().text.spriteFont.pitchY, 24);
  ASSERT_FALSE(command("spfont", "clear").raised);
  EXPECT_EQ(e().text.spriteFont.glyphWidth, -1);
}

// The display already holds the page drawn over the gradient. Repainting the scene surface with
// the same gradient and redrawing the window layer from the text layer must give identical bytes.
TEST_F(TextWindowTest, RecomposingDrawsTheSamePageFromTheTextLayer) {
  ASSERT_FALSE(command("setwindow", "21,300,23,5,26,26,0,2,0,1,1,#ffffff,0,280,639,479").raised);
  // Repainted after setwindow, so the page is drawn over the same gradient that the scene surface
  // receives below.
  paintGradient(e().screen.displaySurface);
  e().scene.window.windowVisible = 1;
  ASSERT_FALSE(show("#ffcc00影つきの太字、<リンク>と色。").raised);
  ASSERT_FALSE(show("二行目").raised);
  Engine& en = e();
  paintGradient(en.screen.sceneSurface);
  // The dirty rectangle is emptied before the redraw, so the comparison rests on drawWindowLayer
  // alone.
  en.screen.dirtyRect = {};
  drawWindowLayer(en);
  EXPECT_EQ(en.screen.sceneSurface.bitmap.pixels, en.screen.displaySurface.bitmap.pixels);

  // A black tint leaves only the text inside the window.
  ASSERT_FALSE(command("setwindow2", "#000000").raised);
  // drawWindowLayer draws onto the scene surface in place, so each draw starts from a freshly
  // repainted back.
  paintGradient(en.screen.sceneSurface);
  drawWindowLayer(en);
  // (600, 470) lies inside the window (0..639 by 280..479) but clear of the two text lines, so the
  // black tint leaves it at 0.
  const uint8_t* corner = en.screen.sceneSurface.bitmap.rowFromTop(470) + 600 * 3;
  EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
  // Row 100 is above the window, and channel 2 of the gradient is at least 128, so the sum stays
  // nonzero.
  const uint8_t* outside = en.screen.sceneSurface.bitmap.rowFromTop(100) + 600 * 3;
  EXPECT_NE(outside[0] + outside[1] + outside[2], 0);
  // texthide: the back without the text.
  en.scene.window.textHidden = 1;
  paintGradient(en.screen.sceneSurface);
  drawWindowLayer(en);
  // Sums every byte of rows 280 to 479, the window's rows. With the text hidden under a black
  // tint, nothing may remain.
  uint32_t lit = 0;
  for (int32_t y = 280; y < 480; ++y)
    for (int32_t x = 0; x < 640 * 3; ++x) lit += en.screen.sceneSurface.bitmap.rowFromTop(y)[x];
  EXPECT_EQ(lit, 0u);
}

// The window passes step over black groups of the scene and bare runs of the
// coverage map a word at a time: every pixel must still come out as the
// per-pixel rule says, wherever those runs start and end against the
// window's edges (a window whose width is no multiple of the runs).
TEST_F(TextWindowTest, TintAndTextFollowThePixelRuleOverSkippedRuns) {
  // The window spans columns 13 to 13 + 72 + 4 = 89, which is 77 pixels wide, and rows 40 to 60.
  // Both ends are inclusive, as the loops below take them.
  Engine& en = e();
  WindowLayer& w = en.scene.window;
  w.left = 13, w.top = 40, w.right = 13 + 8 * 9 + 4, w.bottom = 60;
  w.windowColour = 0x40C080;
  Surface& scene = en.screen.sceneSurface;
  std::vector<uint8_t>& cov = en.screen.textCoverage;
  std::vector<uint8_t>& layer = en.screen.textLayerSurface.bitmap.pixels;
  // Mostly black with scattered lit pixels; sparse ink, some at the edges.
  for (size_t k = 0; k < size_t(640) * 480; ++k) {
    uint8_t* px = scene.bitmap.rowFromTop(int32_t(k / 640)) + (k % 640) * 3;
    // A channel is lit only when (k * 7919 + c) % 23 is 0, so most pixels are black and the lit
    // ones fall at scattered offsets.
    for (size_t c = 0; c < 3; ++c) px[c] = (k * 7919 + c) % 23 == 0 ? uint8_t(40 + k % 200) : 0;
    // Coverage appears every 37 pixels and along columns 13 and 89, the window's left and right
    // edges. Its value runs from 1 to 255.
    cov[k] = k % 37 == 5 || k % 640 == 13 || k % 640 == 89 ? uint8_t(1 + k * 13 % 255) : 0;
    uint8_t* ink = en.screen.textLayerSurface.bitmap.rowFromTop(int32_t(k / 640)) + (k % 640) * 3;
    // Ink is the coverage scaled by 90, 150 and 210 for channels 0 to 2.
    for (size_t c = 0; c < 3; ++c) ink[c] = uint8_t(mul255(cov[k], 90u + 60u * c));
  }
  // The text layer must match the scene in size, since both are indexed by the same k.
  ASSERT_EQ(layer.size(), scene.bitmap.pixels.size());
  // The expectation is computed from a copy taken before drawing, because drawWindowLayerOn
  // changes scene in place.
  Surface expected = scene;
  // Channel 0 takes the lowest byte of windowColour, so 0x40C080 becomes 0x80, 0xC0, 0x40.
  const uint32_t tint[3] = {0x80, 0xC0, 0x40};
  // Per row, every window pixel is tinted first. Then, left to right, each covered pixel becomes
  // the back scaled by 255 - a plus the ink, capped at 255, and its right neighbour is scaled by
  // 255 - a as a shadow. Because x rises, a covered neighbour is shadowed before it gets its own
  // blend.
  for (int32_t y = w.top; y <= w.bottom; ++y) {
    uint8_t* row = expected.bitmap.rowFromTop(y);
    for (int32_t x = w.left; x <= w.right; ++x)
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = uint8_t(mul255(row[x * 3 + c], tint[c]));
    const uint8_t* ink = en.screen.textLayerSurface.bitmap.rowFromTop(y);
    for (int32_t x = w.left; x <= w.right; ++x) {
      // Coverage holds one byte per pixel, indexed y * 640 + x, while surface rows hold three
      // bytes per pixel.
      uint32_t a = cov[size_t(y) * 640 + size_t(x)];
      if (a == 0) continue;
      for (int c = 0; c < 3; ++c)
        row[x * 3 + c] = uint8_t(std::min(255u, mul255(row[x * 3 + c], 255u - a) + ink[x * 3 + c]));
      // No shadow falls past the right edge: at x = 89, nothing is written at x = 90.
      if (x + 1 <= w.right)
        for (int c = 0; c < 3; ++c) row[x * 3 + 3 + c] = uint8_t(mul255(row[x * 3 + 3 + c], 255u - a));
    }
  }
  drawWindowLayerOn(en, scene, nullptr);
  EXPECT_EQ(scene.bitmap.pixels, expected.bitmap.pixels);
}

// A tateyoko or font given while the page holds text waits until the page ends. Until then the
// face in use stays ＭＳ ゴシック.
TEST_F(TextWindowTest, WritingDirectionAndFaceChangeAtTheNextPage) {
  ASSERT_FALSE(show("あ").raised);
  ASSERT_FALSE(command("tateyoko", "1").raised);
  ASSERT_FALSE(command("font", "\"ＭＳ 明朝\"").raised);
  ASSERT_FALSE(show("い").raised);
  EXPECT_EQ(e().text.vertical, 0);
  EXPECT_EQ(e().text.activeFace, cp932("ＭＳ ゴシック"));
  // The trailing backslash ends the page, and the waiting direction and face take effect after it.
  ASSERT_FALSE(show("う\\").raised);
  EXPECT_EQ(e().text.vertical, 1);
  EXPECT_EQ(e().text.activeFace, cp932("ＭＳ 明朝"));
  ASSERT_FALSE(command("tateyoko", "0").raised);
  EXPECT_EQ(e().text.vertical, 0) << "on an empty page at once";
}

// With erasetextwindow 0, hideTextWindow leaves the window shown, yet textoff still takes it off.
// The argument 2 is held as two flags, eraseMode 1 and eraseModeKeep 1.
TEST_F(TextWindowTest, EraseModesDecideWhoTakesTheWindowOff) {
  ASSERT_FALSE(command("erasetextwindow", "0").raised);
  hideTextWindow(e());
  EXPECT_EQ(e().scene.window.windowVisible, 1);
  ASSERT_FALSE(command("textoff", "").raised);
  EXPECT_EQ(e().scene.window.windowVisible, 0) << "textoff ignores erasetextwindow 0";
  ASSERT_FALSE(command("texton", "").raised);
  EXPECT_EQ(e().scene.window.windowVisible, 1);
  ASSERT_FALSE(command("erasetextwindow", "2").raised);
  EXPECT_EQ(e().scene.window.eraseMode, 1);
  EXPECT_EQ(e().scene.window.eraseModeKeep, 1);
}

// Under erasetextwindow 2, ld, tal and cl keep the window shown, while bg takes it off.
TEST_F(TextWindowTest, EraseModeTwoKeepsTheWindowThroughCharacterChanges) {
  std::string bmp = bmpFile(20, 40);
  std::ofstream(game_.path("c.bmp"), std::ios::binary).write(bmp.data(), std::streamsize(bmp.size()));
  const struct {
    const char* command;
    const char* args;
    int visible;  // the window after it
  } cases[] = {
      {"ld", "c,\"c.bmp\",0", 1},
      {"tal", "c,128,0", 1},
      {"cl", "a,0", 1},
      {"bg", "black,0", 0},
  };
  for (const auto& c : cases) {
    // SetUp runs again for each case, so no command sees the window state left by the one before.
    SetUp();
    ASSERT_FALSE(command("erasetextwindow", "2").raised);
    ASSERT_FALSE(command(c.command, c.args).raised) << c.command;
    EXPECT_EQ(e().scene.window.windowVisible, c.visible) << c.command;
  }
}

// Only sprite 5 is made a window chip. Sprite 6, loaded the same way, is the control case.
TEST_F(TextWindowTest, WindowChipsComeAndGoWithTheWindow) {
  std::string bmp = bmpFile(8, 8);
  std::ofstream(game_.path("chip.bmp"), std::ios::binary).write(bmp.data(), std::streamsize(bmp.size()));
  // The chip lies above the window: it is shown and taken away with it all the same.
  ASSERT_FALSE(command("setwindow", "21,300,23,5,26,26,0,4,0,1,1,#ffffff,0,280,639,479").raised);
  ASSERT_FALSE(command("lsp", "5,\":c;chip.bmp\",600,10").raised);
  ASSERT_FALSE(command("lsp", "6,\":c;chip.bmp\",600,30").raised);
  ASSERT_FALSE(command("windowchip", "5").raised);
  e().scene.window.windowVisible = 1;
  // Reads channel 0 of the display at (604, 14). That point is inside sprite 5's 8 x 8 area
  // starting at (600, 10) and clear of sprite 6, which covers rows 30 to 37.
  auto blue = [&] { return e().screen.displaySurface.bitmap.rowFromTop(14)[604 * 3]; };
  ASSERT_FALSE(command("textoff", "").raised);
  EXPECT_EQ(e().scene.sprites[5].visible, 0);
  EXPECT_EQ(e().scene.sprites[6].visible, 1) << "not a window chip";
  EXPECT_EQ(blue(), 0) << "the chip is gone from the screen";
  ASSERT_FALSE(command("texton", "").raised);
  EXPECT_EQ(e().scene.sprites[5].visible, 1);
  EXPECT_EQ(e().scene.window.windowVisible, 1);
  EXPECT_EQ(blue(), 0x80) << "the chip is back on the screen";
}

// ---- golden frames

void expectGoldenFrame(Engine& e, const std::string& name) {
  // Compares the display surface with the frame stored under name in the text table.
  testkit::GoldenTable table("text");
  table.check(name, testkit::frameOf(e.screen.displaySurface));
}

TEST_F(TextWindowTest, GoldenHorizontalPage) {
  // The stored frame depends on the glyphs, so the comparison runs only when ＭＳ ゴシック resolves to
  // IPAGothic.
  ASSERT_NE(plat::resolvedFontFamily(cp932("ＭＳ ゴシック")).find("IPAGothic"), std::string::npos);
  ASSERT_FALSE(command("setwindow", "21,300,23,5,26,26,0,4,0,1,1,#ffffff,0,280,639,479").raised);
  paintGradient(e().screen.displaySurface);
  e().scene.window.windowVisible = 1;
  ASSERT_FALSE(show("吾輩は猫である。名前はまだ無い。").raised);
  ASSERT_FALSE(show("#ffee66どこで生れたか#ffffffとんと見当がつかぬ。").raised);
  ASSERT_FALSE(command("setcolor", "1,#66ddff").raised);
  ASSERT_FALSE(show("&1薄暗い#ffffffところで<ニャー>と泣いていた。").raised);
  expectGoldenFrame(e(), "horizontal");
}

TEST_F(TextWindowTest, GoldenVerticalPage) {
  // tateyoko comes before any text, so on this empty page it applies at once and the whole page is
  // set vertically.
  ASSERT_FALSE(command("setwindow", "100,40,8,14,26,26,6,0,0,1,1,#ffffff,80,20,620,460").raised);
  ASSERT_FALSE(command("shadedistance", "2,2").raised);
  ASSERT_FALSE(command("tateyoko", "1").raised);
  paintGradient(e().screen.displaySurface);
  e().scene.window.windowVisible = 1;
  ASSERT_FALSE(show("「縦書きの頁です。」").raised);
  ASSERT_FALSE(show("#ff8888長音ー、句読点。").raised);
  ASSERT_FALSE(show("#ffffff一行が一列になる。").raised);
  expectGoldenFrame(e(), "vertical");
}

}  // namespace
