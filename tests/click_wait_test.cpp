// Tests of click waits, automatic mode, autoclick, timed waits, traps and the
// click commands: small games run through the lumora binary with scripted input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "tests/test_support.h"
#include "text/click_wait.h"
#include "text/text_output.h"
#include "text/text_window.h"

using testkit::runGame;
using testkit::RunResult;
using testkit::cp932;
using testkit::TempGame;

namespace {

// Runs a game whose *start holds `body`, with scripted `input` events.
RunResult play(const std::string& define, const std::string& body, const std::string& input,
               std::vector<std::string> extra = {}) {
  TempGame game;
  // The script opens with `;mode640`, puts `define` in *define before `game`, and closes *start
  // with `end`, so a body that falls through ends the run with status 0.
  game.write("0.txt", ";mode640\n*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
  game.write("input.txt", input);
  // `--max-ms 60000` bounds the run; a wait that never ends runs into this limit and gives status
  // 3, as the stuck case below checks.
  std::vector<std::string> args = {"--input", game.path("input.txt"), "--max-ms", "60000"};
  args.insert(args.end(), extra.begin(), extra.end());
  return runGame(game, args);
}

// Variables are keyed by their decimal number as a string, and a variable absent from the state
// reads as 0.
int64_t num(const RunResult& r, int n) { return r.state["numVars"].value(std::to_string(n), int64_t(0)); }

// -1 when the state has no clock, so every lower bound in the tests fails instead of passing by
// accident.
int64_t clockAtExit(const RunResult& r) { return r.state.value("clockMs", int64_t(-1)); }

// The game starts after the start-up pause; scripted events begin with a
// wait that ends inside the game.
constexpr const char* kInGame = "wait 600\n";

TEST(ClickWait, WaitMarksEndWithTheClickFromInput) {
  // The click lands at 1200 (600 + 600), so the `@` wait ends there; the 50 ms margin allows for
  // processing after the click.
  RunResult r = play("", "あいう@", std::string(kInGame) + "wait 600\nclick\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GE(clockAtExit(r), 1200);
  EXPECT_LT(clockAtExit(r), 1250);
  EXPECT_EQ(r.state["text"]["page"], "あいう");
  // The first click, at 600, ends the `@` wait; the second, at 900 (600 + 300), ends the page wait
  // of `\`.
  r = play("", "あ@\nい\\", std::string(kInGame) + "click\nwait 300\nclick\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GE(clockAtExit(r), 900);
  EXPECT_EQ(r.state["text"]["page"], "") << "the page wait cleared the page";
  // Without a click the wait lasts until the run limit.
  RunResult stuck = play("", "あ@", "");
  // Status 3 with the text still on the page shows the run reached the time limit while waiting.
  EXPECT_EQ(stuck.status, 3);
  EXPECT_EQ(stuck.state["text"]["page"], "あ");
}

TEST(ClickWait, AutomaticModeAndAutoclickTiming) {
  const struct {
    const char* name;
    const char* define;
    const char* input;
    int64_t min, max;
  } cases[] = {
      {"auto mode, fixed delay", "automode_time 400", "menu 40019\n", 400, 410},
      // 10 characters (21 bytes) at 50 ms each
      {"auto mode, per character", "automode_time -50", "menu 40019\n", 500, 510},
      {"autoclick ignores clicks", "autoclick 500", "click\n", 500, 510},
  };
  for (const auto& c : cases) {
    // `textspeed 0` removes character delays and `resettimer` comes just before the line, so %1
    // holds only the time the `@` wait lasted, e.g. 10 × 50 = 500 ms in the per-character case.
    RunResult r = play(c.define, "textspeed 0\nresettimer\nあいうえおかきくけこ@\ngettimer %1", std::string(kInGame) + c.input);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_GE(num(r, 1), c.min) << c.name;
    EXPECT_LE(num(r, 1), c.max) << c.name;
  }
}

TEST(ClickWait, TimedWaitTags) {
  const struct {
    const char* name;
    const char* line;
    const char* input;
    // Each event lands at 700 (600 + 100); a range near 700 means the wait ended there, while
    // 1500..1530 means it ran its full 1000 ms.
    int64_t min, max;  // virtual clock at the end
  } cases[] = {
      {"!w cannot be clicked away", "!w1000", "wait 100\nclick\n", 1500, 1530},
      {"!w ends on Enter pressed and released", "!w1000", "wait 100\nkey Return\n", 700, 720},
      {"!d ends on a click", "!d1000", "wait 100\nclick\n", 700, 720},
  };
  for (const auto& c : cases) {
    RunResult r = play("", c.line, std::string(kInGame) + c.input);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_GE(clockAtExit(r), c.min) << c.name;
    EXPECT_LE(clockAtExit(r), c.max) << c.name;
  }
}

TEST(ClickWait, ClickDuringTheLineShowsTheRestAtOnce) {
  // Ten characters at 100 ms would end at about 1500.
  RunResult r = play("", "textspeed 100\nあいうえおかきくけこ@", std::string(kInGame) + "wait 200\nclick\nwait 100\nclick\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The click at 800 (600 + 200) shows the remaining characters at once and the click at 900 ends
  // the `@` wait, well before the 1500 a full display would take.
  EXPECT_GE(clockAtExit(r), 900);
  EXPECT_LT(clockAtExit(r), 960);
  EXPECT_EQ(r.state["text"]["page"], "あいうえおかきくけこ");
}

TEST(ClickWait, EveryTrapKindAndState) {
  // %1 = 1 when the trap jumped, %2 counts statements run before it, %4 is
  // what `lr_trap_value` stored.
  const char* body = "%s\nfor %%3 = 1 to 5\nwait 100\ninc %%2\nnext\nend\n*hit\nmov %%1,1\nend";
  const struct {
    const char* name;
    const char* setup;
    const char* input;
    int64_t jumped;
    // Expected %4: -1 for a right click and 1 for a left click when `lr_trap_value` is set,
    // otherwise 0, the default of an unset variable.
    int64_t clickValue;
  } cases[] = {
      {"trap, left click", "trap *hit", "click\n", 1, 0},
      {"trap, right click", "trap *hit", "rclick\n", 0, 0},
      {"lr_trap, right click", "lr_trap *hit", "rclick\n", 1, 0},
      {"r_trap, right click", "r_trap *hit", "rclick\n", 1, 0},
      {"r_trap, left click", "r_trap *hit", "click\n", 1, 0},
      {"trap off", "trap *hit\ntrap off", "click\n", 0, 0},
      {"trap stop holds the click", "trap *hit\ntrap stop", "click\n", 0, 0},
      {"timertrap", "timertrap *hit,250", "", 1, 0},
      {"timertrap stop", "timertrap *hit,250\ntimertrap stop", "", 0, 0},
      {"timertrap off", "timertrap *hit,250\ntimertrap off", "", 0, 0},
      {"timertrap off leaves click traps untested", "trap *hit\ntimertrap *hit,5000\ntimertrap off", "click\n", 0, 0},
      {"lr_trap_value, right click during a wait", "lr_trap_value %4\nlr_trap *hit", "rclick\n", 1, -1},
      {"lr_trap_value, left click during a wait", "lr_trap_value %4\nlr_trap *hit", "click\n", 1, 1},
      {"a click during a wait fires the trap armed after it", "wait 1000\ntrap *hit", "click\n", 1, 0},
      {"a click that ends !d fires the trap after the line", "trap *hit\nあ!d1000い", "wait 100\nclick\n", 1, 0},
  };
  for (const auto& c : cases) {
    char script[512];
    // The percent signs in the body are doubled for snprintf, which turns them back into single
    // `%` and puts the setup lines in place of `%s`; output beyond 511 bytes would be cut off.
    std::snprintf(script, sizeof script, body, c.setup);
    RunResult r = play("", script, std::string(kInGame) + c.input);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(num(r, 1), c.jumped) << c.name;
    EXPECT_EQ(num(r, 4), c.clickValue) << c.name;
    if (c.jumped) {
      // The loop runs five 100 ms waits, each followed by `inc %2`, so a jump during any of them
      // leaves %2 below 5.
      EXPECT_LT(num(r, 2), 5) << c.name;
    }
  }
  // A click held by `trap stop` jumps at `resume`.
  RunResult r = play("", "trap *hit\ntrap stop\nwait 200\nmov %2,1\ntrap resume\nmov %3,1\nend\n*hit\nmov %1,1",
                     std::string(kInGame) + "click\n");
  // The click during `wait 200` is held; the jump happens at `trap resume`, so %2 was already set
  // and `mov %3,1` never runs.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(num(r, 1), 1);
  EXPECT_EQ(num(r, 2), 1);
  EXPECT_EQ(num(r, 3), 0);
  // Timer trap held by stop jumps at resume too.
  r = play("", "timertrap *hit,100\ntimertrap stop\nwait 200\nmov %2,1\ntimertrap resume\nmov %3,1\nend\n*hit\nmov %1,1", "");
  EXPECT_EQ(num(r, 1), 1);
  EXPECT_EQ(num(r, 3), 0);
}

TEST(ClickWait, PageWaitCursorFollowsAPendingWritingDirection) {
  // `tateyoko 1` in mid-page turns the page at its `\`, before the wait, so
  // the page cursor stands beside the next cell in the new direction.
  TempGame game;
  testkit::writePicture(game.path("cur.bmp"), 16, 8, [](int32_t, int32_t) { return 0xFF0000u; });
  game.write("0.txt", ";mode640\n*define\nsetcursor 1,\":c/2,100,0;cur.bmp\",0,0\ngame\n*start\n"
                      "あい\ntateyoko 1\nう\\\nend\n");
  RunResult r = runGame(game, {"--max-ms", "3000", "--screenshot", game.path("shot.bmp")});
  // Status 3 means the run hit `--max-ms` still in the page wait, so the screenshot shows the page
  // cursor.
  ASSERT_EQ(r.status, 3) << "still in the page wait: " << r.err;
  Surface shot;
  ASSERT_TRUE(loadBmpFile(shot, game.path("shot.bmp")));
  auto red = [&](int32_t x, int32_t y) {
    // Pixels are 3 bytes each in blue, green, red order, so p[2] is the red channel.
    const uint8_t* p = shot.bitmap.rowFromTop(y) + x * 3;
    return p[2] == 255 && p[1] == 0 && p[0] == 0;
  };
  // Cell 1 of line 1: vertical x = 21 + (23 - 1 - 1) * 26, y = 16 + 28;
  // the horizontal cell would be at x = 21 + 26.
  EXPECT_TRUE(red(567 + 4, 44 + 4));
  EXPECT_FALSE(red(47 + 4, 44 + 4));
}

TEST(ClickWait, ClickCommands) {
  // The right click answers the first `lrclick` with 0 and the left click the second with 1;
  // `clickpos` takes the click at (30, 40), and after `clickclear` the second `clickpos` passes
  // over the right click and takes (7, 8).
  RunResult r = play("", "lrclick\ngetret %1\nlrclick\ngetret %2\nclickpos %3,%4\nclickclear\nclickpos %5,%6",
                     std::string(kInGame) + "rclick\nclick\nclick 30 40\nrclick\nwait 50\nclick 7 8\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(num(r, 1), 0);
  EXPECT_EQ(num(r, 2), 1);
  EXPECT_EQ(num(r, 3), 30);
  EXPECT_EQ(num(r, 4), 40);
  EXPECT_EQ(num(r, 5), 7) << "a right click does not end `click`";
  EXPECT_EQ(num(r, 6), 8);
  // A click made during a `wait` answers the `lrclick` after it at once.
  r = play("", "wait 1000\nresettimer\nlrclick\ngetret %1\ngettimer %2", std::string(kInGame) + "click\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(num(r, 1), 1);
  EXPECT_EQ(num(r, 2), 0);
}

TEST(ClickWait, BadArgumentsAreReported) {
  const struct {
    const char* line;
    const char* title;
    const char* message;
  } cases[] = {
      {"setcursor 2,\"c.bmp\",0,0", "エラー", "カーソルは０（通常）と１（クリック消去用）です。"},
      {"abssetcursor -1,\"c.bmp\",0,0", "エラー", "カーソルは０（通常）と１（クリック消去用）です。"},
      {"trap on", "エラー", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
      {"lr_trap2 123", "エラー", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
      {"timertrap start", "エラー", "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
      {"lr_trap_value $1", "エラー", "getclick命令の引数は数字変数です"},
      {"clickpos 1,%2", "構文エラー", "clickposの第一引数は数字変数です。"},
      {"clickpos %1,$2", "構文エラー", "clickposの第ニ引数は数字変数です。"},
      {"getmousepos $1,%2", "構文エラー", "getmouseposの第一引数は数字変数です。"},
      {"getmousepos %1,2", "構文エラー", "getmouseposの第ニ引数は数字変数です。"},
  };
  for (const auto& c : cases) {
    // No input is given; each bad line stops the run with status 1 and the error title and message
    // in the exit state.
    RunResult r = play("", c.line, "");
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.state["exit"]["title"], c.title) << c.line;
    EXPECT_EQ(r.state["exit"]["message"], c.message) << c.line;
  }
}

TEST(ClickWait, SkipModeAnswersWaitsWithoutDelay) {
  TempGame game;
  testkit::InProcessGame run(game);
  Engine& e = run.e();
  // Prepares a script, 640 × 480 screen buffers, the text cycle and a visible window, then calls
  // showTextLine directly instead of running a game.
  e.script.text = "\n";
  createScreenBuffers(e.screen, 640, 480);
  startTextCycle(e);
  e.scene.window.windowVisible = 1;
  e.input.skipMode = 1;
  uint32_t before = plat::nowMs();
  showTextLine(e, cp932("あいうえお@かきくけこ\\"), 0);
  EXPECT_EQ(plat::nowMs(), before) << "no character delay and no wait while skipping";
  EXPECT_EQ(e.text.window.line, 0);
  EXPECT_TRUE(e.text.pageLines.empty());
}

TEST(ClickWait, SkipModeStopsAtUnreadText) {
  // The first pass reads the loop; skip (key n) started on read text ends
  // at the first line never shown before (read marks exist from kidokuskip on).
  RunResult r = play("kidokuskip", "mov %1,0\n*again\nあいうえお@\ninc %1\nif %1 < 3 goto *again\nresettimer\n未読の行@\ngettimer %2",
                     std::string(kInGame) + "click\nwait 100\nkey n\nwait 3000\nclick\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.state["text"]["skipMode"], 0);
  EXPECT_GE(num(r, 2), 1000) << "the unread line waited for the click";
}

}  // namespace

TEST(ClickWaitSprites, SpwaitLastsUntilTheAnimationHasShownItsLastCell) {
  // Three cells at 100 ms each: stopping shows cells at 0, 100 and 200 and holds one more interval
  // (300); ping-pong goes 0, 1, 2, 1, 0, giving 500; mode 3 returns at once.
  struct Case { const char* name; int loopMode; int minMs, maxMs; } cases[] = {
      {"stop at the last cell, then one more interval", 1, 300, 330},
      {"wrap: the last cell is held for its interval", 0, 300, 330},
      {"ping-pong: back at the first cell, held", 2, 500, 530},
      {"no automatic advance: at once", 3, 0, 0},
  };
  for (const Case& c : cases) {
    testkit::TempGame game;
    std::vector<uint8_t> pixels(size_t(32) * 4 * 8, 0x80);  // 30 x 8, stride 92 (rounded up)
    ASSERT_TRUE(plat::writeImageFile(game.path("cells.bmp"), {pixels.data(), 30, 8, 92}));
    game.write("0.txt", "*define\ngame\n*start\nresettimer\nlsp 1, \":c/3,100," + std::to_string(c.loopMode) +
                            ";cells.bmp\", 0, 0\nspwait 1\ngettimer %0\nmovemousecursor 10, 20\ngetmousepos %1, %2\nend\n");
    testkit::RunResult r = testkit::runGame(game);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    int waited = r.state["numVars"].value("0", 0);
    EXPECT_GE(waited, c.minMs) << c.name;
    EXPECT_LE(waited, c.maxMs) << c.name;
    // The mouse position read back after `spwait` shows that later commands still run normally.
    EXPECT_EQ(r.state["numVars"]["1"], 10);
    EXPECT_EQ(r.state["numVars"]["2"], 20);
  }
}
