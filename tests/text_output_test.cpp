// Tests of text output: cell placement, wait marks, colour and speed tags,
// text buttons, clickstr, the text hooks and every report of bad display text.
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

using testkit::InProcessGame;
using testkit::runGame;
using testkit::cp932;
using testkit::TempGame;

namespace {

class TextOutputTest : public testkit::TextEngineTest {
 protected:
  testkit::Report showRaw(const std::string& cp932Line) {
    return testkit::reportOf([&] { showTextLine(e(), cp932Line, 0); });
  }
  // Sum of the coverage inside a cell rectangle.
  uint32_t inkIn(int32_t x, int32_t y, int32_t w, int32_t h) {
    uint32_t sum = 0;
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i) sum += e().screen.textCoverage[size_t(j) * 640 + size_t(i)];
    return sum;
  }
};

TEST_F(TextOutputTest, CellsArePlacedByColumnAndLine) {
  ASSERT_FALSE(command("setwindow", "10,20,5,4,20,22,4,6,0,0,0,#ffffff,0,0,639,479").raised);
  const struct {
    const char* name;
    int vertical;
    int column, line;
    int x, y;
  } cases[] = {
      {"horizontal origin", 0, 0, 0, 10, 20},
      {"horizontal column 3 line 2", 0, 3, 2, 10 + 3 * 24, 20 + 2 * 28},
      // vertical: lines run from the right; columns go down
      {"vertical origin", 1, 0, 0, 10 + 4 * 24, 20},
      {"vertical cell 3 of line 2", 1, 3, 2, 10 + 2 * 24, 20 + 3 * 28},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(command("textclear", "").raised);
    ASSERT_FALSE(command("tateyoko", std::to_string(c.vertical)).raised);
    ASSERT_FALSE(command("locate", std::to_string(c.column) + "," + std::to_string(c.line)).raised);
    ASSERT_FALSE(show("あ").raised) << c.name;
    EXPECT_GT(inkIn(c.x, c.y, 20, 22), 0u) << c.name;
    EXPECT_EQ(inkIn(0, 0, 640, 480), inkIn(c.x, c.y, 20, 22)) << c.name << ": ink outside the cell";
  }
}

TEST_F(TextOutputTest, FullLinesBreakAndWaitMarksKeepOrClearThePage) {
  ASSERT_FALSE(command("setwindow", "10,20,4,3,20,20,0,4,0,0,0,#ffffff,0,0,639,479").raised);
  ASSERT_FALSE(show("あいうえお@").raised);
  EXPECT_EQ(e().text.pageLines, (std::vector<std::string>{cp932("あいうえ"), cp932("お")}));
  EXPECT_EQ(e().text.window.line, 2) << "end of line after the wait mark";
  EXPECT_EQ(e().text.window.column, 0);
  ASSERT_FALSE(show("かき\\").raised);
  EXPECT_TRUE(e().text.pageLines.empty());
  EXPECT_EQ(e().text.window.line, 0) << "a page end leaves no line break behind";
  EXPECT_EQ(inkIn(0, 0, 640, 480), 0u);
  // Filling the last cell of the last line breaks the line past the page,
  // even when a page end would follow.
  testkit::Report full = show("あいうえかきくけさしすせ\\");
  EXPECT_TRUE(full.raised);
  EXPECT_EQ(full.message, cp932("文字が枠をはみ出してしまいました。"));
  ASSERT_FALSE(command("textclear", "").raised);
  ASSERT_FALSE(show("ab/").raised);
  ASSERT_FALSE(show("cd").raised);
  EXPECT_EQ(e().text.pageLines, (std::vector<std::string>{"abcd"})) << "/ continues the line";
}

