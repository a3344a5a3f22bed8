// Scene composition: the drawing order (golden frames), the scene commands'
// placement and state, cell animation, text sprites and the bad-input reports.
#include <gtest/gtest.h>

#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "tests/test_support.h"

namespace {

using testkit::runGame;
using testkit::TempGame;

// Each row gets a fresh folder with the scene pictures and a script that shows a.bmp, then runs
// the row's lines and ends; the frame from runFrameAt is checked against the "scene" golden table
// under the row's name, so renaming a row points it at a different stored frame.
TEST(SceneGolden, CompositionOrder) {
  struct Row {
    const char* name;
    const char* script;  // after "bg a.bmp" has been shown
  };
  const Row rows[] = {
      // Sprite 600 (above humanZ) goes under the character, sprite 10 over it.
      {"order", "lsp 600,\":l;s.bmp\",135,100\nld c,\":a;c.bmp\",0\nlsp 10,\":l;s.bmp\",150,150\nprint 1\n"},
      {"humanz-0", "humanz 0\nlsp 10,\":l;s.bmp\",150,150\nld c,\":a;c.bmp\",1\n"},
      // Overlapping characters: r, l, c draws centre, left, then right on top.
      {"humanorder", "humanpos 130,160,190\nld l,\"<b100>:a;c.bmp\",0\nld c,\":a;c.bmp\",0\n"
                     "ld r,\"<rgb255,120,120>:a;c.bmp\",0\n"
                     "humanorder \"rlc\",1\n"},
      {"bgalia", "bgalia 40,30,160,120\nbg \"a.bmp\",1\n"},
      {"small-bg-centred", "bg \"s.bmp\",1\n"},
      {"hidden", "lsph 1,\":l;s.bmp\",10,10\nlsp 2,\":l;s.bmp\",60,10\nlsp 3,\":l;s.bmp\",110,10\nvsp 3,0\nprint 1\n"},
      {"allsphide", "lsp 2,\":l;s.bmp\",60,10\nld c,\":a;c.bmp\",0\nallsphide\nprint 1\n"},
      {"tal-and-alpha", "ld c,\":a;c.bmp\",0\ntal c,128,0\nlsp 4,\":l;s.bmp\",20,20,100\nmsp 4,10,10,-50\nprint 1\n"},
  };
  testkit::GoldenTable golden("scene");
  for (const Row& r : rows) {
    TempGame game;
    testkit::writeScenePictures(game);
    // The mode line must be the script's very first line to count, so it goes before *define; it
    // makes the screen 320 × 240.
    game.write("0.txt", std::string(";mode320\n*define\ngame\n*start\nbg \"a.bmp\",1\n") + r.script + "end\n");
    golden.check(r.name, testkit::runFrameAt(game, -1));
  }
}

TEST(SceneCommands, PlacementAndState) {
  TempGame game;
  testkit::writePicture(game.path("tall.bmp"), 200, 400, [](int32_t, int32_t) { return 0x808080u; });
  testkit::writePicture(game.path("絵.bmp"), 30, 20, [](int32_t, int32_t) { return 0x102030u; });
  game.write("0.txt",
             "*define\ngame\n*start\n"
             "ld c,\":c;tall.bmp\",1\n"
             "lsp 3,\":c;絵.bmp\",5,6\nmsp 3,10,0,-300\n"
             "lsp 5,\":c;絵.bmp\",0,0\ncsp -1\nvsp 5,1\n"
             "lsp 7,\":c;絵.bmp\",1,2,40\ncell 7,2\n"
             "getspsize 7,%1,%2,%3\ngetspmode %4,7\ngetwindowsize %5,%6\n"
             "humanz 100\nprint 0\nlsp 8,\":c;絵.bmp\",100,50\n"
             "strsp 9,\"あいう\",0,0,2,2,20,20,2,2,0,0,#ff0000,#00ff00\ngetspsize 9,%7,%8,%9\n"
             "end\n");
  // The character picture is 200 × 400, so centring puts its left edge at 220 and standing it on
  // the bottom puts its top at 80.
  const testkit::RunResult run = runGame(game);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json& scene = run.state["scene"];
  EXPECT_EQ(scene["characters"][1]["x"], 220);  // 320 - 200 / 2
  EXPECT_EQ(scene["characters"][1]["y"], 80);   // 480 - 400
  EXPECT_EQ(scene["humanZ"], 100);
  // The dump lists sprites as an array with a "number" field; keying by number lets count() show
  // which slots are still in use.
  std::map<int, nlohmann::json> sprites;
  for (const auto& s : scene["sprites"]) sprites[s["number"].get<int>()] = s;
  // Sprites 3 and 5 were loaded before `csp -1`, sprite 7 after it, so only 7 and later sprites
  // remain.
  EXPECT_EQ(sprites.count(3), 0u) << "csp -1 clears every sprite";
  EXPECT_EQ(sprites.count(5), 0u) << "vsp does not bring back a cleared sprite";
  ASSERT_EQ(sprites.count(7), 1u);
  EXPECT_EQ(sprites[7]["tag"], ":c;絵.bmp");
  EXPECT_EQ(sprites[7]["alpha"], 40);
  EXPECT_EQ(sprites[7]["cell"], 2);
  EXPECT_EQ(sprites[9]["tag"], "bklg");
  // print 0 left sprite 8 pending: still dirty at the end, with text sprite 9 (46 × 46 at 0, 0).
  EXPECT_EQ(scene["dirtyRect"], nlohmann::json::array({0, 0, 131, 71}));
  const nlohmann::json& v = run.state["numVars"];
  // getspsize gives the 30 × 20 picture size and one cell; no mode line was given, so the window
  // is 640 × 480.
  EXPECT_EQ(v["1"], 30);
  EXPECT_EQ(v["2"], 20);
  EXPECT_EQ(v["3"], 1);
  EXPECT_EQ(v["4"], 1);
  EXPECT_EQ(v["5"], 640);
  EXPECT_EQ(v["6"], 480);
  // Text sprite: 2 columns × pitch 22 + 2, 2 rows likewise, one cell per colour.
  EXPECT_EQ(v["7"], 46);
  EXPECT_EQ(v["8"], 46);
  // Two colours were passed to strsp, one cell each.
  EXPECT_EQ(v["9"], 2);
}

TEST(SceneCommands, UnderlineAndNoterasemanReachTheCharacters) {
  // `underline` is the characters' bottom edge; `noteraseman` keeps them on
  // screen while `allsphide` hides the sprites. %1 gets the character's top.
  const struct {
    const char* name;
    const char* define;
    int32_t top;
    uint32_t centre;  // the pixel at the character's centre, 0xRRGGBB
  } cases[] = {
      {"default", "", 460, 0xFFFFFF},
      {"underline 300", "underline 300", 280, 0xFFFFFF},
      {"noteraseman", "noteraseman", 460, 0x102030},
  };
  // The picture is 20 pixels tall, so its top is the bottom edge minus 20: 480 - 20 = 460 by
  // default, 300 - 20 = 280 under `underline 300`.
  for (const auto& c : cases) {
    TempGame game;
    testkit::writePicture(game.path("man.bmp"), 30, 20, [](int32_t, int32_t) { return 0x102030u; });
    game.write("0.txt", std::string("*define\n") + c.define +
                            "\ngame\n*start\nbg white,1\nld c,\":c;man.bmp\",1\nallsphide\nprint 1\nend\n");
    const testkit::RunResult run = runGame(game, {"--screenshot", game.path("shot.bmp")});
    ASSERT_EQ(run.status, 0) << c.name << run.err;
    EXPECT_EQ(run.state["scene"]["characters"][1]["y"], c.top) << c.name;
    Surface shot;
    ASSERT_TRUE(loadBmpFile(shot, game.path("shot.bmp"))) << c.name;
    // Rows of the screenshot hold three bytes per pixel, so 320 * 3 reaches the centre column; the
    // row is 10 below the top, the middle of the 20-row picture.
    const uint8_t* p = shot.bitmap.rowFromTop(c.top + 10) + 320 * 3;
    // The bytes are stored blue, green, red, so p[2] is red. White means allsphide hid the
    // character as well and the white background shows through; 0x102030 means noteraseman kept
    // the character drawn.
    EXPECT_EQ(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0], c.centre) << c.name;
  }
}

