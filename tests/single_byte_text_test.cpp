// Tests of single-byte text (Latin letters in half cells, words kept whole
// at line ends): the text window, backquoted strings in choices and menus,
// the backlog, getlog and the transcript, bad bytes, golden frames, and the
// `english` / `language english` switch with its `>` story lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/encoding.h"
#include "tests/test_support.h"
#include "text/text_output.h"
#include "text/text_window.h"

using testkit::cp932;
using testkit::RunResult;
using testkit::TempGame;

namespace {

class SingleByteTextTest : public testkit::TextEngineTest {
 protected:
  // A window of `cells` cells a line (pitch 20, so a half cell is 10 pixels).
  void narrowWindow(int32_t cells) {
    ASSERT_FALSE(command("setwindow", "10,20," + std::to_string(cells) + ",4,20,20,0,4,0,0,0,#ffffff,0,0,639,479").raised);
  }
  std::vector<std::string> pageLines() {
    std::vector<std::string> out;
    for (const std::string& l : e().text.pageLines) out.push_back(plat::cp932ToUtf8(l));
    return out;
  }
  // Shows CP932 bytes as they are (no UTF-8 conversion).
  testkit::Report showBytes(const std::string& line) {
    return testkit::reportOf([&] { showTextLine(e(), line, 0); });
  }
};

// Five cells (ten half cells) a line: where each text breaks.
TEST_F(SingleByteTextTest, WordsWrapWholeAndBlanksDoNotStartLines) {
  const struct {
    const char* name;
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a word that does not fit starts the next line", "`one two three", {"one two ", "three"}},
      {"blanks at a wrap are dropped", "`abcdefghij   klm", {"abcdefghij", "klm"}},
      {"a word longer than a line breaks at the line end", "`abcdefghijklmn", {"abcdefghij", "klmn"}},
      {"a long word mid-line fills the line first", "`ab cdefghijklmn", {"ab cdefghi", "jklmn"}},
      {"tags inside a word draw nothing and do not split it", "`Hi!w10 there wor#ff0000ld!", {"Hi there ", "world!"}},
      {"! and # that are no tags are characters", "`Wow! #1", {"Wow! #1"}},
      {"ruby, button and colour-number marks are punctuation", "`(a/b) <c>&1", {"(a/b) ", "<c>&1"}},
      {"backquotes toggle: two-byte text keeps full cells", "あ`bcd`いう", {"あbcdいう"}},
      {"a two-byte character after a half cell starts on the next cell", "`abc`あい", {"abcあい"}},
      {"a two-byte character that does not fit wraps", "`abcdefghi`あ", {"abcdefghi", "あ"}},
  };
  for (const auto& c : cases) {
    SetUp();
    narrowWindow(5);
    ASSERT_FALSE(show(c.text).raised) << c.name;
    EXPECT_EQ(pageLines(), c.lines) << c.name;
  }
}

// The cursor counts half cells: two single-byte characters take one cell,
// and a two-byte character after an odd number of them skips the half left.
TEST_F(SingleByteTextTest, HalfCellsAdvanceByHalfThePitch) {
  narrowWindow(20);
  ASSERT_FALSE(show("`abc/").raised);
  EXPECT_EQ(e().text.window.column, 1);
  EXPECT_EQ(e().text.window.half, 1);
  int32_t x = 0, y = 0;
  textCellPosition(e(), x, y);
  EXPECT_EQ(x, 10 + 20 + 10) << "a cell and a half of pitch 20";
  ASSERT_FALSE(show("い/").raised) << "a line without a backquote is two-byte text again";
  EXPECT_EQ(e().text.window.column, 3);
  EXPECT_EQ(e().text.window.half, 0);
}

// A line joined with '/' goes on at the cursor: its first word still wraps whole.
TEST_F(SingleByteTextTest, JoinedLinesWrapAtTheFirstWord) {
  narrowWindow(4);
  ASSERT_FALSE(show("`aaa bbb/").raised);
  ASSERT_FALSE(show("`ccc dd").raised);
  EXPECT_EQ(pageLines(), (std::vector<std::string>{"aaa bbb", "ccc dd"}));
}

// Bytes that are no character in single-byte text are dropped, a lead byte
// cut off at the end draws nothing, half-width kana are characters, and a
// backquote that is the second byte of a two-byte character is part of it.
TEST_F(SingleByteTextTest, BadBytesAreDroppedNeverDrawnAsGarbage) {
  narrowWindow(20);
  ASSERT_FALSE(showBytes("`a\x80\xA0\xFD\x01" "b\xB1\x83").raised);
  EXPECT_EQ(e().text.pageLines.at(0), "ab\xB1");
  SetUp();
  narrowWindow(20);
  ASSERT_FALSE(showBytes("\x83\x60x").raised);
  EXPECT_EQ(e().text.pageLines.at(0), "\x83\x60x") << "no backquote was taken: x is not a half cell";
  EXPECT_EQ(e().text.window.half, 0);
}

// Vertical writing: half cells run down the column, turned.
TEST_F(SingleByteTextTest, VerticalTextAdvancesByHalfCellsDownTheColumn) {
  ASSERT_FALSE(command("setwindow", "10,20,5,4,20,20,4,0,0,0,0,#ffffff,0,0,639,479").raised);
  ASSERT_FALSE(command("tateyoko", "1").raised);
  ASSERT_FALSE(show("`ab cd efgh").raised);
  EXPECT_EQ(pageLines(), (std::vector<std::string>{"ab cd ", "efgh"}));
}

// ---- whole games

RunResult play(TempGame& game, const std::string& define, const std::string& body, std::vector<std::string> args) {
  game.write("0.txt", ";mode640\n*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
  args.insert(args.end(), {"--max-ms", "60000"});
  return testkit::runGame(game, args);
}

// The backlog records the words apart (also where a wrap dropped the blank),
// getlog reads them without marks, and the transcript writes them plainly.
TEST(SingleByteTextGame, BacklogGetlogAndTranscriptKeepThePlainText) {
  TempGame game;
  std::string transcript = game.path("t.txt");
  const std::string english = "The quick brown fox jumps over the lazy dog, and then it runs away.";
  RunResult r = play(game, "",
                     "setwindow 10,10,8,10,20,20,0,4,0,0,0,#000000,0,0,639,479\n"
                     "`" + english + "\\\n"
                     "mov %1,42\nmov $2,`Ann`\n`Score: %1 and あ, $2 asks: Why? 50%!`@/\n` done.\\\n"
                     "getlog $1,2\ngetlogtext $2,1\n",
                     {"--auto", "--transcript", transcript});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.str(1), english) << "no stray backquotes, no lost blanks";
  const std::string second = "Score: 42 and あ, Ann asks: Why? 50%! done.";
  EXPECT_EQ(r.str(2), second) << "numbers in ASCII digits; ? and % before no digit are punctuation";
  EXPECT_EQ(game.read("t.txt"), english + "\n\n" + second + "\n\n");
}

// A line cut by a wait that ran a routine (the text-gosub routine, or the
// right-click routine) goes on in the mode it stopped in: eleven half cells
// are five cells and a half (two-byte text would pair the letters into cells
// after the routine), and "world" is text, not a command.
TEST(SingleByteTextGame, LineCutByAWaitThatRanARoutineKeepsItsMode) {
  const struct {
    const char* name;
    const char* script;
    const char* input;  // empty: --auto
  } cases[] = {
      {"textgosub", "textgosub *hook\n`Hello@ world/\nend\n*hook\nmov $1,`x y`\ntexec\nreturn", ""},
      {"rgosub", "rgosub *side\n`Hello@ world/\nend\n*side\nreturn", "wait 1500\nrclick\nwait 100\nclick\n"},
  };
  for (const auto& c : cases) {
    TempGame game;
    std::vector<std::string> args = {"--auto"};
    if (*c.input != '\0') {
      game.write("in.txt", c.input);
      args = {"--input", game.path("in.txt")};
    }
    RunResult r = play(game, "", c.script, args);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(r.state["text"]["page"], "Hello world") << c.name;
    EXPECT_EQ(r.state["text"]["column"], 5) << c.name;
  }
}

// Backquoted string arguments: choices and menu items draw without marks,
// and the transcript and the dump show them plainly.
TEST(SingleByteTextGame, BackquotedChoicesAndMenuItems) {
  TempGame game;
  std::string transcript = game.path("t.txt");
  RunResult r = play(game, "rmenu `Save`,save,`Load`,load",
                     "select `Open the door`,*a,`Walk away, slowly`,*b\n*a\nmov %1,1\nend\n*b\nmov %1,2\n",
                     {"--choices", "2", "--transcript", transcript});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.num(1), 2);
  EXPECT_EQ(game.read("t.txt"), "  Open the door\n> Walk away, slowly\n\n");
  EXPECT_EQ(r.state["choices"]["offered"][1], "Walk away, slowly");
}

