// Tests of text sprites: `logsp`, `logsp2` and `strsp` laid out by the text
// window's typesetter — picture sizes, cells per line, breaks and the lines
// that do not fit.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "tests/test_support.h"
#include "text/text_window.h"

using testkit::InProcessGame;
using testkit::cp932;
using testkit::TempGame;

namespace {

// The fixture builds a new in-process game over `game_`, with an empty script, a 640-by-480 screen
// and the text cycle started.
class TextSpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous game is destroyed before the next one is built over the same `game_`. This
    // matters because the test calls SetUp again for each case.
    run_.reset();
    run_ = std::make_unique<InProcessGame>(game_);
    Engine& en = e();
    en.script.text = "\n";
    createScreenBuffers(en.screen, 640, 480);
    startTextCycle(en);
  }
  Engine& e() { return run_->e(); }
  // The handler reads its arguments from the script text, so `args` is set as the CP932 script
  // before the named command runs. Any report it raises is captured.
  testkit::Report command(const std::string& name, const std::string& args) {
    testkit::setScript(e(), cp932(args));
    return testkit::reportOf([&] { findCommand(e(), name)(e()); });
  }

  // Declared before `run_`, so it is destroyed after the game that uses it.
  TempGame game_;
  std::unique_ptr<InProcessGame> run_;
};

// How many cells of each line hold ink, read from the mask half of the
// sprite's first cell (text starts one pixel in).
std::vector<int> inkedCells(const Surface& s, int32_t pitchX, int32_t pitchY, int lines, int columns) {
  // Each cell of the bitmap is two halves side by side: colour, then mask. `half` is the width of
  // one half, and ink is a mask byte below 255 read at `half + x`.
  const int32_t half = s.bitmap.width / (2 * s.cellCount);
  std::vector<int> counts;
  for (int line = 0; line < lines; ++line) {
    int inked = 0;
    for (int column = 0; column < columns; ++column) {
      bool ink = false;
      // Rows stop at the bitmap's height and columns at `half`, so a line or column past the
      // picture counts as 0.
      for (int32_t y = 1 + line * pitchY; y < 1 + (line + 1) * pitchY && y < s.bitmap.height && !ink; ++y) {
        const uint8_t* row = s.bitmap.rowFromTop(y);
        for (int32_t x = 1 + column * pitchX; x < 1 + (column + 1) * pitchX && x < half; ++x)
          ink |= row[(half + x) * 3] < 255;
      }
      inked += ink;
    }
    counts.push_back(inked);
  }
  return counts;
}

// Pitch is the glyph plus spacing: 24+1 across and 24+4 down. The picture is the cells plus one
// pixel each side: 10×25+2 = 252 and 3×28+2 = 86. The same rule gives 10×18+2 = 182 for `logsp2`
// and 2×22+2 = 46 for `strsp`.
TEST_F(TextSpriteTest, LaidOutByTheWindowsTypesetter) {
  // Ten cells across, three lines, 24-pixel glyphs with a pitch of 25 x 28.
  const std::string window = "8,8,10,3,24,24,1,4,0,1,0,#000000,0,0,639,479";
  const std::string fifteen = "\"あいうえおかきくけこさしすせそ\"";
  std::string thirtyFive = "\"";
  // Thirty-five characters fill three lines of ten, and the five left over are dropped.
  for (int i = 0; i < 35; ++i) thirtyFive += "ほ";
  thirtyFive += "\"";
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> commands;  // the last one makes sprite 1
    int32_t width, height;  // getspsize
    int32_t pitchX, pitchY;
    std::vector<int> inked;  // inked cells per line
  } cases[] = {
      {"logsp: the window's columns, rows, glyphs and pitch",
       {{"setwindow", window}, {"logsp", "1," + fifteen + ",0,0"}}, 252, 86, 25, 28, {10, 5, 0}},
      {"logsp does not take the spfont size",
       {{"setwindow", window}, {"spfont", "\"ＭＳ ゴシック\",40,40,0,0,1,0"}, {"logsp", "1," + fifteen + ",0,0"}},
       252, 86, 25, 28, {10, 5, 0}},
      {"logsp2: its glyphs and pitch, the window's columns and rows",
       {{"setwindow", window}, {"logsp2", "1," + fifteen + ",0,0,16,16,2,2"}}, 182, 56, 18, 18, {10, 5, 0}},
      {"a backslash starts a new line", {{"setwindow", window}, {"logsp", "1,\"あい\\うえ\",0,0"}}, 252, 86, 25, 28,
       {2, 2, 0}},
      {"no empty line after an automatic break",
       {{"setwindow", window}, {"logsp", "1,\"あいうえおかきくけこ\\さ\",0,0"}}, 252, 86, 25, 28, {10, 1, 0}},
      {"lines past the last are dropped",
       {{"setwindow", window}, {"logsp", "1," + thirtyFive + ",0,0"}},
       252, 86, 25, 28, {10, 10, 10}},
      {"the default shadow widens the picture by one",
       {{"setwindow", "8,8,10,3,24,24,1,4,0,1,1,#000000,0,0,639,479"}, {"logsp", "1," + fifteen + ",0,0"}}, 253, 86,
       25, 28, {10, 5, 0}},
      {"strsp: the layout it is given", {{"strsp", "1,\"あいうえお\",0,0,2,2,20,20,2,2,0,0"}}, 46, 46, 22, 22, {2, 2}},
      {"single-byte text: half cells, and a word that does not fit starts the next line",
       {{"setwindow", window}, {"logsp", "1,`aaaa bbbb cccc ddd eeee`,0,0"}}, 252, 86, 25, 28, {9, 2, 0}},
      {"backquotes inside a string switch it on and off",
       {{"setwindow", window}, {"logsp", "1,\"あ`bcd`い\\`e   f`\",0,0"}}, 252, 86, 25, 28, {4, 2, 0}},
  };
  for (const auto& c : cases) {
    // A new engine for each case, so no window, font or sprite carries over between cases.
    SetUp();
    for (const auto& [name, args] : c.commands) ASSERT_FALSE(command(name, args).raised) << c.name << ": " << name;
    const SpriteSlot& s = e().scene.sprites[1];
    EXPECT_EQ(s.tag, "bklg") << c.name;
    EXPECT_EQ(visibleCellWidth(s.surface), c.width) << c.name;
    EXPECT_EQ(s.surface.bitmap.height, c.height) << c.name;
    // Ten columns are scanned, the most any line here holds.
    EXPECT_EQ(inkedCells(s.surface, c.pitchX, c.pitchY, int(c.inked.size()), 10), c.inked) << c.name;
  }
}

}  // namespace
