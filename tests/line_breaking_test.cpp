// Tests of Japanese line breaking (the kinsoku look-ahead and its tables),
// the indent of wrapped lines, ruby layout, and their golden frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "tests/test_support.h"
#include "text/text_output.h"
#include "text/text_window.h"

using testkit::cp932;
using testkit::InProcessGame;
using testkit::TempGame;

namespace {

// The bounding box of the ink inside a rectangle; empty when there is none.
struct InkBox {
  int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};

class LineBreakingTest : public testkit::TextEngineTest {
 protected:
  std::vector<std::string> pageLines() {
    std::vector<std::string> out;
    for (const std::string& l : e().text.pageLines) out.push_back(plat::cp932ToUtf8(l));
    return out;
  }
  InkBox inkBox(int32_t x, int32_t y, int32_t w, int32_t h) {
    InkBox b;
    for (int32_t j = std::max(y, 0); j < y + h; ++j) {
      for (int32_t i = std::max(x, 0); i < x + w; ++i) {
        if (e().screen.textCoverage[size_t(j) * 640 + size_t(i)] == 0) continue;
        b.left = std::min(b.left, i), b.right = std::max(b.right, i);
        b.top = std::min(b.top, j), b.bottom = std::max(b.bottom, j);
      }
    }
    return b;
  }
};

// Four cells a line: the look-ahead decides where each text breaks.
TEST_F(LineBreakingTest, KinsokuKeepsMarksOffLineStartsAndBracketsOffLineEnds) {
  const struct {
    const char* name;
    const char* setup;  // command and arguments run first ("" none)
    const char* args;
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"。 would start a line: い comes down with it", "", "", "かきあい。", {"かきあ", "い。"}},
      {"「 would end a line: it moves down", "", "", "かきく「い", {"かきく", "「い"}},
      {"a chain 」。 moves as one group", "", "", "かきく」。", {"かき", "く」。"}},
      {"tags and half-width bytes are skipped by the look-ahead", "", "", "かきあい#ff0000。", {"かきあ", "い。"}},
      {"kinsoku off lets 。 start a line", "kinsoku", "off", "かきあい。", {"かきあい", "。"}},
      {"kinsoku off lets 「 end a line", "kinsoku", "off", "かきく「い", {"かきく「", "い"}},
      {"addkinsoku extends the no-start list only", "addkinsoku", "\"け\",\"\"", "かきくこけ", {"かきく", "こけ"}},
      {"setkinsoku replaces both lists", "setkinsoku", "\"け\",\"\"", "かきあい。", {"かきあい", "。"}},
      {"setkinsoku with the no-end list", "setkinsoku", "\"\",\"く\"", "かきこくけ", {"かきこ", "くけ"}},
  };
  for (const auto& c : cases) {
    SetUp();
    ASSERT_FALSE(command("setwindow", "10,20,4,3,20,20,0,4,0,0,0,#ffffff,0,0,639,479").raised);
    if (*c.setup) {
      ASSERT_FALSE(command(c.setup, c.args).raised) << c.name;
    }
    ASSERT_FALSE(show(c.text).raised) << c.name;
    EXPECT_EQ(pageLines(), c.lines) << c.name;
  }
}

TEST_F(LineBreakingTest, TablesKeepOnlyTwoByteCharactersWithinTheirCapacity) {
  ASSERT_FALSE(command("setkinsoku", "\"a。b\",\"「c\"").raised);
  EXPECT_EQ(e().text.kinsoku.noLineStart, cp932("。"));
  EXPECT_EQ(e().text.kinsoku.noLineEnd, cp932("「"));
  ASSERT_FALSE(command("addkinsoku", "\"け\",\"\"").raised);
  EXPECT_EQ(e().text.kinsoku.noLineStart, cp932("。け"));
  EXPECT_EQ(e().text.kinsoku.noLineEnd, cp932("「")) << "an empty second argument adds nothing";
  std::string many;
  for (int i = 0; i < 40; ++i) many += "あいうえおかきくけこ";
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(command("addkinsoku", "\"" + many + "\",\"\"").raised);
  EXPECT_LE(e().text.kinsoku.noLineStart.size(), 1024u) << "addkinsoku past the capacity keeps what fits";
  EXPECT_EQ(e().text.kinsoku.noLineStart.size() % 2, 0u);
}