TEST_F(TextOutputTest, LinesOutsideThePageAreDrawnWhereTheWindowHoldsThem) {
  // Two lines of 28 pixels from y 40; the window rectangle goes down to 200.
  ASSERT_FALSE(command("setwindow", "10,40,5,2,20,20,0,8,0,0,0,#ffffff,0,0,639,200").raised);
  const struct {
    const char* name;
    int line;
    int y;  // top of the cell; -1: outside the window, reported
  } cases[] = {
      {"the line above the first", -1, 12},
      {"a line below the last", 3, 124},
      {"a line past the window's bottom", 6, -1},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(command("textclear", "").raised);
    ASSERT_FALSE(command("locate", "0," + std::to_string(c.line)).raised);
    testkit::Report r = show("あ");
    if (c.y < 0) {
      EXPECT_TRUE(r.raised) << c.name;
      EXPECT_EQ(r.title, "エラー！") << c.name;
      EXPECT_EQ(r.message, cp932("文字がウィンドウからはみ出ました")) << c.name;
      continue;
    }
    ASSERT_FALSE(r.raised) << c.name << ": " << r.title;
    EXPECT_GT(inkIn(10, c.y, 20, 20), 0u) << c.name;
    EXPECT_EQ(e().text.window.line, c.line + 1) << c.name << ": the line ended";
  }
}

// Reduced glyph cells are kept for as long as the process runs: a cell made
// for one font must never be served for another that differs in one field.
TEST_F(TextOutputTest, EveryFontFieldHasItsOwnGlyphCell) {
  const std::string bracket = cp932("「");  // turned in vertical writing
  TextState& t = e().text;
  const TextWindow window = t.window;
  const std::vector<uint8_t> base = glyphCoverage(t, bracket);
  ASSERT_EQ(base.size(), size_t(window.glyphWidth) * size_t(window.glyphHeight));
  struct Case {
    const char* name;
    void (*change)(TextState&);
    bool half;
    size_t size;  // of the cell
  };
  const size_t full = base.size();
  const Case cases[] = {
      {"wider", [](TextState& s) { s.window.glyphWidth += 4; }, false, full + 4 * size_t(window.glyphHeight)},
      {"taller", [](TextState& s) { s.window.glyphHeight += 4; }, false, full + 4 * size_t(window.glyphWidth)},
      {"bold", [](TextState& s) { s.window.bold = 1 - s.window.bold; }, false, full},
      {"vertical", [](TextState& s) { s.vertical = 1; }, false, full},
      {"half", [](TextState&) {}, true, size_t((window.glyphWidth + 1) / 2) * size_t(window.glyphHeight)},
  };
  for (const Case& c : cases) {
    c.change(t);
    const std::vector<uint8_t>& cell = glyphCoverage(t, bracket, c.half);
    EXPECT_EQ(cell.size(), c.size) << c.name;
    EXPECT_NE(cell, base) << c.name;
    t.window = window;
    t.vertical = 0;
    EXPECT_EQ(glyphCoverage(t, bracket), base) << c.name << ": the first font's cell is unchanged";
  }
}

TEST_F(TextOutputTest, ColourTagsTintTheTextLayer) {
  ASSERT_FALSE(command("setcolor", "3,#00ff00").raised);
  ASSERT_FALSE(command("textspeed", "0").raised);
  const struct {
    const char* line;
    uint32_t colour;
  } cases[] = {{"#ff0000赤", 0xFF0000}, {"&3緑", 0x00FF00}, {"#0000ff<青>", 0xFFFF00}};
  for (const auto& c : cases) {
    ASSERT_FALSE(command("textclear", "").raised);
    ASSERT_FALSE(show(c.line).raised) << c.line;
    // The most covered pixel of the first cell holds the colour itself.
    const Surface& layer = e().screen.textLayerSurface;
    uint32_t best = 0, bestColour = 0;
    for (int32_t y = 16; y < 42; ++y) {
      for (int32_t x = 21; x < 47; ++x) {
        uint32_t a = e().screen.textCoverage[size_t(y) * 640 + size_t(x)];
        const uint8_t* p = layer.bitmap.rowFromTop(y) + x * 3;
        if (a > best) best = a, bestColour = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      }
    }
    EXPECT_EQ(best, 255u) << c.line;
    EXPECT_EQ(bestColour, c.colour) << c.line;
  }
  EXPECT_EQ(e().text.textColour, 0x0000FFu) << "the link colour does not replace the text colour";
}

