// Tests of the data that outlives a run: global variables, the player's
// settings, the read-text marks and the logs, each across two runs of a game.
#include "save/persistent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

using testkit::cp932;
using testkit::RunResult;
using testkit::runGame;
using testkit::TempGame;

namespace {

using testkit::LayoutWriter;

// gloval.sav from variable 200 on, with the given values.
std::string globalsFile(int32_t n, int32_t value, int32_t s, const std::string& text) {
  LayoutWriter w;
  for (int32_t i = 200; i < 4096; ++i) {
    w.i32(i == n ? value : 0);
    w.str(i == s ? text : "");
  }
  return w.bytes;
}

int32_t lastInt(const std::string& bytes) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= uint32_t(uint8_t(bytes[bytes.size() - 4 + size_t(k)])) << (8 * k);
  return int32_t(v);
}

// gloval.sav is read whether or not `globalon` was given, and written only
// after it; with `savedir` it and kidoku.dat live in that folder, envdata
// stays in the game's own.
TEST(Persistent, GlobalsReadAlwaysWrittenOnlyAfterGlobalon) {
  TempGame game("*define\ngame\n*start\nmov %1, %250 : mov $1, $260\nmov %250, 9\nend\n");
  const std::string file = globalsFile(250, 42, 260, "kept");
  game.write("gloval.sav", file, true);
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.num(1), 42);
  EXPECT_EQ(r.str(1), "kept");
  EXPECT_EQ(game.read("gloval.sav"), file) << "never written without globalon";

  TempGame saved("*define\nsavedir \"sv\\\"\nglobalon\nkidokuskip\ngame\n*start\nadd %250, 9\nend\n");
  ASSERT_EQ(runGame(saved).status, 0);
  ASSERT_EQ(runGame(saved).status, 0);
  EXPECT_TRUE(saved.read("gloval.sav").empty());
  EXPECT_FALSE(saved.read("sv/kidoku.dat").empty());
  EXPECT_FALSE(saved.read("envdata").empty());
  EXPECT_TRUE(saved.read("sv/envdata").empty());
  EXPECT_EQ(saved.read("sv/gloval.sav"), globalsFile(250, 18, -1, ""));

  // The define block moves the folder: the globals of the old folder's file
  // and those the block set go; the new folder has none.
  TempGame moved("*define\nmov %251, 5\nsavedir \"sv\\\"\ngame\n*start\nmov %1, %250 : mov %2, %251\nend\n");
  moved.write("gloval.sav", file, true);
  RunResult m = runGame(moved);
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(m.num(1), 0);
  EXPECT_EQ(m.num(2), 0);
}

// envdata written by hand: the run starts with the player's settings (the
// menu's check marks follow them) and writes the same file back at exit.
TEST(Persistent, EnvdataReplaysThePlayersSettings) {
  const std::string defaultFace = cp932("ＭＳ ゴシック");
  auto envdata = [&](int32_t automode) {
    LayoutWriter w;
    for (int32_t v : {1, 0, 2, 1}) w.i32(v);  // full screen, sound off, fast, page at a time
    w.str(defaultFace);
    w.i32(0);                                 // CD audio off
    w.str("");
    for (int32_t v : {30, 40, 50, 0, 1}) w.i32(v);  // attenuations; read-text skip off; bgmdownmode
    w.str("");
    w.i32(automode);
    return w.bytes;
  };
  TempGame game("*define\ngame\n*start\nend\n");
  const std::string file = envdata(kAutomodeTimeZero);
  game.write("envdata", file, true);
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.state["window"]["fullScreen"], 1);
  std::vector<int32_t> checked = r.state["window"]["checked"].get<std::vector<int32_t>>();
  // The built-in bar has no read-text entries: that setting shows only in
  // the file written back below.
  for (int32_t id : {40002, 40007, 40016, 40018, 40022, 40004})
    EXPECT_NE(std::find(checked.begin(), checked.end(), id), checked.end()) << id;
  EXPECT_EQ(game.read("envdata"), file) << "every setting was taken and is written back (automode 0 as 99999)";

  game.write("envdata", envdata(0), true);
  ASSERT_EQ(runGame(game).status, 0);
  EXPECT_EQ(lastInt(game.read("envdata")), 1000) << "0 keeps the game's own automode time";
}

// Logs are kept upper-cased with '\' and read back after the define block:
// a name logged as a/b.bmp is found as A\B.BMP in the next run.
TEST(Persistent, LogsSurviveARestart) {
  TempGame game;
  std::filesystem::create_directories(game.path("a"));
  testkit::writePicture(game.path("a/b.bmp"), 4, 4, [](int32_t, int32_t) { return 0xFFFFFFu; });
  game.write("0.txt", "*define\nfilelog\nlabellog\ngame\n*start\nlsp 1, \"a/b.bmp\", 0, 0\ngoto *seen\n*seen\nend\n");
  ASSERT_EQ(runGame(game).status, 0);
  std::string fileLog = game.read("Lumoflog.dat");
  std::string expected = "1\n\"";
  for (char c : std::string("A\\B.BMP")) expected += char(uint8_t(c) ^ kLogEntryKey);
  EXPECT_EQ(fileLog, expected + "\"");
  game.write("0.txt",
             "*define\nfilelog\nlabellog\ngame\n*start\nif fchk \"A\\B.BMP\" mov %1, 1\nif lchk *seen mov %2, 1\n"
             "if fchk \"c.bmp\" mov %3, 1\nend\n*seen\nend\n");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.num(1), 1);
  EXPECT_EQ(r.num(2), 1);
  EXPECT_EQ(r.num(3), 0);
}

// Lines read in one run are read in the next: skipping passes them and
// stops at the first line never shown.
TEST(Persistent, ReadTextMarksSurviveARestartAndSkipStopsAtUnreadText) {
  TempGame game("*define\nkidokuskip\ngame\n*start\nいち\\\nに\\\nend\n");
  ASSERT_EQ(runGame(game, {"--auto"}).status, 0);
  ASSERT_FALSE(game.read("kidoku.dat").empty());
  // The new line's text lies past the end of the old script: no mark of the
  // first run can cover it. Skipping starts once the first line is shown.
  game.write("0.txt", "*define\nkidokuskip\ngame\n*start\nいち\\\nに\\\nmov %1, 1 : さん\\\nend\n");
  game.write("input.txt", "wait 1000\nmenu 40006\n");
  RunResult r = runGame(game, {"--input", game.path("input.txt"), "--max-ms", "20000"});
  EXPECT_EQ(r.status, 3) << "the click wait of the unread line waits";
  EXPECT_EQ(r.state["text"]["page"], "さん");
  EXPECT_EQ(r.state["text"]["skipMode"], 0);

  // Without the marks of the first run, skipping stops at once.
  game.write("kidoku.dat", "");
  r = runGame(game, {"--input", game.path("input.txt"), "--max-ms", "20000"});
  EXPECT_EQ(r.state["text"]["page"], "いち");
}

}  // namespace
