// Tests of the text window: its commands, the window drawn over the scene
// from the text layer, and golden frames of typeset pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "graphics/image.h"
#include "graphics/screen.h"
#include "platform/glyphs.h"
#include "tests/script_test_support.h"
#include "tests/test_support.h"
#include "text/text_output.h"
#include "text/text_window.h"

using testing_support::InProcessGame;
using testing_support::sjis;
using testing_support::TempGame;

namespace {

// A headless engine with a 640 x 480 screen whose display holds a gradient,
// so that shadows and tints show.
class TextWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.reset();
    run_ = std::make_unique<InProcessGame>(game_);
    Engine& en = e();
    en.script.text = "\n";
    en.options.autoClick = true;
    createScreenBuffers(en.screen, 640, 480);
    startTextCycle(en);
    paintGradient(en.screen.displaySurface);
    en.text.windowVisible = en.scene.textWindowShown = 1;
  }
  Engine& e() { return run_->e(); }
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
  scripttest::Report command(const char* name, const std::string& args) {
    scripttest::setScript(e(), sjis(args));
    return scripttest::reportOf([&] { findCommand(name)(e()); });
  }
  scripttest::Report show(const std::string& utf8Line) {
    return scripttest::reportOf([&] { showTextLine(e(), sjis(utf8Line), 0); });
  }

  TempGame game_;
  std::unique_ptr<InProcessGame> run_;
};

// A 24-bit BMP file of w x h grey pixels.
std::string bmpFile(int32_t w, int32_t h) {
  int32_t stride = (w * 3 + 3) & ~3;
  int32_t size = 54 + stride * h;
  std::string b(size_t(size), '\0');
  auto put32 = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  b[26] = 1;
  b[28] = 24;
  for (size_t i = 54; i < b.size(); ++i) b[i] = char(0x80);
  return b;
}

TEST_F(TextWindowTest, SetwindowTakesTheRectangleFromColourOrPicture) {
  game_.write("win.bmp", bmpFile(600, 150), true);
  plat::invalidateDirectoryCache();
  ASSERT_FALSE(command("setwindow", "30,330,20,4,24,24,2,4,15,0,1,\"win.bmp\",20,320").raised);
  const TextWindow& w = e().text.window;
  EXPECT_EQ(w.right, 619);
  EXPECT_EQ(w.bottom, 469);
  EXPECT_EQ(w.windowColour, -1);
  EXPECT_EQ(w.pitchX, 26);
  EXPECT_EQ(w.pitchY, 28);
  EXPECT_EQ(w.speed, 15);
  EXPECT_EQ(e().text.windowVisible, 0) << "setwindow takes the window off";
  ASSERT_FALSE(command("setwindow", "30,330,20,4,24,24,2,4,15,0,1,#336699,10,300,629,469").raised);
  EXPECT_EQ(e().text.window.windowColour, 0x336699);
  EXPECT_EQ(e().text.window.right, 629);
}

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
    scripttest::Report r = command(c.command, c.args);
    EXPECT_TRUE(r.raised) << c.command;
    EXPECT_EQ(r.title, "エラー") << c.command;
    EXPECT_EQ(r.message, sjis(c.message)) << c.command;
  }
  ASSERT_FALSE(command("spfont", "\"ＭＳ 明朝\",20,22,1,2,0,1").raised);
  EXPECT_EQ(e().text.spriteFont.pitchY, 24);
  ASSERT_FALSE(command("spfont", "clear").raised);
  EXPECT_EQ(e().text.spriteFont.glyphWidth, -1);
}