TEST_F(LineBreakingTest, IndentAppliesToWrappedLinesOnly) {
  ASSERT_FALSE(command("setwindow", "10,20,4,6,20,20,0,4,0,0,0,#ffffff,0,0,639,479").raised);
  ASSERT_FALSE(command("indent", "2").raised);
  ASSERT_FALSE(show("かきくけこさしす").raised);
  ASSERT_FALSE(command("br", "").raised);
  ASSERT_FALSE(show("たち").raised);
  // A wrapped line starts two cells in; the line after br at the first cell.
  EXPECT_EQ(pageLines(), (std::vector<std::string>{"かきくけ", "こさ", "しす", "", "たち"}));
  EXPECT_FALSE(inkBox(10 + 2 * 20, 20 + 24, 20, 20).empty());
  EXPECT_TRUE(inkBox(10, 20 + 24, 40, 24).empty());
  EXPECT_FALSE(inkBox(10, 20 + 4 * 24, 20, 20).empty()) << "after br: column 0";
  // The line the wrap after す opened stays empty and unindented.
  EXPECT_EQ(plat::cp932ToUtf8(e().text.backlog.current), "かきくけ\n　　こさ\n　　しす\nたち\n");
}

// Ruby: the base centred under a wider reading, the reading above it
// (horizontal) or beside it (vertical); lines moved by the spacing.
TEST_F(LineBreakingTest, RubyOffsetsAndSizes) {
  const int32_t textX = 40, textY = 60, glyph = 20, pitchX = 24, pitchY = 28, ruby = 10;
  const struct {
    const char* name;
    int vertical;
    const char* text;
    int32_t baseShift;  // of the base's ink against the same text without ruby
    int32_t column;     // after the group
  } cases[] = {
      {"horizontal, reading as wide as the base", 0, "(漢字/かんじ)", 0, 2},
      {"horizontal, reading wider than the base", 0, "(字/じじじ)", (3 * ruby - glyph) / 2, 1},
      {"vertical, reading wider than the base", 1, "(字/じじじ)", (3 * ruby - glyph) / 2, 1},
  };
  for (const auto& c : cases) {
    SetUp();
    ASSERT_FALSE(command("setwindow", "40,60,10,6,20,20,4,8,0,0,0,#ffffff,0,0,639,479").raised);
    ASSERT_FALSE(command("tateyoko", std::to_string(c.vertical)).raised);
    std::string base = c.text;
    base = base.substr(1, base.find('/') - 1);
    ASSERT_FALSE(show(base).raised);
    InkBox plain = inkBox(0, 0, 640, 480);
    ASSERT_FALSE(command("textclear", "").raised);
    ASSERT_FALSE(command("rubyon", "").raised);
    ASSERT_FALSE(show(std::string(c.text) + "/").raised) << c.name;
    EXPECT_EQ(e().text.window.column, c.column) << c.name << ": the group's cells (a `/` keeps the line open)";
    int32_t lastColumn = c.vertical ? textX + 9 * pitchX : textX;
    if (!c.vertical) {
      // The base moved down by the spacing and right by half the extra width.
      InkBox b = inkBox(0, textY + pitchY - glyph, 640, glyph);
      EXPECT_EQ(b.left - plain.left, c.baseShift) << c.name;
      EXPECT_EQ(b.top - plain.top, pitchY - glyph) << c.name;
      InkBox r = inkBox(0, textY + pitchY - glyph - ruby, 640, ruby);
      ASSERT_FALSE(r.empty()) << c.name << ": the reading above the base";
      EXPECT_LE(r.bottom - r.top, ruby) << c.name;
    } else {
      // The column moved left by the spacing; the base down by half the extra height.
      InkBox b = inkBox(lastColumn + glyph - pitchX, 0, glyph, 480);
      EXPECT_EQ(b.top - plain.top, c.baseShift) << c.name;
      InkBox r = inkBox(lastColumn + glyph - pitchX + glyph, 0, ruby, 480);
      ASSERT_FALSE(r.empty()) << c.name << ": the reading beside the base";
      EXPECT_LE(r.right - r.left, ruby) << c.name;
      EXPECT_GE(r.bottom - r.top, 2 * ruby) << c.name << ": three characters spread down the column";
    }
  }
}