TEST_F(TextOutputTest, SpeedTagsSetThePerCharacterDelay) {
  const struct {
    const char* name;
    const char* line;
    int32_t speed;      // textspeed before the line
    bool instantText;   // the host's instant-text setting (fuzz runs)
    uint32_t delay;     // virtual ms the line takes
  } cases[] = {
      {"speed 20, five characters", "あいうえお", 20, false, 100},
      {"!s tag", "あ!s50いう", 20, false, 20 + 100},
      {"instant", "あいうえお", 0, false, 0},
      {"!w wait", "あ!w300い", 0, false, 300},
      {"menu speed (normal, 10)", "あいう", -1, false, 30},
      {"!sd is the menu speed", "!s0あ!sdいう", 0, false, 20},
      {"instant text overrides speed and tags", "あ!s50い!sdう", 20, true, 0},
      {"instant text keeps !w", "あ!w300い", 20, true, 300},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(command("textclear", "").raised);
    e().text.window.speed = c.speed;
    e().policy.instantText = c.instantText;
    uint32_t before = plat::nowMs();
    ASSERT_FALSE(show(c.line).raised) << c.name;
    uint32_t took = plat::nowMs() - before;
    EXPECT_GE(took, c.delay) << c.name;
    EXPECT_LT(took, c.delay + 10) << c.name;
    EXPECT_GT(inkIn(0, 0, 640, 480), 0u) << c.name;
  }
}

TEST_F(TextOutputTest, TextButtonsAreRecordedWithTheirRectangles) {
  ASSERT_FALSE(command("setwindow", "10,20,4,4,20,20,0,4,0,0,0,#ffffff,0,0,639,479").raised);
  ASSERT_FALSE(command("textbtnstart", "7").raised);
  ASSERT_FALSE(command("textclear", "").raised);
  ASSERT_FALSE(show("<あい>う<5え><か>").raised);
  ASSERT_FALSE(show("<きくけこ>").raised);
  const std::vector<TextButton>& b = e().text.textButtons;
  ASSERT_EQ(b.size(), 4u);
  const struct {
    int number, x, y, right;
    const char* text;
  } expected[] = {
      {7, 10, 20, 10 + 2 * 20 - 1, "あい"},
      {5, 70, 20, 10 + 4 * 20 - 1, "え"},  // `>` at the first cell of the next line
      {5, 10, 44, 29, "か"},               // a `<` without number after <5 gets 5 again
      {6, 10, 68, 10 + 4 * 20 - 1, "きくけこ"},
  };
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(b[i].number, expected[i].number) << i;
    EXPECT_EQ(b[i].x, expected[i].x) << i;
    EXPECT_EQ(b[i].y, expected[i].y) << i;
    EXPECT_EQ(b[i].right, expected[i].right) << i;
    EXPECT_EQ(b[i].text, cp932(expected[i].text)) << i;
  }
  testkit::setScript(e(), "$1,6");
  findCommand(e(), "gettextbtnstr")(e());
  EXPECT_EQ(e().vars.strVars[1], cp932("きくけこ"));
}

// A page mark inside an open text button clears the page and the button
// with it: the rest of the line is plain text, and the next button is a new
// one of the new page.
TEST_F(TextOutputTest, APageMarkInsideATextButtonEndsIt) {
  ASSERT_FALSE(command("setwindow", "10,20,4,4,20,20,0,4,0,0,0,#ffffff,0,0,639,479").raised);
  ASSERT_FALSE(command("textbtnstart", "7").raised);
  ASSERT_FALSE(command("textclear", "").raised);
  ASSERT_FALSE(show("<あい\\うえ>お<か>").raised);
  const std::vector<TextButton>& b = e().text.textButtons;
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].number, 7);
  EXPECT_EQ(b[0].x, 10 + 3 * 20);
  EXPECT_EQ(b[0].text, cp932("か"));
}

TEST_F(TextOutputTest, InlineAssignmentSetsVariables) {
  ASSERT_FALSE(show("あ{%3,-42, $4,いろは}い").raised);
  EXPECT_EQ(e().vars.numVars[3], -42);
  EXPECT_EQ(e().vars.strVars[4], cp932("いろは"));
  EXPECT_EQ(e().text.pageLines[0], cp932("あい"));
}