TEST_F(TextWindowTest, RecomposingDrawsTheSamePageFromTheTextLayer) {
  ASSERT_FALSE(command("setwindow", "21,300,23,5,26,26,0,2,0,1,1,#ffffff,0,280,639,479").raised);
  paintGradient(e().screen.displaySurface);
  e().text.windowVisible = 1;
  ASSERT_FALSE(show("#ffcc00影つきの太字、<リンク>と色。").raised);
  ASSERT_FALSE(show("二行目").raised);
  Engine& en = e();
  paintGradient(en.screen.sceneSurface);
  en.screen.dirtyRect = {};
  drawTextWindow(en);
  EXPECT_EQ(en.screen.sceneSurface.bitmap.pixels, en.screen.displaySurface.bitmap.pixels);

  // A black tint leaves only the text inside the window.
  ASSERT_FALSE(command("setwindow2", "#000000").raised);
  paintGradient(en.screen.sceneSurface);
  drawTextWindow(en);
  const uint8_t* corner = en.screen.sceneSurface.bitmap.rowFromTop(470) + 600 * 3;
  EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
  const uint8_t* outside = en.screen.sceneSurface.bitmap.rowFromTop(100) + 600 * 3;
  EXPECT_NE(outside[0] + outside[1] + outside[2], 0);
  // texthide: the back without the text.
  en.text.textHidden = 1;
  paintGradient(en.screen.sceneSurface);
  drawTextWindow(en);
  uint32_t lit = 0;
  for (int32_t y = 280; y < 480; ++y)
    for (int32_t x = 0; x < 640 * 3; ++x) lit += en.screen.sceneSurface.bitmap.rowFromTop(y)[x];
  EXPECT_EQ(lit, 0u);
}

TEST_F(TextWindowTest, WritingDirectionAndFaceChangeAtTheNextPage) {
  ASSERT_FALSE(show("あ").raised);
  ASSERT_FALSE(command("tateyoko", "1").raised);
  ASSERT_FALSE(command("font", "\"ＭＳ 明朝\"").raised);
  ASSERT_FALSE(show("い").raised);
  EXPECT_EQ(e().text.vertical, 0);
  EXPECT_EQ(e().text.activeFace, sjis("ＭＳ ゴシック"));
  ASSERT_FALSE(show("う\\").raised);
  EXPECT_EQ(e().text.vertical, 1);
  EXPECT_EQ(e().text.activeFace, sjis("ＭＳ 明朝"));
  ASSERT_FALSE(command("tateyoko", "0").raised);
  EXPECT_EQ(e().text.vertical, 0) << "on an empty page at once";
}

TEST_F(TextWindowTest, EraseModesDecideWhoTakesTheWindowOff) {
  ASSERT_FALSE(command("erasetextwindow", "0").raised);
  hideTextWindow(e());
  EXPECT_EQ(e().text.windowVisible, 1);
  ASSERT_FALSE(command("textoff", "").raised);
  EXPECT_EQ(e().text.windowVisible, 0) << "textoff ignores erasetextwindow 0";
  EXPECT_EQ(e().scene.textWindowShown, 0);
  ASSERT_FALSE(command("texton", "").raised);
  EXPECT_EQ(e().scene.textWindowShown, 1);
  ASSERT_FALSE(command("erasetextwindow", "2").raised);
  EXPECT_EQ(e().text.eraseMode, 1);
  EXPECT_EQ(e().text.eraseModeKeep, 1);
}

// ---- golden frames

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    if (i + 1 < in.size()) v |= uint32_t(uint8_t(in[i + 1])) << 8;
    if (i + 2 < in.size()) v |= uint8_t(in[i + 2]);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += i + 1 < in.size() ? kB64[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kB64[v & 63] : '=';
    if (out.size() % 77 == 76) out += '\n';
  }
  return out;
}

