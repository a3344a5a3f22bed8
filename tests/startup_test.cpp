// The runtime end to end: start-up cycle, error reports with their file, line
// and excerpt, user subroutines, definereset, the quit question, bad input.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/test_support.h"

using namespace testkit;

namespace {

const char* kHead = "*define\ngame\n*start\n";

}  // namespace

TEST(Startup, ErrorReportsNameFileLineAndExcerpt) {
  struct Case {
    const char* name;
    std::string script;
    const char* title;
    std::string message;
    const char* where;  // file and line as reported
  } cases[] = {
      {"end of text", std::string(kHead) + "mov %0,1\n", "スクリプトエラー", "ファイルの終端に達しました。", "99.txt line:2"},
      {"text in define block", "*define\n「text」\ngame\n", "定義ブロックエラー", "*defineブロックには、表示文はおけません。", "0.txt line:2"},
      {"unknown command", std::string(kHead) + "xyz 1\n", "構文エラー", "不正な命令\"xyz\"です。", "0.txt line:4"},
      {"token too long", std::string(kHead) + std::string(300, 'a') + "\n", "命令エラー", "長すぎるトークンです:" + std::string(255, 'a'), "0.txt line:4"},
      {"label twice", std::string(kHead) + "end\n*Start\n", "エラー", "ラベル*startの多重定義です。", "0.txt line:5"},
      {"missing label", std::string(kHead) + "goto *nowhere\n", "ラベルエラー", "ラベル*nowhereは存在しません", "0.txt line:4"},
      {"string label without star", std::string(kHead) + "goto \"abc\"\n", "実行時エラー",
       "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。", "0.txt line:4"},
      {"no label", std::string(kHead) + "goto 12\n", "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。", "0.txt line:4"},
      {"labelexist without %", std::string(kHead) + "labelexist $0, *start\n", "エラー", "labelexistの第一引数は数字変数です。", "0.txt line:4"},
      {"no define", "*start\nend\n", "ラベルエラー", "ラベル*defineは存在しません", "0.txt line:1"},
      {"no start", "*define\ngame\n", "ラベルエラー", "ラベル*startは存在しません", "0.txt line:2"},
      {"defsub overflow", "*define\ndefsub rec\ngame\n*start\nrec\n*rec\nrec\n", "スタックエラー",
       "defsub文のせいでスタックが溢れました。", "0.txt line:7"},
      {"NUL inside the script", std::string(kHead) + "mov %0,1" + std::string(1, '\0') + "rest\n", "スクリプトエラー",
       "ファイルの終端に達しました。", "0.txt line:4"},
  };
  // A fresh game directory per case keeps the scripts and their saved state apart.
  for (const Case& c : cases) {
    TempGame game;
    game.write("0.txt", c.script);
    RunResult r = runGame(game);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.state["exit"]["reason"], "error") << c.name;
    EXPECT_EQ(r.state["exit"]["title"], c.title) << c.name;
    EXPECT_EQ(r.state["exit"]["message"], c.message) << c.name;
    EXPECT_NE(r.err.find(c.message + "\n\n" + c.where + "\n"), std::string::npos) << c.name << "\n" << r.err;
  }
}

TEST(Startup, ExcerptShowsTwoLinesBeforeTheFailingOne) {
  TempGame game;
  game.write("0.txt", std::string(kHead) + "mov %0,1\nmov %1,2\nxyz\n");
  RunResult r = runGame(game);
  EXPECT_NE(r.err.find("[構文エラー] 不正な命令\"xyz\"です。\n\n0.txt line:6\n\n|mov %0,1\n|mov %1,2\n>xyz\n"),
            std::string::npos)
      << r.err;
  // In the first line there is nothing before it: no '|' lines.
  game.write("0.txt", "*" + std::string(300, 'a') + "\n");
  // The second script fails on its first line, a 301-character label line.
  r = runGame(game);
  EXPECT_NE(r.err.find("0.txt line:1\n*aaa"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('|'), std::string::npos) << r.err;
}

TEST(Startup, ReportNamesThePaddedFileAndTheRightLineAcrossGaps) {
  TempGame game;
  game.write("00.txt", std::string(kHead) + "goto *two\n");
  game.write("02.txt", "*two\nmov %0,1\nbad\n");
  RunResult r = runGame(game);
  EXPECT_NE(r.err.find("02.txt line:3\n"), std::string::npos) << r.err;
}

// The first-line comment `;mode400,value300` sets a 400 × 300 screen and a global border of 300.
TEST(Startup, HeaderSetsScreenAndGlobalBorder) {
  TempGame game;
  game.write("0.txt", ";mode400,value300\n*define\ngame\n*start\nend\n");
  RunResult r = runGame(game);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.state["screen"]["width"], 400);
  EXPECT_EQ(r.state["screen"]["height"], 300);
  EXPECT_EQ(r.state["globalBorder"], 300);
}

TEST(Startup, UnderscoreSelectsTheBuiltinOverAUserSubroutine) {
  TempGame game;
  // `END` calls the user subroutine (names are lower-cased); `_end` the built-in.
  game.write("0.txt", "*define\ndefsub end\ngame\n*start\nEND\nend\n_end\n*end\nadd %0,1\nreturn\n");
  RunResult r = runGame(game);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.state["exit"]["reason"], "end");
  // Trace: `END` runs the subroutine (+1), `end` also runs it (+1), and `_end` stops the game, so
  // %0 is 2.
  EXPECT_EQ(r.state["numVars"]["0"], 2);
}