TEST_F(TextOutputTest, BadDisplayTextIsReported) {
  const struct {
    const char* name;
    const char* setup;  // a command and its arguments before the line, or ""
    const char* line;
    const char* title;
    const char* message;
  } cases[] = {
      {"brace with unknown entry", "", "あ{x,1}", "エラー", "表示文中の{}の指定が間違っています。"},
      {"brace never closed", "", "あ{%1,2", "エラー", "表示文中の{}の指定が間違っています。"},
      {"brace variable past the table", "", "{%4096,1}", "エラー", "表示文中の{}の指定が間違っています。"},
      {"slash inside the line", "", "あ/い", "エラー", "表示文中の、/の次は改行文字でなければなりません。"},
      {"colour index past the table", "", "&256あ", "エラー", "setcolorの番号は0-255です"},
      {"colour tag not hex", "", "#12zz56あ", "構文エラー",
       "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"},
      {"colour tag cut off", "", "#12", "構文エラー",
       "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"},
      {"text mode off", "textmode 0", "あ", "エラー！", "textmodeが非表示設定なのに文字を書こうとしました。"},
      {"cell outside the window", "setwindow 10,20,30,3,20,20,0,4,0,0,0,#ffffff,0,0,300,479", "あいうえおかきくけこさしすせそ",
       "エラー！", "文字がウィンドウからはみ出ました"},
      {"page full", "setwindow 10,20,4,2,20,20,0,4,0,0,0,#ffffff,0,0,639,479", "あいうえかきくけさ", "エラー",
       "文字が枠をはみ出してしまいました。"},
      {"last cell of the last line", "setwindow 10,20,4,2,20,20,0,4,0,0,0,#ffffff,0,0,639,479", "あいうえかきくけ\\",
       "エラー", "文字が枠をはみ出してしまいました。"},
      {"cell above the window", "locate 0,-2", "あ", "エラー！", "文字がウィンドウからはみ出ました"},
      {"cell far above the window", "locate 3,-240022421", "あ", "エラー！", "文字がウィンドウからはみ出ました"},
      {"cell far below the window", "locate 0,2147483647", "あ", "エラー！", "文字がウィンドウからはみ出ました"},
      {"end of line on the last line", "setwindow 10,20,4,2,20,20,0,4,0,0,0,#ffffff,0,0,639,479", "あいうえかき",
       "エラー", "文字が枠をはみ出してしまいました。"},
  };
  for (const auto& c : cases) {
    SetUp();
    std::string setup = c.setup;
    if (!setup.empty()) {
      size_t space = setup.find(' ');
      ASSERT_FALSE(command(setup.substr(0, space).c_str(), setup.substr(space + 1)).raised) << c.name;
    }
    testkit::Report r = show(c.line);
    EXPECT_TRUE(r.raised) << c.name;
    EXPECT_EQ(r.title, c.title) << c.name;
    EXPECT_EQ(r.message, cp932(c.message)) << c.name;
  }
  // A lead byte cut off at the end of the line and stray tags are no fault.
  SetUp();
  EXPECT_FALSE(showRaw(cp932("あ") + "\x82").raised);
  EXPECT_FALSE(show("あ>)!x!").raised);
  EXPECT_EQ(e().text.pageLines, (std::vector<std::string>{cp932("あ"), cp932("あ") + ")x"}))
      << "the cut lead byte is dropped";
}

TEST_F(TextOutputTest, CommandArgumentsOfTheWrongKindAreReported) {
  const struct {
    const char* command;
    const char* args;
    const char* title;
    const char* message;
  } cases[] = {
      {"setcolor", "256,#ffffff", "エラー", "setcolorの番号は0-255です"},
      {"linkcolor", "\"red\",#ffffff", "エラー", "linkcolor命令の第一引数はリンク部分の#カラー指定です。"},
      {"linkcolor", "#ff0000,1", "エラー", "linkcolor命令の第ニ引数はアクティブ時の#カラー指定です。"},
      {"gettextbtnstr", "%1,1", "構文エラー", "gettextbtnstrの第１引数は文字変数です。"},
      {"getcursorpos", "%1,$2", "構文エラー", "getcurposの第１，２引数は数字変数です。"},
      {"getnextline", "$1,%2", "構文エラー", "getnextlineの第１，２引数は数字変数です。"},
      {"ispage", "$1", "構文エラー", "ispageの引数は数字変数です。"},
      {"isskip", "1", "構文エラー", "isskipの引数は数字変数です。"},
  };
  for (const auto& c : cases) {
    testkit::Report r = command(c.command, c.args);
    EXPECT_TRUE(r.raised) << c.command << " " << c.args;
    EXPECT_EQ(r.title, c.title) << c.command;
    EXPECT_EQ(r.message, cp932(c.message)) << c.command;
  }
}