std::string unbase64(const std::string& in) {
  std::string out;
  uint32_t v = 0;
  int bits = 0;
  for (char c : in) {
    const char* at = std::strchr(kB64, c);
    if (c == '\0' || at == nullptr) continue;
    v = (v << 6) | uint32_t(at - kB64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((v >> bits) & 0xFF);
    }
  }
  return out;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares the display with tests/golden/<name>.txt: a hash line, then the
// expected frame as a base64 PNG. On a mismatch both frames are written
// beside the test's temporary folder and the first differing pixel named.
// LUMORA_UPDATE_GOLDEN=1 records the frame instead.
void expectGoldenFrame(Engine& e, const std::string& name) {
  const Surface& d = e.screen.displaySurface;
  uint64_t hash = fnv1a(d.bitmap.pixels);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)hash);
  std::string goldenPath = std::string(LUMORA_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
  std::string actualPng = ::testing::TempDir() + name + ".actual.png";
  plat::FrameView view{d.bitmap.pixels.data(), d.bitmap.width, d.bitmap.height, d.bitmap.stride};
  ASSERT_TRUE(plat::writeImageFile(actualPng, view));
  const char* update = std::getenv("LUMORA_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(goldenPath, std::ios::binary) << "hash " << hex << "\n" << base64(readAll(actualPng)) << "\n";
    return;
  }
  std::string golden = readAll(goldenPath);
  ASSERT_FALSE(golden.empty()) << "no golden frame " << goldenPath << "; the actual frame is " << actualPng;
  std::string expectedHash = golden.substr(5, 16);
  if (expectedHash == hex) return;
  std::string png = unbase64(golden.substr(golden.find('\n') + 1));
  Surface expected;
  bool hasAlpha = false;
  std::string reason;
  ASSERT_TRUE(decodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), 1, expected, hasAlpha, reason)) << reason;
  std::string expectedPng = ::testing::TempDir() + name + ".expected.png";
  plat::writeImageFile(expectedPng,
                       {expected.bitmap.pixels.data(), expected.bitmap.width, expected.bitmap.height, expected.bitmap.stride});
  for (int32_t y = 0; y < d.bitmap.height && y < expected.bitmap.height; ++y) {
    for (int32_t x = 0; x < d.bitmap.width && x < expected.bitmap.width; ++x) {
      const uint8_t* a = d.bitmap.rowFromTop(y) + x * 3;
      const uint8_t* b = expected.bitmap.rowFromTop(y) + x * 3;
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
        ADD_FAILURE() << name << ": frame hash " << hex << " != " << expectedHash << "; first differing pixel (" << x
                      << ", " << y << "): BGR " << int(a[0]) << "," << int(a[1]) << "," << int(a[2]) << " expected "
                      << int(b[0]) << "," << int(b[1]) << "," << int(b[2]) << "; frames: " << actualPng << ", "
                      << expectedPng;
        return;
      }
    }
  }
  ADD_FAILURE() << name << ": frame hash " << hex << " != " << expectedHash << " (sizes differ?); " << actualPng;
}

TEST_F(TextWindowTest, GoldenHorizontalPage) {
  ASSERT_NE(plat::resolvedFontFamily(sjis("ＭＳ ゴシック")).find("IPAGothic"), std::string::npos);
  ASSERT_FALSE(command("setwindow", "21,300,23,5,26,26,0,4,0,1,1,#ffffff,0,280,639,479").raised);
  paintGradient(e().screen.displaySurface);
  e().text.windowVisible = 1;
  ASSERT_FALSE(show("吾輩は猫である。名前はまだ無い。").raised);
  ASSERT_FALSE(show("#ffee66どこで生れたか#ffffffとんと見当がつかぬ。").raised);
  ASSERT_FALSE(command("setcolor", "1,#66ddff").raised);
  ASSERT_FALSE(show("&1薄暗い#ffffffところで<ニャー>と泣いていた。").raised);
  expectGoldenFrame(e(), "text_horizontal");
}

TEST_F(TextWindowTest, GoldenVerticalPage) {
  ASSERT_FALSE(command("setwindow", "100,40,8,14,26,26,6,0,0,1,1,#ffffff,80,20,620,460").raised);
  ASSERT_FALSE(command("shadedistance", "2,2").raised);
  ASSERT_FALSE(command("tateyoko", "1").raised);
  paintGradient(e().screen.displaySurface);
  e().text.windowVisible = 1;
  ASSERT_FALSE(show("「縦書きの頁です。」").raised);
  ASSERT_FALSE(show("#ff8888長音ー、句読点。").raised);
  ASSERT_FALSE(show("#ffffff一行が一列になる。").raised);
  expectGoldenFrame(e(), "text_vertical");
}

}  // namespace