TEST(Startup, DeferesetRunsTheCycleAgainAndKeepsGlobals) {
  TempGame game;
  game.write("0.txt", "*define\nadd %1,1\ngame\n*start\nadd %200,1\nadd %0,1\nif %200 < 3 definereset\nend\n");
  RunResult r = runGame(game);
  EXPECT_EQ(r.status, 0);
  // %200 reads 1, 2 and 3 over three cycles. On the third the condition fails and `end` runs, so
  // %200 survived each reset while %0 did not.
  EXPECT_EQ(r.state["numVars"]["200"], 3);
  EXPECT_EQ(r.state["numVars"]["0"], 1);     // locals start over with each cycle
  EXPECT_FALSE(r.state["numVars"].contains("1"));  // cleared again by the reset to start
}

TEST(Startup, GlobalVariablesPersistWithGlobalon) {
  TempGame game;
  game.write("0.txt", "*define\nglobalon\ngame\n*start\nadd %250,5\nmov $300,\"kept\"\nend\n");
  // The first run leaves %250 at 5 and stores the string. The second run starts from the saved
  // values and adds 5 again, giving 10.
  runGame(game);
  RunResult r = runGame(game);
  EXPECT_EQ(r.state["numVars"]["250"], 10);
  EXPECT_EQ(r.state["strVars"]["300"], "kept");
}

TEST(Startup, QuitQuestionAnsweredNoThenYes) {
  TempGame game;
  game.write("0.txt", std::string(kHead) + "*loop\nwait 100\ngoto *loop\n");
  game.write("input.txt", "wait 1000\nclose\nanswer no\nwait 1000\nclose\nanswer yes\n", true);
  // Each scripted `close` brings up the quit question. "no" keeps the loop going and "yes" quits.
  RunResult r = runGame(game, {"--input", game.path("input.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.state["exit"]["reason"], "quit");
  // The two 1000 ms waits before the two `close` lines give at least 2000 ms of clock.
  EXPECT_GE(r.state["clockMs"].get<int>(), 2000);
  size_t first = r.err.find("終了しますか？");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(r.err.find("終了しますか？", first + 1), std::string::npos);
}

// The endless `goto` loop is cut by `--max-steps`, and the step count stops exactly at the limit.
TEST(Startup, RunLimitsEndWithStatusThree) {
  TempGame game;
  game.write("0.txt", std::string(kHead) + "*loop\ngoto *loop\n");
  RunResult r = runGame(game, {"--max-steps", "1000"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.state["exit"]["reason"], "limit");
  EXPECT_EQ(r.state["steps"], 1000);
}

TEST(Startup, SecondInstanceIsRefused) {
  TempGame game;
  game.write("0.txt", std::string(kHead) + "*loop\nwait 10\ngoto *loop\n");
  // The shell starts the first copy in the background and prints its pid. The huge `--max-ms`
  // keeps that copy running for the whole test.
  std::string cmd = std::string("'") + LUMORA_BINARY + "' '" + game.dir() + "' --headless --max-ms 100000000 >/dev/null 2>&1 & echo $!";
  FILE* p = popen(cmd.c_str(), "r");
  int pid = 0;
  ASSERT_EQ(fscanf(p, "%d", &pid), 1);
  pclose(p);
  // Give the first copy time to take the lock.
  for (int i = 0; i < 250 && !std::filesystem::exists(game.path("lumora.lock")); ++i) usleep(20000);
  usleep(100000);
  RunResult r = runGame(game);
  // The background copy is killed right after the second run so it does not outlive the test.
  kill(pid, SIGKILL);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("同時に二つ実行しないでください"), std::string::npos) << r.err;
}

TEST(Startup, DisplayLinesExpandVariablesAndSeparatorsSplitStatements) {
  TempGame game;
  game.write("0.txt", std::string(kHead) +
                          "mov %0,-12:mov %1,7~mov $0,\"名前\"\n"
                          "「%0」\n"
                          "あ%1 い\n"
                          "!w%1は残る\n"
                          "$0です\n"
                          "end\n");
  // `:` and `~` both split the first line into three statements. %0 is printed as full-width
  // "－１２". The space after `%1` ends the variable and is dropped, and `$0` expands to 名前.
  RunResult r = runGame(game, {"--transcript", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  // %1 after !w is the wait tag's own: not expanded, and not part of the story.
  EXPECT_EQ(r.out, "「－１２」\nあ７い\nは残る\n名前です\n");
}

TEST(Startup, BadInputIsReportedNeverCrashes) {
  // Only the exit status is checked: a script that fails must still end with status 1, not crash.
  struct Case { const char* name; std::string script; int status; } cases[] = {
      {"binary garbage", std::string("\x01\xff\xfe\x80\x9f\x00\x10*\x81", 9) + "\n", 1},
      {"lone lead byte at the end", std::string(kHead) + "\x82", 1},
      {"overlong display line", std::string(kHead) + std::string(400, '\x82') + "\xa0\nend\n", 0},
  };
  for (const Case& c : cases) {
    TempGame game;
    game.write("0.txt", c.script, true);
    RunResult r = runGame(game, {"--transcript", "-"});
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
  }
  // 500 "あ" characters on one display line go past both the byte limit and the page.
  TempGame game;
  std::string line;
  for (int i = 0; i < 500; ++i) line += "あ";
  game.write("0.txt", std::string(kHead) + line + "\nend\n");
  RunResult r = runGame(game, {"--transcript", "-"});
  EXPECT_NE(r.err.find("longer than 755 bytes"), std::string::npos);
  // Of the 377 whole characters that fit in 755 bytes the page holds its
  // 23 x 16 cells; the next one is reported.
  EXPECT_EQ(r.out.size(), 23 * 16 * 3 + 1);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.state["exit"]["message"], "文字が枠をはみ出してしまいました。");
}
