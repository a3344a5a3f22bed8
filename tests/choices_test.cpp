// Choices and the right-click menu, driven as a player drives them (small
// games with --input): where choices are laid out and hit, the keys, the
// right click and Escape, what each selection command does with the answer,
// script-drawn csel menus, the system menu's actions (save, load, end
// answered no, reset, window hiding), golden frames of the three screens,
// and the reports for bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "app/startup.h"
#include "engine/engine.h"
#include "graphics/screen.h"
#include "platform/platform.h"
#include "tests/test_support.h"

using testkit::cp932;
using testkit::runGame;
using testkit::RunResult;
using testkit::TempGame;

namespace {

const std::string kHead = ";mode640\n*define\ngame\n*start\n";

// Runs the binary with `input` as its --input file.
RunResult runWithInput(const TempGame& game, const std::string& input, std::vector<std::string> args = {}) {
  game.write("input.txt", input);
  args.insert(args.end(), {"--input", game.path("input.txt"), "--max-ms", "20000", "--save-dir", game.dir()});
  return runGame(game, args);
}

uint32_t pixelOf(const testkit::Frame& f, int32_t x, int32_t y) {
  const uint8_t* p = f.pixels.data() + size_t(f.height - 1 - y) * size_t(f.stride) + size_t(x) * 3;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Whether any pixel of the rectangle differs from `colour`.
bool anyInk(const testkit::Frame& f, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x)
      if (pixelOf(f, x, y) != colour) return true;
  return false;
}

// ---- the window form

// Five characters leave the text at column 5 of line 0: the choices start
// there, one row each, and the long second one wraps onto a second row.
// Cells are 26 x 28 from (21, 16); the hit area starts at column 5 (x 151).
const std::string kLaidOut = kHead +
                             "あいうえお/\n"
                             "selnum %1,\"一\",\"二二二二二二二二二二二二二二二二二二二二\",\"三\"\n"
                             "end\n";

TEST(Choices, LaidOutWhereTheTextStoppedAndHitByRows) {
  const struct {
    const char* name;
    const char* clicks;
    int64_t chosen;
  } cases[] = {
      {"first row", "click 160 30\n", 0},
      {"second row of the wrapped choice", "click 160 90\n", 1},
      {"the row after the wrap", "click 160 110\n", 2},
      {"left of the start column, then the first", "click 140 30\nwait 50\nclick 160 30\n", 0},
      {"below the last choice, then the last", "click 160 130\nwait 50\nclick 300 120\n", 2},
  };
  TempGame game(kLaidOut);
  for (const auto& c : cases) {
    RunResult run = runWithInput(game, std::string("wait 1500\n") + c.clicks);
    EXPECT_EQ(run.status, 0) << c.name << run.err;
    EXPECT_EQ(run.num(1), c.chosen) << c.name;
    EXPECT_EQ(run.state["choices"]["form"], "window") << c.name;
  }
}

TEST(Choices, ArrowKeysMoveThePointerRoundTheList) {
  const struct {
    const char* keys;
    int64_t chosen;
  } cases[] = {
      {"key Up\n", 2},                 // from nothing Up goes to the last
      {"key Down\n", 0},               // and Down to the first
      {"key Down\nkey Down\n", 1},
      {"key Up\nkey Down\n", 0},       // after the last comes the first
      {"key Down\nkey Up\n", 2},       // before the first, the last
      {"move 30 50\nkey Down\n", 1},   // from the choice under the pointer
      // A held arrow moves at most every 125 ms.
      {"keydown Down\nwait 60\nkeyup Down\n", 0},
      {"keydown Down\nwait 190\nkeyup Down\n", 1},
      {"keydown Down\nwait 310\nkeyup Down\n", 2},
      {"keydown Down\nwait 440\nkeyup Down\n", 0},
  };
  TempGame game(kHead + "あ\nselnum %1,\"い\",\"ろ\",\"は\"\nend\n");
  for (const auto& c : cases) {
    RunResult run = runWithInput(game, std::string("wait 1500\n") + c.keys + "key Return\n");
    EXPECT_EQ(run.status, 0) << c.keys << run.err;
    EXPECT_EQ(run.num(1), c.chosen) << c.keys;
  }
}

// Skipping (the menu's skip command) passes every page and stops at the
// choice, which then takes a click.
TEST(Choices, SkipStopsAtTheChoice) {
  TempGame game(kHead + "あ\\\nい\\\nう\\\nselnum %1,\"か\",\"き\"\nmov %2,5\nend\n");
  RunResult run = runWithInput(game, "wait 500\nmenu 40006\nwait 200\nclick 30 50\n",
                               {"--transcript", game.path("story.txt")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.num(1), 1);
  EXPECT_EQ(run.num(2), 5);
  EXPECT_EQ(run.state["text"]["skipMode"], 0);
  EXPECT_NE(game.read("story.txt").find("う\n"), std::string::npos);
}

TEST(Choices, RightClickRunsTheRightClickActionAndChoosingGoesOn) {
  // After a reset the right click hides the window until the next click;
  // `roff` turns it off. Either way the list is still there afterwards.
  for (const char* setup : {"", "roff\n"}) {
    TempGame game(kHead + setup + "あ\nselnum %1,\"い\",\"ろ\"\nend\n");
    RunResult run = runWithInput(game, "wait 1500\nrclick\nwait 100\nclick 30 80\nwait 100\nclick 30 50\n");
    EXPECT_EQ(run.status, 0) << setup << run.err;
    // With the window hidden the first click only brings it back.
    EXPECT_EQ(run.num(1), *setup ? 1 : 0) << setup;
  }
}

TEST(Choices, SelectionCommandsUseTheAnswer) {
  const std::string routines = "*a\nmov %1,1\nreturn\n*b\nmov %1,2\nreturn\n";
  const struct {
    const char* name;
    std::string script;
    int64_t v1, v2;
  } cases[] = {
      {"select jumps", "select \"a\",*ja,\n  \"b\",*jb\n*ja\nmov %1,1:end\n*jb\nmov %1,2:end\n", 2, 0},
      {"selgosub calls and returns", "selgosub \"a\",*a,\"b\",*b\nmov %2,5\nend\n" + routines, 2, 5},
      {"selnum stores the index", "selnum %1,\"a\",\"b\",\"c\"\nmov %2,5\nend\n", 1, 5},
  };
  for (const auto& c : cases) {
    TempGame game(kHead + c.script);
    RunResult run = runGame(game, {"--choices", "2", "--transcript", game.path("story.txt")});
    EXPECT_EQ(run.status, 0) << c.name << run.err;
    EXPECT_EQ(run.num(1), c.v1) << c.name;
    EXPECT_EQ(run.num(2), c.v2) << c.name;
    EXPECT_EQ(run.callDepth, 0) << c.name;
    EXPECT_EQ(run.state["choices"]["taken"], 1) << c.name;
    EXPECT_NE(game.read("story.txt").find(cp932("  a\n> b\n")), std::string::npos) << c.name;
  }
}

TEST(Choices, CselHandsTheChoicesToAScriptDrawnMenu) {
  TempGame game(kHead +
                "csel \"甲\",*x,\"乙乙\",*y\n"
                "*customsel\n"
                "getcselnum %1\ngetcselstr $1,1\n"
                "btndef clear\n"
                "cselbtn 0,10,100,100\ncselbtn 1,11,100,150\n"
                "btnwait %2\n"
                "cselgoto %2-10\n"
                "*x\nmov %3,1:end\n*y\nmov %3,2:end\n");
  RunResult run = runWithInput(game, "wait 1500\nclick 110 160\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.num(1), 2);
  EXPECT_EQ(run.str(1), "乙乙");
  EXPECT_EQ(run.num(2), 11);
  EXPECT_EQ(run.num(3), 2);
}

// Whether any pixel of the rectangle is exactly `colour`.
bool anyPixelOf(const testkit::Frame& f, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x)
      if (pixelOf(f, x, y) == colour) return true;
  return false;
}

// A cselbtn button stays drawn while the wait hides the window, in the
// normal colour, and lights in the active colour under the pointer.
TEST(Choices, CselbtnTextIsAStringButton) {
  TempGame game(kHead +
                "selectcolor #ff0000,#00ff00\n"
                "csel \"甲\",*x,\"乙乙\",*y\n"
                "*customsel\n"
                "btndef clear\n"
                "cselbtn 0,10,100,100\ncselbtn 1,11,100,150\n"
                "btnwait %2\nend\n*x\n*y\nend\n");
  testkit::Frame idle = testkit::frameWithInput(game, "wait 1000\nmove 400 400\n", 1500);
  EXPECT_TRUE(anyPixelOf(idle, 100, 150, 126, 178, 0x00ff00));
  EXPECT_FALSE(anyPixelOf(idle, 100, 150, 126, 178, 0xff0000));
  testkit::Frame lit = testkit::frameWithInput(game, "wait 1000\nmove 110 160\n", 1500);
  EXPECT_TRUE(anyPixelOf(lit, 100, 150, 126, 178, 0xff0000));
  EXPECT_TRUE(anyPixelOf(lit, 100, 100, 126, 128, 0x00ff00)) << "the other one stays in the normal colour";
}

// ---- the system menu

// Three items of 6 bytes: x from 281 to 359, rows from y 212, 28 high. The
// answers of the question: はい at (216, 268), いいえ at (372, 268).
const std::string kMenuGame = ";mode640\n*define\nrmenu \"セーブ\",save,\"ロード\",load,\"終了\",end\ngame\n"
                              "*start\nadd %200,1\nbg #336699,1\nあいうえお@\nmov %1,7\nend\n";

TEST(SystemMenu, EscapeClosesItAndEndAnsweredNoReturnsToIt) {
  TempGame game(kMenuGame);
  RunResult escaped = runWithInput(game, "wait 1500\nrclick\nwait 100\nkey Escape\nwait 100\nclick\n");
  EXPECT_EQ(escaped.status, 0) << escaped.err;
  EXPECT_EQ(escaped.num(1), 7);
  EXPECT_EQ(escaped.state["choices"]["form"], "menu");
  EXPECT_EQ(escaped.state["choices"]["taken"], -1);
  // 終了, いいえ: the menu again, where ロード is taken, then Escape twice.
  RunResult no = runWithInput(
      game, "wait 1500\nrclick\nwait 100\nclick 290 275\nwait 100\nclick 380 272\nwait 100\nclick 290 245\n"
            "wait 100\nkey Escape\nwait 100\nclick\n");
  EXPECT_EQ(no.status, 0) << no.err;
  EXPECT_EQ(no.num(1), 7);
  EXPECT_EQ(no.state["choices"]["selections"], 2);
  EXPECT_EQ(no.state["choices"]["taken"], 1);
  // 終了, はい: the program ends there.
  RunResult yes = runWithInput(game, "wait 1500\nrclick\nwait 100\nclick 290 275\nwait 100\nclick 220 272\n");
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(yes.state["exit"]["reason"], "quit");
  EXPECT_EQ(yes.num(1), 0);
}

TEST(SystemMenu, SavesToASlotAndLoadsItBack) {
  // Nine slots listed from y 156, 28 apart; slot 3 is at y 212..240.
  TempGame game(kMenuGame);
  const std::string save = "wait 1500\nrclick\nwait 100\nclick 290 220\nwait 100\nclick 120 217\nwait 100\nclick 220 272\n";
  RunResult saved = runWithInput(game, save + "wait 100\nclick\n");
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_TRUE(std::filesystem::exists(game.path("save3.dat")));
  EXPECT_FALSE(std::filesystem::exists(game.path("save1.dat")));
  // Loading: an empty slot cannot be chosen (the click on slot 1 is
  // refused), slot 3 can; the loaded game goes on from its save point.
  RunResult loaded = runWithInput(
      game, "wait 1500\nrclick\nwait 100\nclick 290 245\nwait 100\nclick 120 165\nwait 50\nclick 120 217\n"
            "wait 100\nclick 220 272\nwait 300\nclick\nwait 300\nclick\n");
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.num(1), 7);
}

TEST(SystemMenu, ResetRestartsAtStart) {
  TempGame game(";mode640\n*define\nrmenu \"リセット\",reset\ngame\n*start\nadd %200,1\nあ@\nend\n");
  // One item of 8 bytes: x 268..372, y 240..268.
  RunResult run = runWithInput(game, "wait 1500\nrclick\nwait 100\nclick 280 250\nwait 100\nclick 220 272\n"
                                     "wait 1500\nclick\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.num(200), 2);
}

TEST(SystemMenu, RmodeOffIgnoresTheRightClickButNotSystemcall) {
  TempGame game(";mode640\n*define\nrmenu \"終了\",end\ngame\n*start\nrmode 0\nあ@\nsystemcall reset\nmov %1,1\nend\n");
  // The right click does nothing; the click goes on to systemcall's question,
  // which is drawn in the window and answered いいえ.
  RunResult run = runWithInput(game, "wait 1500\nrclick\nwait 100\nclick\nwait 100\nclick 380 272\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.num(1), 1);
  EXPECT_EQ(run.state["choices"]["selections"], 0);
}

TEST(SystemMenu, RgosubRunsAndTheWaitIsShownAgain) {
  TempGame game(kHead + "rgosub *side\nあ@い\\\nmov %1,1\nend\n*side\nadd %2,1\nreturn\n");
  // The routine runs on the right click; its return shows the click wait
  // again, which the next click answers; the rest of the line follows.
  RunResult waiting = runWithInput(game, "wait 1500\nrclick\nwait 100\n");
  EXPECT_EQ(waiting.status, 3) << waiting.err;
  EXPECT_EQ(waiting.num(2), 1);
  EXPECT_EQ(waiting.num(1), 0) << "the wait is shown again after the routine";
  RunResult run = runWithInput(game, "wait 1500\nrclick\nwait 100\nclick\nwait 500\nclick\n",
                               {"--transcript", game.path("story.txt")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.num(2), 1);
  EXPECT_EQ(run.num(1), 1);
  EXPECT_EQ(run.callDepth, 0);
  EXPECT_EQ(game.read("story.txt"), "あい\n\n");
}

TEST(SystemMenu, WindowHidingLastsUntilTheNextClick) {
  TempGame game(kHead + "bg #336699,1\nあいうえお@\nかきくけこ@\nend\n");
  testkit::Frame hidden = testkit::frameWithInput(game, "wait 1500\nrclick\nwait 200\n", 1900);
  EXPECT_FALSE(anyInk(hidden, 0, 0, 640, 480, 0x336699)) << "nothing but the background";
  testkit::Frame shown = testkit::frameWithInput(game, "wait 1500\nrclick\nwait 200\nclick\nwait 200\n", 2100);
  EXPECT_TRUE(anyInk(shown, 21, 16, 151, 44, pixelOf(shown, 5, 470))) << "the first line is back";
  // The click that brought the window back did not answer the wait.
  RunResult run = runWithInput(game, "wait 1500\nrclick\nwait 200\nclick\nwait 200\n");
  EXPECT_EQ(run.status, 3);
}

// ---- golden frames

TEST(ChoiceGolden, WindowMenuAndSlots) {
  setenv("TZ", "UTC", 1);
  tzset();
  testkit::GoldenTable golden("choices");
  {
    TempGame game(kLaidOut);
    golden.check("window-second-lit", testkit::frameWithInput(game, "wait 1500\nmove 160 90\n", 1800));
  }
  TempGame game(kMenuGame);
  golden.check("menu-first-lit", testkit::frameWithInput(game, "wait 1500\nrclick\nwait 100\nmove 290 220\n", 1900));
  // A real save into slot 3, dated 2024-03-05 14:07 so the frame is stable.
  testkit::frameWithInput(game, "wait 1500\nrclick\nwait 100\nclick 290 220\nwait 100\nclick 120 217\nwait 100\nclick 220 272\n",
                 2200);
  ASSERT_TRUE(std::filesystem::exists(game.path("save3.dat")));
  using namespace std::chrono;
  const sys_time<seconds> when = sys_days{year{2024} / 3 / 5} + hours{14} + minutes{7};
  std::filesystem::last_write_time(game.path("save3.dat"), file_clock::from_sys(when));
  golden.check("load-slots", testkit::frameWithInput(game, "wait 1500\nrclick\nwait 100\nclick 290 245\nwait 100\n"
                                                  "move 120 217\n", 2000));
}

// ---- bad input

TEST(Choices, BadInputIsReported) {
  const testkit::ReportRow rows[] = {
      {"odd arguments", "select \"a\",*a,\"b\"\n*a\n", "構文エラー", "コンマが必要なところにコンマが有りません。"},
      {"no choices", "selnum %1\n", "構文エラー", "コンマが必要なところにコンマが有りません。"},
      {"missing label", "select \"a\",*nowhere\n", "ラベルエラー", "ラベル*nowhereは存在しません"},
      {"selnum without a variable", "selnum 3,\"a\"\n", "構文エラー", "selnumの第一引数は数値変数です。"},
      {"getcselnum", "getcselnum $1\n", "構文エラー", "getcselnumの第一引数は数字変数です。"},
      {"getcselstr", "getcselstr %1,0\n", "構文エラー", "getcselstrの第一引数は文字変数です。"},
      {"selectcolor", "selectcolor red,#000000\n", "エラー", "selectcolorのパラメータが違います。"},
      {"menuselectcolor", "menuselectcolor #ffffff,#000000,3\n", "エラー", "menuselectcolorのパラメータが違います。"},
      {"rmenu keyword", "rmenu \"a\",fly\n", "エラー", "rmenu命令へのパラメータが間違っています。"},
      {"systemcall keyword", "systemcall fly\n", "エラー", "systemcall命令へのパラメータが間違っています。"},
  };
  for (const auto& r : rows) {
    TempGame game(kHead + r.script + "end\n");
    RunResult run = runGame(game, {"--auto"});
    EXPECT_EQ(run.status, 1) << r.name;
    EXPECT_EQ(run.title, r.title) << r.name;
    EXPECT_EQ(run.message, r.message) << r.name;
  }
}

TEST(SystemMenu, AbsurdMenuSizesAndAnEmptyMenuDoNotCrash) {
  for (const char* setup : {"menusetwindow 100000,-5,99999,-99999,1,1,#ff0000\nrmenu \"終了\",end\n",
                            "menusetwindow 0,0,0,0,0,0\nrmenu \"終了\",end,\"セーブ\",save\n", "rmenu \"\",save\n"}) {
    TempGame game(std::string(";mode640\n*define\n") + setup + "game\n*start\nあ@\nmov %1,1\nend\n");
    RunResult run = runWithInput(game, "wait 1500\nrclick\nwait 100\nclick 320 240\nwait 100\nkey Escape\n"
                                       "wait 100\nkey Escape\nwait 100\nclick\nwait 100\nclick\n");
    EXPECT_EQ(run.status, 0) << setup << run.err;
    EXPECT_EQ(run.num(1), 1) << setup;
  }
}

}  // namespace
