// Tests of the backlog: page records and their bounds, the commands that
// read them, the viewer driven by the wheel, keys and clicks (with its
// golden frame), and the backlog kept through a save and a load.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/engine_host.h"
#include "engine/engine.h"
#include "tests/test_support.h"
#include "text/text_window.h"

using testkit::RunResult;
using testkit::runGame;
using testkit::TempGame;

namespace {

// Writes a game of `body` lines after *start and runs it with `args`.
RunResult play(TempGame& game, const std::string& define, const std::string& body, std::vector<std::string> args) {
  game.write("0.txt", ";mode640\n*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
  if (std::find(args.begin(), args.end(), "--max-ms") == args.end()) args.insert(args.end(), {"--max-ms", "20000"});
  return runGame(game, args);
}

TEST(Backlog, PagesAreRecordedBoundedAndRead) {
  TempGame game;
  RunResult r = play(game, "maxkaisoupage 3",
                     "pretextgosub *tag\n"
                     "[太郎]いち\\\nにい\\\n[花子]さん@\nよん\\\nご\\\nろく\\\n"
                     "checkpage %1,3\ncheckpage %2,4\n"
                     "getlog $1,1\ngetlog $2,3\ngetlogtext $3,3\ngettaglog $4,4\ngettaglog $5,1\ngetlog $6,9\n"
                     "なな@\ngettext $7\nはち\\\n"
                     "lookbackoff\nきゅう\\\ngetlog $8,0\ngetlog $9,1\n"
                     "end\n*tag\ngettag $50\nreturn",
                     {"--auto"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json& b = r.state["backlog"];
  EXPECT_EQ(b["pages"], 3) << "maxkaisoupage 3 keeps the last three";
  EXPECT_EQ(r.num(1), 1);
  EXPECT_EQ(r.num(2), 0) << "page 4 is gone";
  EXPECT_EQ(r.str(1), "ろく");
  EXPECT_EQ(r.str(2), "さん\nよん") << "a page keeps its line ends";
  EXPECT_EQ(r.str(3), "さんよん") << "getlogtext drops them";
  EXPECT_EQ(r.str(4), "花子") << "name tags, newest first; the tags of dropped pages go too";
  EXPECT_EQ(r.str(5), "");
  EXPECT_EQ(r.str(6), "") << "beyond the count";
  EXPECT_EQ(r.str(7), "なな") << "gettext: the page on screen without line ends";
  EXPECT_EQ(r.str(8), "") << "lookbackoff: nothing recorded";
  EXPECT_EQ(r.str(9), "なな\nはち");
  EXPECT_EQ(b["lastPage"], "なな\nはち");
}

TEST(Backlog, MaxkaisoupageOfZeroOrLessKeepsNoPages) {
  for (const char* n : {"0", "-4"}) {
    TempGame game;
    RunResult r = play(game, std::string("maxkaisoupage ") + n, "いち\\\nにい\\\ncheckpage %1,1\ngetlog $1,1\n", {"--auto"});
    ASSERT_EQ(r.status, 0) << n << r.err;
    EXPECT_EQ(r.state["backlog"]["pages"], 0) << n;
    EXPECT_EQ(r.num(1), 0) << n;
  }
}

TEST(Backlog, TextcommitClosesThePageAndFlushEmptiesAll) {
  TempGame game;
  RunResult r = play(game, "",
                     "いち@\ntextcommit\ntextcommit\nにい@\ngetlog $1,1\ngetlog $2,0\n"
                     "lookbackflush\ncheckpage %1,1\ngetlog $3,0\n",
                     {"--auto"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.str(1), "いち\n") << "a second textcommit adds no empty page";
  EXPECT_EQ(r.str(2), "にい\n");
  EXPECT_EQ(r.num(1), 0);
  EXPECT_EQ(r.str(3), "");
}

// Clicks through three page ends once the game has started.
const std::string kThreePages = "wait 700\nclick 5 5\nwait 150\nclick 5 5\nwait 150\nclick 5 5\nwait 150\n";

// The viewer: opened by the wheel at a click wait, paged with keys and the
// wheel, closed by a click that the text's own wait does not also take.
TEST(Backlog, ViewerOpensPagesAndCloses) {
  const struct {
    const char* name;
    const char* input;
    int open, page;
    int continued;  // the game went past the click wait
  } cases[] = {
      {"the wheel opens the newest page", "wheel 1\n", 1, 1, 0},
      {"Up and the wheel go back", "wheel 1\nwait 50\nkey up\nwait 200\nwheel 1\n", 1, 3, 0},
      {"Up stops at the oldest page", "wheel 1\nwait 50\nkey up\nwait 200\nkey up\nwait 200\nkey up\n", 1, 3, 0},
      {"Down comes forward", "wheel 1\nwait 50\nkey up\nwait 200\nkey down\n", 1, 1, 0},
      {"Down on the newest page leaves", "wheel 1\nwait 50\nkey down\n", 0, 0, 0},
      {"a click leaves, and the wait goes on", "wheel 1\nwait 50\nclick 100 100\n", 0, 0, 0},
      {"the next click ends the wait", "wheel 1\nwait 50\nclick 100 100\nwait 50\nclick 100 100\n", 0, 0, 1},
      {"a right click leaves", "wheel 1\nwait 50\nrclick 100 100\n", 0, 0, 0},
      {"the wheel backward past the newest leaves", "wheel 1\nwait 50\nwheel -1\n", 0, 0, 0},
  };
  for (const auto& c : cases) {
    TempGame game;
    game.write("input.txt", kThreePages + c.input + "wait 300\n");
    RunResult r = play(game, "", "textspeed 0\nいち\\\nにい\\\nさん\\\nよん@\nmov %1,1\n",
                       {"--input", game.path("input.txt"), "--max-ms", "3000"});
    // A game still waiting stops at the run limit (status 3).
    ASSERT_EQ(r.status, c.continued ? 0 : 3) << c.name << r.err;
    const nlohmann::json& b = r.state["backlog"];
    EXPECT_EQ(b["viewerOpen"], c.open) << c.name;
    EXPECT_EQ(b["viewerPage"], c.page) << c.name;
    EXPECT_EQ(r.num(1), c.continued) << c.name;
  }
}

// The other ways in: a right click after `rlookback`, the menu's backlog
// action, and `systemcall` while the right click means the backlog.
TEST(Backlog, RightClickAndSystemCallOpenTheViewer) {
  const struct {
    const char* name;
    const char* define;
    const char* before;  // script before the last page's click wait
    const char* input;
    int page;
  } cases[] = {
      {"rlookback: a right click", "rlookback", "", "rclick 100 100\n", 1},
      {"rlookback, then Up", "rlookback", "", "rclick 100 100\nwait 50\nkey up\n", 2},
      {"systemcall under rlookback", "rlookback", "systemcall load\n", "", 1},
      {"the menu's backlog action", "rmenu \"LOG\",lookback", "systemcall lookback\n", "", 1},
  };
  for (const auto& c : cases) {
    TempGame game;
    game.write("input.txt", kThreePages + c.input + "wait 300\n");
    RunResult r = play(game, c.define, std::string("textspeed 0\nいち\\\nにい\\\nさん\\\n") + c.before + "よん@\n",
                       {"--input", game.path("input.txt"), "--max-ms", "3000"});
    ASSERT_EQ(r.status, 3) << c.name << r.err;  // still in the viewer at the run limit
    EXPECT_EQ(r.state["backlog"]["viewerOpen"], 1) << c.name;
    EXPECT_EQ(r.state["backlog"]["viewerPage"], c.page) << c.name;
  }
}

// Image buttons: older at the window's top-right corner, newer at its
// bottom-right one, each shown only while its direction has a page.
TEST(Backlog, ViewerButtonsTurnPages) {
  const struct {
    const char* name;
    const char* input;
    int open, page;
  } cases[] = {
      {"the older button", "click 630 10\n", 1, 2},
      {"older, then the newer button", "click 630 10\nwait 50\nclick 630 470\n", 1, 1},
      {"no newer button on the newest page: the click leaves", "click 630 470\n", 0, 0},
  };
  for (const auto& c : cases) {
    TempGame game;
    for (const char* name : {"up.bmp", "dn.bmp"})
      testkit::writePicture(game.path(name), 20, 20, [](int32_t, int32_t) { return 0xC0C0C0u; });
    game.write("input.txt", kThreePages + "wheel 1\nwait 50\n" + c.input + "wait 300\n");
    RunResult r = play(game, "lookbackbutton \"up.bmp\",\"up.bmp\",\"dn.bmp\",\"dn.bmp\"",
                       "textspeed 0\nいち\\\nにい\\\nさん\\\nよん@\n",
                       {"--input", game.path("input.txt"), "--max-ms", "3000"});
    ASSERT_EQ(r.status, 3) << c.name << r.err;
    EXPECT_EQ(r.state["backlog"]["viewerOpen"], c.open) << c.name;
    EXPECT_EQ(r.state["backlog"]["viewerPage"], c.page) << c.name;
  }
}

TEST(Backlog, ViewerBeforeAnyPageRefuses) {
  TempGame game;
  game.write("input.txt", "wait 700\nwheel 1\nwait 100\n");
  RunResult r = play(game, "", "いち@\nmov %1,1\n", {"--input", game.path("input.txt"), "--max-ms", "2000"});
  ASSERT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.state["backlog"]["viewerOpen"], 0);
  EXPECT_EQ(r.num(1), 0) << "the wait goes on";
}

TEST(BacklogGolden, ViewerPage) {
  TempGame game;
  game.write("0.txt",
             ";mode320\n*define\nlookbackcolor #80ff80\ngame\n*start\nbg \"#203040\",1\n"
             "setwindow 8,8,12,8,20,20,2,6,0,1,1,#808080,0,0,319,239\nindent 1\nrubyon\n"
             "(漢字/かんじ)の(字/じじじ)\\\nあいうえおかきくけこさし。すせそ\\\n"
             "さいご@\nend\n");
  testkit::Frame frame = testkit::frameWithInput(
      game, "wait 700\nclick 5 5\nwait 150\nclick 5 5\nwait 150\nwheel 1\nwait 100\nkey up\nwait 300\n", 1500,
      [](Engine& e) { EXPECT_EQ(e.text.lookback.page, 2); });
  testkit::GoldenTable("backlog").check("viewer-oldest-page", frame);
}

// The pages and tags go into the save file and come back with a load.
TEST(Backlog, SurvivesSaveAndLoad) {
  TempGame game;
  std::string body =
      "pretextgosub *tag\n"
      "[太郎]いち\\\nにい\\\n"
      "savefileexist %20, 9\n"
      "if %20 == 0 savegame 1 : end\n"
      "さん\\\nlookbackflush\n"
      "loadgosub *loaded\nloadgame 1\nend\n"
      "*loaded\ngetlog $1,1\ngetlog $2,2\ngettaglog $3,2\ncheckpage %1,2\ncheckpage %2,3\nend\n"
      "*tag\ngettag $50\nreturn";
  RunResult saved = play(game, "", body, {"--auto"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  game.write("save9.dat", "");
  RunResult loaded = play(game, "", body, {"--auto"});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.str(1), "にい");
  EXPECT_EQ(loaded.str(2), "いち");
  EXPECT_EQ(loaded.str(3), "太郎");
  EXPECT_EQ(loaded.num(1), 1);
  EXPECT_EQ(loaded.num(2), 0);
}

}  // namespace