TEST_F(LineBreakingTest, RubyRecordedAsTypedAndSizedByRubyon) {
  ASSERT_FALSE(command("setwindow", "40,60,10,6,20,20,4,8,0,0,0,#ffffff,0,0,639,479").raised);
  ASSERT_FALSE(command("rubyon", "8,8,\"ＭＳ 明朝\"").raised);
  EXPECT_EQ(e().text.ruby.rubyWidth, 8);
  EXPECT_EQ(plat::cp932ToUtf8(e().text.ruby.rubyFace), "ＭＳ 明朝");
  ASSERT_FALSE(command("rubyon", " : ;").raised);
  EXPECT_EQ(e().text.ruby.rubyWidth, -1) << "blanks, colons and a comment: the no-argument form";
  EXPECT_TRUE(e().text.ruby.rubyFace.empty());
  ASSERT_FALSE(show("あ(漢字/かんじ)い").raised);
  EXPECT_EQ(plat::cp932ToUtf8(e().text.backlog.current), "あ(漢字/かんじ)い\n");
  EXPECT_EQ(pageLines(), (std::vector<std::string>{"あ漢字い"}));
}

// Damaged ruby and tables never crash: the group closes at the line's end, a
// bracket without a reading is dropped, a reading too long for its line is
// kept on it.
TEST_F(LineBreakingTest, BadRubyAndSettingsAreLimited) {
  const struct {
    const char* name;
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"unclosed group", "あ(字/", {"あ字"}},
      {"unclosed reading", "あ(字/じ", {"あ字"}},
      {"bracket without a reading", "あ(字)い", {"あ字い"}},
      {"reading far longer than its base, at the line's end",
       "かきくけこさしす(字/じじじじじじじじじじじじじじじじじじじじじじじじじじじじじじ)", {"かきくけこさしす字"}},
      {"reading longer than the rest of the page", "(字/じじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじじ)", {"字"}},
  };
  for (const auto& c : cases) {
    SetUp();
    ASSERT_FALSE(command("setwindow", "40,60,10,2,20,20,4,8,0,0,0,#ffffff,0,0,639,479").raised);
    ASSERT_FALSE(command("rubyon", "").raised);
    testkit::Report r = show(c.text);
    EXPECT_FALSE(r.raised) << c.name << ": " << r.message;
    EXPECT_EQ(pageLines(), c.lines) << c.name;
  }
  ASSERT_FALSE(command("textclear", "").raised);
  ASSERT_FALSE(command("rubyon", "-5,100000").raised);
  ASSERT_FALSE(show("(字/じじ)").raised) << "sizes out of range are limited";
  ASSERT_FALSE(command("setwindow", "40,60,10,4,20,20,4,8,0,0,0,#ffffff,0,0,639,479").raised);
  ASSERT_FALSE(command("indent", "100").raised);
  ASSERT_FALSE(show("かきくけこさしすせそた").raised) << "an indent wider than the line leaves one cell";
  EXPECT_EQ(pageLines(), (std::vector<std::string>{"かきくけこさしすせそ", "た"}));
}

// ---- golden frames

TEST(LineBreakingGolden, RubyPageAndKinsokuBreaks) {
  testkit::GoldenTable golden("line_breaking");
  {
    TempGame game;
    golden.check("ruby-page", testkit::smallWindowFrame(game, "rubyon\n(東京/とうきょう)の(空/そら)は(青/あお)い。\n(字/じじじ)と(漢字/かんじ)\n@"));
  }
  {
    TempGame game;
    golden.check("kinsoku-breaks",
                 testkit::smallWindowFrame(game, "あいうえおかきくけこさし。すせそたちつてとな「にぬ」。のはひ\n@"));
  }
}

}  // namespace
