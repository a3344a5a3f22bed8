// The debug aids: trace texts of commands and value reads (with the file and
// line of a command in a later script file), the debug log, step execution
// answered from the input, and the marker-file test.
#include "engine/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/test_support.h"

using testkit::cp932;
using testkit::TempGame;

namespace {

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(Trace, CommandsAndValueReadsWithTheirFileAndLine) {
  TempGame game;
  game.write("0.txt", "*define\nnumalias ten,10\ngame\n*start\nmov %1,5\nmov $2,\"abc\"\ndim ?1[3]\n"
                      "mov ?1[2],7\nmov %3,%1 + ten\nmov $4,$2\nmov %5,?1[2]\n");
  game.write("1.txt", "mov %6,%3\nend\n");
  testkit::RunResult run = testkit::runGame(game, {"--trace"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.num(5), 7);
  const char* expected[] = {
      "[trace] 0.txt line:5 命令:mov\n> mov %1,5\n",
      "[trace] 0.txt line:9 命令:mov\n> mov %3,%1 + ten\n[trace] 数字変数%1へアクセス：値5\n"
      "[trace] エイリアスtenへアクセス：値10\n",
      "[trace] 文字列変数$2へアクセス：値\"abc\"\n",
      "[trace] 配列変数?1へアクセス：値7\n",
      // The first line of the second script file.
      "[trace] 1.txt line:1 命令:mov\n> mov %6,%3\n[trace] 数字変数%3へアクセス：値15\n",
  };
  for (const char* text : expected) EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
  // Without --trace and without the window nothing is traced.
  EXPECT_EQ(testkit::runGame(game).err.find("[trace]"), std::string::npos);
}

TEST(Trace, TheLogHoldsWhatTheWindowShowedOnceItExists) {
  TempGame game("*define\ngame\n*start\ndebuglog 1\nmov %1,1\ncreatedebugwindow\nmov %2,%1\nend\n");
  testkit::RunResult run = testkit::runGame(game);
  ASSERT_EQ(run.status, 0) << run.err;
  // The mov before the window was made is not logged, though the log was on.
  EXPECT_EQ(game.read("debuglog.txt"), cp932("0.txt line:7 命令:mov\r\n> mov %2,%1\r\n数字変数%1へアクセス：値1\n"
                                             "0.txt line:8 命令:end\r\n> end\r\n"));
  TempGame off("*define\ngame\n*start\ndebuglog 0\ncreatedebugwindow\nmov %2,%1\nend\n");
  testkit::runGame(off);
  EXPECT_FALSE(std::filesystem::exists(off.path("debuglog.txt")));
}

TEST(Trace, TypingDOpensTheWindowOfAGameKeptAsTextFiles) {
  TempGame game("*define\ngame\n*start\ndebuglog 1\nclick\nmov %1,1\nend\n");
  game.write("input.txt", "key d\nwait 5000\nclick\n");  // the click after the start-up pauses
  testkit::RunResult run = testkit::runGame(game, {"--input", game.path("input.txt")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(game.read("debuglog.txt").find(cp932("0.txt line:6 命令:mov")), std::string::npos);
}

TEST(Trace, StepExecutionAsksAfterEachCommandWhileTheBoxIsTicked) {
  TempGame game("*define\ngame\n*start\ncreatedebugwindow\nmov %1,1\nmov %2,2\nmov %3,3\nend\n");
  const struct {
    const char* input;
    size_t questions;
  } rows[] = {
      {"", 0},
      {"step on\n", 4},                                   // after createdebugwindow and each mov
      {"step on\nanswer ok\nanswer ok\nstep off\n", 2},  // unticked after two answers
  };
  for (const auto& r : rows) {
    game.write("input.txt", r.input);
    testkit::RunResult run = testkit::runGame(game, {"--input", game.path("input.txt")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.num(3), 3);
    EXPECT_EQ(countOf(run.err, "[ステップ実行] ステップ実行中"), r.questions) << r.input;
  }
}

TEST(Trace, ChkdbgTellsWhetherTheMarkerFileExists) {
  TempGame game("*define\ngame\n*start\nmov %1,7\nchkdbg %1\nend\n");
  EXPECT_EQ(testkit::runGame(game).num(1), 0);
  game.write("80736420", "");
  EXPECT_EQ(testkit::runGame(game).num(1), 1);
  testkit::expectReports("*define\ngame\n*start\n",
                         {{"string target", "chkdbg $1\n", "構文エラー", "chkdbgの第一引数は数字変数です。"}});
}

}  // namespace