// ---- golden frames

TEST(SingleByteTextGolden, WrappedWordsMixedLinesAndChoices) {
  testkit::GoldenTable golden("single_byte");
  {
    TempGame game;
    golden.check("wrapped-words",
                 testkit::smallWindowFrame(game, "`She said it was \"nothing\" and left./\n"
                                   "` Then: silence.\n"
                                   "「`Hello`」と`I'm... done!`` It's finished!\n"
                                   "`Supercalifragilisticexpialidocious!\n@"));
  }
  {
    TempGame game;
    golden.check("vertical", testkit::smallWindowFrame(game, "tateyoko 1\n`Latin words, turned in a column.\nあい`ab`う\n@"));
  }
  {
    TempGame game;
    golden.check("choices", testkit::smallWindowFrame(game, "`Where to?\nselect `Open the door and go inside`,*a,`Stay`,*a\n*a\n"));
  }
}

// The backlog viewer lays an English page out as the window did: the
// display over the text is the same when both draw in the same colour.
TEST(SingleByteTextGolden, BacklogViewerWrapsAsTheWindowDid) {
  const std::string script =
      ";mode320\n*define\nlookbackcolor #ffffff\ngame\n*start\nbg \"#203040\",1\n"
      "setwindow 8,8,12,8,20,20,2,6,0,1,1,#808080,0,0,319,239\n"
      "`In a dimly lit room, a man and a woman sit close together on a sofa. \"Ah... what a thing.\"\\\n"
      "`Next page.@\nend\n";
  TempGame shown, viewed;
  shown.write("0.txt", script);
  viewed.write("0.txt", script);
  testkit::Frame window = testkit::frameWithInput(shown, "wait 5000\n", 3000);
  testkit::Frame viewer = testkit::frameWithInput(viewed, "wait 500\nclick 5 5\nwait 300\nwheel 1\nwait 300\n", 1200,
                                                  [](Engine& e) { EXPECT_EQ(e.text.lookback.page, 1); });
  testkit::GoldenTable("single_byte").check("backlog-viewer", viewer);
  EXPECT_TRUE(window.pixels == viewer.pixels) << "the viewer broke the lines elsewhere";
}