TEST(SceneCommands, MspAlphaArithmetic) {
  TempGame game;
  testkit::writePicture(game.path("p.bmp"), 8, 8, [](int32_t, int32_t) { return 0u; });
  // msp moves relative to the old values (x 0 + 10, alpha 255 - 55 = 200), while amsp sets them
  // outright (x -5, y 7, alpha 999 limited to 255).
  game.write("0.txt", "*define\ngame\n*start\nlsp 3,\"p.bmp\",0,0\nmsp 3,10,0,-300\nlsp 4,\"p.bmp\",0,0\n"
                      "msp 4,0,0,-55\namsp 4,-5,7,999\n end\n");
  const testkit::RunResult run = runGame(game);
  std::map<int, nlohmann::json> sprites;
  for (const auto& s : run.state["scene"]["sprites"]) sprites[s["number"].get<int>()] = s;
  EXPECT_EQ(sprites[3]["alpha"], 0);   // -1 counts as 255, then -300, limited at 0
  EXPECT_EQ(sprites[3]["x"], 10);
  EXPECT_EQ(sprites[4]["alpha"], 255);  // amsp limits at 255
  EXPECT_EQ(sprites[4]["x"], -5);
  EXPECT_EQ(sprites[4]["y"], 7);
}

TEST(SceneAnimation, LoopModes) {
  struct Row {
    const char* name;
    int32_t loopMode;
    std::vector<int32_t> cells;  // after each 100 ms
  };
  const Row rows[] = {
      {"wrap", 0, {1, 2, 0, 1, 2, 0}},
      {"stop at the last", 1, {1, 2, 2, 2, 2, 2}},
      {"ping-pong", 2, {1, 2, 1, 0, 1, 2}},
  };
  // Nothing is run: an in-process engine gets a one-line script and a 64 × 16 screen, and sprite 7
  // is set up by hand.
  for (const Row& r : rows) {
    TempGame game;
    testkit::InProcessGame run(game);
    Engine& e = run.e();
    e.script.text = "\n";
    createScreenBuffers(e.screen, 64, 16);
    SpriteSlot& s = e.scene.sprites[7];
    // A 48 × 16 surface split into three cells gives cells 16 pixels wide.
    createSurface(s.surface, 48, 16, 24);
    s.surface.hasImage = true;
    s.surface.cellCount = 3;
    // The 99 ms interval is just under each 100 ms sleep, so every step is due and moves exactly
    // one cell.
    s.surface.cellInterval = 99;
    s.surface.loopMode = r.loopMode;
    // Starting the clock now makes the first step count from here and not from time 0.
    s.surface.lastCellTime = plat::nowMs();
    s.tag = "x";
    s.visible = 1;
    for (size_t i = 0; i < r.cells.size(); ++i) {
      plat::sleepMs(100);
      animateCells(e);
      EXPECT_EQ(s.surface.cell, r.cells[i]) << r.name << " step " << i;
    }
    // Nothing is due right after a change.
    animateCells(e);
    EXPECT_TRUE(isDirtyRectEmpty(e.screen.dirtyRect)) << r.name;
  }
}

// Each row gives a name, a line run after the shared start of the script, the kind of report, and
// the message expected.
TEST(SceneReports, BadSceneInput) {
  testkit::expectReports("*define\ngame\n*start\n", {
      {"sprite 1000", "lsp 1000,\"p.bmp\",0,0\n", "エラー", "スプライト番号1000は使えません。（0～999）"},
      {"sprite -2", "csp -2\n", "エラー", "スプライト番号-2は使えません。（0～999）"},
      {"msp on a free slot", "msp 4,1,1\n", "エラー", "定義されていないスプライト4を使おうとしました。"},
      {"humanz out of range", "humanz 1000\n", "エラー", "humanz指定が範囲外です。"},
      {"getspsize into a string", "getspsize 1,$1,%2\n", "構文エラー", "getspsizeの第ニ引数は数字変数です。"},
      {"missing picture", "bg \"none.bmp\",1\n", "ロードエラー", "ファイルnone.bmpを開けません。"},
  });
}

}  // namespace