TEST_F(TextOutputTest, PositionQueries) {
  ASSERT_FALSE(command("setwindow", "10,20,5,4,20,22,4,6,0,0,0,#ffffff,0,0,639,479").raised);
  ASSERT_FALSE(command("locate", "2,1").raised);
  ASSERT_FALSE(command("getcursorpos", "%1,%2").raised);
  ASSERT_FALSE(command("getnextline", "%3,%4").raised);
  EXPECT_EQ(e().vars.numVars[1], 10 + 2 * 24);
  EXPECT_EQ(e().vars.numVars[2], 20 + 28);
  EXPECT_EQ(e().vars.numVars[3], 10);
  EXPECT_EQ(e().vars.numVars[4], 20 + 2 * 28);
}

// `setwindow` and `locate` hold the layout within bounds where every
// position it computes fits an int; the cursor queries then read them.
TEST_F(TextOutputTest, FarOffWindowsAndCursorsAreHeldWithinBounds) {
  ASSERT_FALSE(command("setwindow", "2000000000,-2000000000,2000000000,5,1534783031,20,1534783031,-9999,0,0,0,"
                                    "#ffffff,0,0,639,479").raised);
  const TextWindow& w = e().text.window;
  EXPECT_EQ(w.textX, kMaxWindowCorner);
  EXPECT_EQ(w.textY, -kMaxWindowCorner);
  EXPECT_EQ(w.columns, kMaxWindowCells);
  EXPECT_EQ(w.rows, 5);
  EXPECT_EQ(w.glyphWidth, kMaxWindowGlyph);
  EXPECT_EQ(w.pitchX, 2 * kMaxWindowGlyph);
  EXPECT_EQ(w.pitchY, 20 - kMaxWindowGlyph);
  ASSERT_FALSE(command("locate", "-2147483647,2147483647").raised);
  EXPECT_EQ(w.column, -kMaxWindowCells);
  EXPECT_EQ(w.line, kMaxWindowCells);
  ASSERT_FALSE(command("getcursorpos", "%1,%2").raised);
  ASSERT_FALSE(command("getnextline", "%3,%4").raised);
  EXPECT_EQ(e().vars.numVars[1], kMaxWindowCorner - kMaxWindowCells * 2 * kMaxWindowGlyph);
  EXPECT_EQ(e().vars.numVars[2], -kMaxWindowCorner + kMaxWindowCells * (20 - kMaxWindowGlyph));
}

// ---- whole games

// Writes a game of `body` lines after *start (define block: `define`) and runs it.
testkit::RunResult play(TempGame& game, const std::string& define, const std::string& body,
                                std::vector<std::string> args = {"--auto"}) {
  game.write("0.txt", ";mode640\n*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
  return runGame(game, args);
}

TEST(TextOutputGame, ClickstrWaitsAsAtOrPageEndByTheMargin) {
  // The hook counts the waits and notes their kinds in ?0 by line.
  TempGame game;
  std::string body =
      "textgosub *hook\n"
      "dim ?0[20]\n"
      "for %10 = 0 to 15\n"
      "locate 0,%10\n"
      "mov %11,%10\n"
      "あ。\n"
      "next\n"
      "textclear\n"
      "mov %11,16\n"
      "い。。う\n"
      "mov %20,?0[14]\n"
      "mov %21,?0[13]\n"
      "end\n"
      "*hook\n"
      "inc %1\n"
      "ispage %2\n"
      "mov ?0[%11],%2+10\n"
      "texec\n"
      "return";
  testkit::RunResult r = play(game, "clickstr \"。\",2", body);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.state["numVars"].value("1", 0), 17) << "16 lines with one 。, then one wait for 。。";
  EXPECT_EQ(r.state["numVars"].value("21", 0), 10) << "line 13 waits with @";
  EXPECT_EQ(r.state["numVars"].value("20", 0), 11) << "line 14 waits with \\";
}