// ---- the english switch

const char kStoryWindow[] = "setwindow 8,8,12,8,20,20,2,6,0,1,1,#808080,0,0,319,239\n";
const char kStory[] =
    ">[Female]\n"
    ">In a dimly lit room, a man and a woman sit close together on a sofa. /\n"
    ">\"Ah... what a thing to happen.\"\n"
    "「あいう」 ends it.\n@";

testkit::Frame storyFrame(const std::string& define) {
  TempGame game;
  game.write("0.txt", ";mode320\n*define\n" + define + "\ngame\n*start\nbg \"#203040\",1\n" + kStoryWindow + kStory + "\nend\n");
  return testkit::frameWithInput(game, "wait 5000\n", 3000);
}

// `english` in the define block: `>` lines are story text, wrapped at words;
// a line of prose may begin with a letter; `language english` is the same.
TEST(SingleByteTextGolden, EnglishGameAndLanguageEnglish) {
  testkit::Frame english = storyFrame("english");
  testkit::GoldenTable("single_byte").check("english-game", english);
  EXPECT_TRUE(storyFrame("language english").pixels == english.pixels);
  EXPECT_TRUE(storyFrame("language \"English\"").pixels == english.pixels);
}

// Without `english` a `>` line is single-byte story text all the same
// (eleven half cells: five cells and a half), and other lines stay
// two-byte text (a lone letter takes a cell).
TEST(SingleByteTextGame, StoryLinesWithoutEnglish) {
  TempGame game;
  RunResult r = play(game, "", ">a b c d e f/\n", {"--auto"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.state["text"]["page"], "a b c d e f");
  EXPECT_EQ(r.state["text"]["column"], 5);
  EXPECT_EQ(r.state["text"]["singleByte"], 0);
  r = play(game, "", "あa b c d e f/\n", {"--auto"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.state["text"]["column"], 7);
}

// The switch: its notices, its place, and its survival in a saved game.
TEST(SingleByteTextGame, EnglishSwitchReportsAndSaves) {
  const testkit::ReportRow rows[] = {
      {"english takes no arguments: what follows is a display line", "english 1\ngame\n*start\n", "定義ブロックエラー",
       "*defineブロックには、表示文はおけません。"},
  };
  for (const auto& row : rows) {
    TempGame game(std::string(";mode640\n*define\n") + row.script + "end\n");
    RunResult r = testkit::runGame(game);
    EXPECT_EQ(r.title, row.title) << row.name;
    EXPECT_EQ(r.message, row.message) << row.name;
  }
  TempGame game;
  RunResult other = play(game, "language french\nlanguage", "", {});
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.state["text"]["singleByte"], 0);
  EXPECT_NE(other.err.find("language \"french\""), std::string::npos) << other.err;
  EXPECT_NE(other.err.find("language \"\""), std::string::npos) << other.err;

  const std::string body =
      "savefileexist %20,1\n"
      "if %20 == 1 loadgosub *loaded : loadgame 1\n"
      "english\n`A page.\\\nsavegame 1\nend\n"
      "*loaded\nend";
  RunResult saved = play(game, "", body, {"--auto"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(saved.err.find("english belongs in the define block"), std::string::npos) << saved.err;
  EXPECT_EQ(saved.state["text"]["singleByte"], 1);
  RunResult loaded = play(game, "", body, {"--auto"});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.err.find("english belongs"), std::string::npos) << "the loaded game did not run `english`";
  EXPECT_EQ(loaded.state["text"]["singleByte"], 1) << "the switch came back from the file";
}

}  // namespace