TEST(TextOutputGame, TextgosubRunsInPlaceOfTheWaits) {
  TempGame game;
  std::string body =
      "textgosub *hook\n"
      "あい@うえ\\\n"
      "mov %5,%1\n"
      "end\n"
      "*hook\n"
      "inc %1\n"
      "ispage %2\n"
      "add %3,%2\n"
      "texec\n"
      "return";
  testkit::RunResult r = play(game, "", body);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.state["numVars"].value("5", 0), 2);
  EXPECT_EQ(r.state["numVars"].value("3", 0), 1) << "one of the two was a page end";
  EXPECT_EQ(r.state["text"]["page"], "") << "texec cleared the page after the page end";
  EXPECT_EQ(r.state["text"]["line"], 0);
}

TEST(TextOutputGame, ClickstrHookReturnsJustAfterTheCharacter) {
  // The hook stands in for the wait after 。; the script goes on after the
  // 。 itself, however long the gathered line around it has grown.
  const struct {
    const char* name;
    const char* setup;
    const char* line;
    int hooks;         // waits the line ran
    const char* page;  // the page afterwards
  } cases[] = {
      {"a variable expanded after the character", "", "あ。$5", 1, "あ。abcdefgh"},
      {"a page mark appended by linepage", "linepage\n", "あ。いう", 2, ""},
  };
  for (const auto& c : cases) {
    TempGame game;
    std::string body = std::string(c.setup) + "textgosub *hook\nmov $5,\"abcdefgh\"\n" + c.line +
                       "\nmov %5,%1\nend\n*hook\ninc %1\nif %1 > 9 end\ntexec\nreturn";
    testkit::RunResult r = play(game, "clickstr \"。\",0", body);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(r.state["numVars"].value("5", 0), c.hooks) << c.name;
    EXPECT_EQ(r.state["text"]["page"], c.page) << c.name;
  }
}

TEST(TextOutputGame, InlineAssignmentMaySpanLines) {
  TempGame game;
  testkit::RunResult r = play(game, "", "あ{%1,5,\n\t$2,いろは\n  }い\nmov %3,%1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.state["numVars"].value("3", 0), 5);
  EXPECT_EQ(r.state["strVars"].value("2", ""), "いろは");
  EXPECT_EQ(r.state["text"]["page"], "あい");
  // A brace never closed is reported on its own line, not at the script's end.
  r = play(game, "", "あ{%1,5\nい\nう");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.message, "表示文中の{}の指定が間違っています。");
  EXPECT_NE(r.err.find("0.txt line:6"), std::string::npos) << r.err;
}

// The transcript is the story as the player reads it: tags and wait marks
// gone, a line per display line (a line ended by '/' goes on), an empty line
// after each page.
TEST(TextOutputGame, TranscriptIsThePlainStory) {
  TempGame game;
  std::string transcript = game.path("t.txt");
  std::string body =
      "mov %1,12\n"
      "一行目%1@\n"
      "#ff0000二行目!w300です\\\n"
      "!s80ゆっくり!sdと<リンク>、/\n"
      "続きの行。{%2,5}@改ページの前\\\n"
      "三頁目_@\n"
      "br\n"
      "終わり\\";
  testkit::RunResult r = play(game, "", body, {"--auto", "--transcript", transcript});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(game.read("t.txt"),
            "一行目１２\n二行目です\n\n"
            "ゆっくりとリンク、続きの行。改ページの前\n\n"
            "三頁目\n終わり\n\n");
  EXPECT_EQ(r.state["numVars"].value("2", 0), 5);
  EXPECT_EQ(r.state["text"]["page"], "");
  EXPECT_EQ(r.state["text"]["windowVisible"], 1);
}

}  // namespace
