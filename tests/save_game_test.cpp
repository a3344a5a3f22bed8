// Tests of saved games: a save and a load give back the game as it was at
// the save point, slot files and their companions, files written by hand
// from the layout, damaged files, and saves killed half-way.
#include "ui/save_game.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/labels.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "save/save_files.h"
#include "save/save_state.h"
#include "tests/test_support.h"
#include "text/text_window.h"

using testkit::cp932;
using testkit::InProcessGame;
using testkit::readAll;
using testkit::RunResult;
using testkit::runGame;
using testkit::TempGame;
using testkit::writePicture;

namespace {

// ---- a save file written from the layout, byte by byte, by this test alone

using testkit::LayoutWriter;

struct LayoutSprite {
  std::string tag;
  int32_t x = 0, y = 0, visible = 0, cell = 0, alpha = -1;
};

// What the hand-made files vary; everything else has a plain value.
struct LayoutSave {
  int32_t version = 1;
  int32_t textRed = 255, textGreen = 255, textBlue = 255;
  int32_t speed = 20;
  std::string bg = "black";
  std::map<int32_t, LayoutSprite> sprites;
  int32_t border = 200;
  std::map<int32_t, int32_t> numVars;
  std::map<int32_t, std::string> strVars;
  int32_t callDepth = -1;                 // -1: the size of `stack`
  std::vector<int32_t> stack;
  std::vector<int32_t> arrays;            // every element of every declared array, in order
  std::vector<std::pair<std::string, std::string>> pages;
  int32_t pageCount = -1;                 // -1: the size of `pages`
  int32_t line = 0, colons = 0;
  std::string saveString;                 // appended as "text"* when not empty
};

std::string layoutBytes(const LayoutSave& p) {
  LayoutWriter w;
  w.i32(p.version);
  for (int32_t v : {1, 1, 0, 1, p.textRed, p.textBlue, p.textGreen}) w.i32(v);  // bold, shadow, page length, rmode, colour
  w.str("");                                                                    // cursor tags: the defaults
  w.str("");
  w.i32(1), w.i32(0), w.str("");                                                // window effect
  for (int32_t v : {8, 16, 23, 16, 26, 26, 26, 28, 0x999999, p.speed, 0, 0, 639, 479}) w.i32(v);
  w.str("");                                                                    // window image
  for (int32_t v : {1, 1, 0, 0, 0, 0}) w.i32(v);                                // cursor placement
  w.str(p.bg);
  for (int k = 0; k < 3; ++k) w.str("");                                        // characters
  for (int k = 0; k < 12; ++k) w.i32(k < 6 ? 0 : (k < 9 ? 0 : -1));            // x, y, cells, opacities
  for (int32_t n = 0; n < 1000; ++n) {
    auto it = p.sprites.find(n);
    LayoutSprite s = it == p.sprites.end() ? LayoutSprite{} : it->second;
    w.str(s.tag);
    for (int32_t v : {s.x, s.y, s.visible, s.cell, s.alpha}) w.i32(v);
  }
  for (int32_t n = 0; n < p.border; ++n) {
    w.i32(p.numVars.count(n) ? p.numVars.at(n) : 0);
    w.str(p.strVars.count(n) ? p.strVars.at(n) : "");
  }
  w.i32(p.callDepth >= 0 ? p.callDepth : int32_t(p.stack.size()));
  for (int32_t v : p.stack) w.i32(v);
  for (int32_t v : {0, 255, 255, 255, 0}) w.i32(v);                            // filters
  w.str(""), w.str(""), w.i32(-1);                                              // MIDI, wave, CD track
  for (int k = 0; k < 4; ++k) w.i32(0);                                         // loop flags
  w.i32(0), w.str("");                                                          // music
  w.i32(1), w.i32(1);                                                           // erase mode, text mode
  if (p.version > 0) {
    for (int k = 0; k < 100; ++k) for (int32_t v : {0, -1, 0, 0, 0, 0, 0}) w.i32(v);  // bars
    for (int k = 0; k < 100; ++k) for (int32_t v : {0, -1, 0, 0, 0, 0}) w.i32(v);     // numbers
  }
  w.i32(0);                                                                     // reserved
  w.i32(0), w.i32(1);                                                           // all sprites hidden, backlog on
  w.str("");                                                                    // button picture
  for (int32_t v : p.arrays) w.i32(v);
  w.i32(0), w.i32(0);                                                           // effect speed, erase mode keep
  w.str(""), w.str("");                                                         // loopbgm pair
  w.i32(0), w.i32(-1), w.i32(-1), w.str("");                                    // ruby
  w.i32(p.pageCount >= 0 ? p.pageCount : int32_t(p.pages.size()));
  for (const auto& [page, tag] : p.pages) w.str(page), w.str(tag);
  w.i32(p.line);
  w.i32(p.colons);
  if (!p.saveString.empty()) w.bytes += "\"" + p.saveString + "\"*";
  return w.bytes;
}

// A game loaded in this process but not run: labels built, screen made.
class LoadedGame {
 public:
  explicit LoadedGame(const std::string& scriptUtf8) : game_(scriptUtf8), run_(game_) {
    Engine& g = e();
    loadScript(g);
    createScreenBuffers(g.screen, 640, 480);
    startTextCycle(g);
    buildLabelTable(g);
  }
  Engine& e() { return run_.e(); }
  const TempGame& game() const { return game_; }

 private:
  TempGame game_;
  InProcessGame run_;
};

void writeSavePictures(const TempGame& game) {
  writePicture(game.path("bg.bmp"), 640, 480, [](int32_t x, int32_t y) { return uint32_t(x * 0x100 + y) & 0xFFFFFF; });
  writePicture(game.path("ch.bmp"), 60, 120, [](int32_t x, int32_t) { return x < 30 ? 0xC08040u : 0x4080C0u; });
  writePicture(game.path("cells.bmp"), 40, 20, [](int32_t x, int32_t) { return x < 20 ? 0x00FF00u : 0x0000FFu; });
  writePicture(game.path("s.bmp"), 10, 10, [](int32_t, int32_t) { return 0xFFFFFFu; });
  plat::invalidateDirectoryCache();
}

// The parts of a state dump a load must give back as the save point had them.
nlohmann::json savedPart(const nlohmann::json& state) {
  nlohmann::json j;
  j["numVars"] = state["numVars"];
  j["strVars"] = state["strVars"];
  j["scene"] = {{"bgTag", state["scene"]["bgTag"]}, {"sprites", state["scene"]["sprites"]},
                {"characters", state["scene"]["characters"]}};
  j["text"] = {{"speed", state["text"]["speed"]}, {"textColour", state["text"]["textColour"]}};
  j["savePointLine"] = state["save"]["savePoint"]["line"];
  return j;
}

// ---- a save, then a load, give back the game of the save point

TEST(SaveGame, LoadGivesBackTheGameOfTheSavePoint) {
  // Run 1 saves at the save point and ends; run 2 (slot 9 present) changes
  // everything first, then loads slot 1 and ends in the `loadgosub` routine.
  TempGame game;
  writeSavePictures(game);
  game.write("0.txt",
             "*define\ngame\n*start\n"
             "bg \"bg.bmp\", 1\nld l, \"ch.bmp\", 1\n"
             "lsp 5, \":l/2,0,3;cells.bmp\", 30, 40, 128\ncell 5, 1\nlsp 7, \"s.bmp\", 100, 120\nvsp 7, 0\n"
             "setwindow 20,310,20,5,24,24,0,4,15,0,1,#303030,10,300,629,469\n"
             "dim ?1[3]\nmov ?1[2], 77\nmov %1, 11 : mov $2, \"二\"\n"
             "gosub *sub\nend\n"
             "*sub\nfor %3 = 1 to 2\n#ff8000あいう\\\n"
             "savefileexist %20, 9\n"
             "if %20 == 0 savegame 1 : mov %30, ?1[2] : end\n"
             "mov %1, 99 : mov $2, \"x\" : mov ?1[2], 0 : csp -1 : cl a, 1 : bg black, 1 : setwindow 0,0,5,5,10,10,0,0,0,0,0,#000000,0,0,99,99\n"
             "loadgosub *loaded\nloadgame 1\nend\n"
             "*loaded\nmov %30, ?1[2]\nend\n");
  RunResult saved = runGame(game, {"--auto"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  game.write("save9.dat", "");
  RunResult loaded = runGame(game, {"--auto"});
  ASSERT_EQ(loaded.status, 0) << loaded.err;

  EXPECT_EQ(savedPart(loaded.state), savedPart(saved.state));
  EXPECT_EQ(loaded.num(30), 77) << "arrays come back";
  EXPECT_EQ(loaded.callDepth, saved.callDepth + 1) << "the gosub, the for record, and the loadgosub routine's return";
  EXPECT_EQ(saved.callDepth, 5);
  EXPECT_EQ(saved.state["scene"]["sprites"][0]["cell"], 1);
  EXPECT_EQ(saved.state["scene"]["sprites"][0]["alpha"], 128);
  EXPECT_EQ(saved.state["text"]["speed"], 15);
  const nlohmann::json& slots = loaded.state["save"]["slots"];
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0]["slot"], 1);
}

// Several saves from one save point write the same bytes; savegame2's string
// is found again; times and existence of slots; a missing slot.
TEST(SaveGame, SlotFilesStringsAndTimes) {
  TempGame game;
  game.write("0.txt",
             "*define\ngame\n*start\nmov %40, 1\nあいう\\\n"
             "savegame 1\nmov %40, 2 : lsp 3, \":s;#ffffff文字\", 0, 0\nsavegame 2\nsavegame2 3, \"第三の栞\"\n"
             "getsavestr $0, 3\ngetsavestr $1, 1\ngetret %1\ngetsavestr $2, 8\ngetret %2\n"
             "mov %3, 55 : mov %4, 66 : mov %5, 77 : mov %6, 88\nsavetime 8, %3, %4, %5, %6\n"
             "savetime 1, %7, %8, %9, %10\nsavetime2 1, %11, %12, %13, %14, %15\n"
             "savefileexist %16, 1 : savefileexist %17, 8\nend\n");
  RunResult r = runGame(game, {"--auto"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string one = game.read("save1.dat");
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(game.read("save2.dat"), one) << "the second save writes the save point, not the state since";
  EXPECT_EQ(game.read("save3.dat"), one + "\"" + cp932("第三の栞") + "\"*");
  EXPECT_EQ(r.str(0), "第三の栞");
  EXPECT_EQ(r.str(1), "");
  EXPECT_EQ(r.num(1), 0);
  EXPECT_EQ(r.str(2), "");
  EXPECT_EQ(r.num(2), 1) << "a slot that cannot be read";
  EXPECT_EQ(r.num(3), 0) << "a missing slot's month";
  EXPECT_EQ(r.num(4), 66);
  EXPECT_EQ(r.num(5), 77);
  EXPECT_EQ(r.num(6), 88);
  EXPECT_GE(r.num(7), 1);
  EXPECT_LE(r.num(7), 12);
  EXPECT_GE(r.num(11), 100) << "savetime2 counts years from 1900";
  EXPECT_EQ(r.num(12), r.num(7));
  EXPECT_EQ(r.num(16), 1);
  EXPECT_EQ(r.num(17), 0);
}

// A slot that cannot be written is not passed over in silence: the result
// value says so and stderr names the file; the other slots are unaffected.
TEST(SaveGame, SlotThatCannotBeWrittenIsReported) {
  TempGame game("*define\ngame\n*start\nあ\\\nsavegame 1\ngetret %1\nsavegame 2\ngetret %2\nend\n");
  std::filesystem::create_directories(game.path("save1.dat"));  // a folder where the file would go
  RunResult r = runGame(game, {"--auto"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.num(1), 1);
  EXPECT_EQ(r.num(2), 0);
  EXPECT_NE(r.err.find("save1.dat"), std::string::npos) << r.err;
  EXPECT_FALSE(game.read("save2.dat").empty());
}

// `errorsave`: a script error writes the last save point to slot 999, which
// a later run loads like any slot.
TEST(SaveGame, ScriptErrorSavesTheLastSavePoint) {
  TempGame game("*define\nerrorsave\ngame\n*start\nmov %1, 5\nあ\\\nmov %1, 6\nnosuchcommand\n");
  RunResult failed = runGame(game, {"--auto"});
  ASSERT_EQ(failed.status, 1);
  ASSERT_FALSE(game.read("save999.dat").empty());
  // The save point is the page after "あ": line 6 of both scripts.
  game.write("0.txt", "*define\ngame\n*start\nloadgame 999\nend\n;\nmov %2, %1 : end\n");
  RunResult r = runGame(game, {"--auto"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.num(1), 5);
  EXPECT_EQ(r.num(2), 5);
}

// The position is kept as a line number and the colons before it on its
// line, so editing earlier lines (same count) and later parts of the line
// does not move it.
TEST(SaveGame, PositionSurvivesEditsOfEarlierLines) {
  TempGame game;
  game.write("0.txt", "*define\ngame\n*start\nmov %1, 1\nsaveon:mov %2, 2:savegame 1:end\n");
  ASSERT_EQ(runGame(game).status, 0);
  game.write("0.txt",
             "*define\ngame\n*start ;the start, now with a comment that moves every offset\nloadgame 1\n"
             "mov %8, 1:mov %7, 3:end\n");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.num(1), 1) << "the variables of the save";
  EXPECT_EQ(r.num(2), 0) << "the save point came before mov %2";
  EXPECT_EQ(r.num(8), 0) << "the game went on right after the colon";
  EXPECT_EQ(r.num(7), 3);
}

// A background copied from the screen lives beside the slot in save%d.ss and
// comes back from it; a save with another background removes it.
TEST(SaveGame, CopiedBackgroundKeptBesideTheSlot) {
  LoadedGame g("*define\ngame\n*start\nmov %0, 1\nend\n");
  Engine& e = g.e();
  jumpToLabel(e, "start");
  Surface& bg = e.screen.bgSurface;
  fillSurface(bg, 0, 0, 640, 480, 0x102030);
  fillSurface(bg, 100, 100, 200, 150, 0xA0B0C0);
  e.scene.bgTag = "*bgcpy";
  takeSnapshot(e);
  ASSERT_TRUE(saveSlot(e, 4));
  const std::string picture = slotPicturePath(e, 4);
  ASSERT_FALSE(readAll(picture).empty());
  const std::vector<uint8_t> before = bg.bitmap.pixels;

  loadBackgroundTag(e, "white");
  ASSERT_TRUE(loadSlot(e, 4));
  EXPECT_EQ(e.scene.bgTag, "*bgcpy");
  EXPECT_TRUE(e.screen.bgSurface.bitmap.pixels == before);

  loadBackgroundTag(e, "black");
  takeSnapshot(e);
  ASSERT_TRUE(saveSlot(e, 4));
  EXPECT_TRUE(readAll(picture).empty()) << "the companion goes with the copied background";
}

// ---- files this program did not write

// Written from the file layout alone, not by our writer: any program that
// keeps to the layout writes saves this one loads.
TEST(SaveGame, FileWrittenFromTheLayoutLoads) {
  TempGame game;
  writeSavePictures(game);
  game.write("0.txt",
             "*define\ngame\n*start\ndim ?4[1]\nloadgosub *loaded\nloadgame 1\nend\n"
             "*sub\nmov %9, 1 : mov %9, 2 : mov %9, 3\nreturn\n*loaded\nend\n");
  LayoutSave p;
  p.bg = "bg.bmp";
  p.sprites[2] = {"s.bmp", 50, 60, 1, 0, 200};
  p.sprites[999] = {":l/2,0,3;cells.bmp", -5, 7, 0, 1, -1};
  p.numVars = {{0, 42}, {199, -7}};
  p.strVars = {{5, cp932("五")}};
  p.textRed = 0x12, p.textGreen = 0x34, p.textBlue = 0x56;
  p.speed = 33;
  // A return into *sub's first line: the return position lies after "*sub\n".
  const std::string script = game.read("0.txt");
  p.stack = {int32_t(script.find("mov %9, 1"))};
  p.arrays = {5, 6};
  p.pages = {{cp932("前の頁"), ""}};
  p.line = 8;  // "mov %9, 1 : mov %9, 2 : mov %9, 3", after its second colon
  p.colons = 2;
  game.write("save1.dat", layoutBytes(p), true);
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.num(0), 42);
  EXPECT_EQ(r.num(199), -7);
  EXPECT_EQ(r.str(5), "五");
  EXPECT_EQ(r.callDepth, 2) << "the saved return and the loadgosub routine's";
  EXPECT_EQ(r.state["scene"]["bgTag"], "bg.bmp");
  EXPECT_EQ(r.state["text"]["speed"], 33);
  EXPECT_EQ(r.state["text"]["textColour"], 0x123456);
  const nlohmann::json& sprites = r.state["scene"]["sprites"];
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0], nlohmann::json({{"number", 2}, {"tag", "s.bmp"}, {"x", 50}, {"y", 60}, {"visible", 1}, {"cell", 0}, {"alpha", 200}}));
  EXPECT_EQ(sprites[1]["cell"], 1);
  EXPECT_EQ(sprites[1]["visible"], 0);
  EXPECT_EQ(r.state["save"]["savePoint"]["line"], 9) << "a new snapshot at the position loaded (lines count from 1 there)";
}

// Every sprite slot, bar and number comes back from a save, whatever the mix
// of used and untouched ones (the first and last, slots moved or shown
// without a picture, neighbours of used ones).
TEST(SaveGame, EverySpriteBarAndNumberComesBack) {
  LoadedGame g("*define\ngame\n*start\nend\n");
  writeSavePictures(g.game());
  Engine& e = g.e();
  jumpToLabel(e, "start");
  const std::map<int32_t, LayoutSprite> saved = {
      {0, {"s.bmp", 1, 2, 1, 0, 7}}, {1, {"", 5, 0, 0, 0, -1}},  {2, {"", 0, -3, 0, 0, -1}},
      {500, {"", 0, 0, 1, 0, -1}},   {501, {":l/2,0,3;cells.bmp", 0, 0, 0, 1, -1}}, {999, {"s.bmp", 0, 0, 0, 0, -1}}};
  auto set = [&](int32_t n, const LayoutSprite& s) {
    SpriteSlot& sp = e.scene.sprites[size_t(n)];
    sp.tag = s.tag, sp.x = s.x, sp.y = s.y, sp.visible = s.visible;
    sp.surface.cell = s.cell, sp.surface.alpha = s.alpha;
  };
  for (const auto& [n, s] : saved) set(n, s);
  SceneOverlays& o = e.scene.overlays;
  o.bars[0] = {5, 10, 20, 30, 40, 100, 0x123456};
  o.bars[1].colour = 0xFF;
  o.bars[99].x = 3;
  o.numbers[1] = {7, 1, 2, 8, 9, 0xABCDEF};
  o.numbers[98].value = -4;
  const SceneOverlays before = o;
  takeSnapshot(e);
  ASSERT_TRUE(saveSlot(e, 1));
  for (int32_t n : {0, 1, 3, 500, 998}) set(n, {"", 9, 9, 1, 0, -1});
  for (int32_t n : {0, 2, 98}) o.bars[n].y = 6, o.numbers[n].h = 6;
  ASSERT_TRUE(loadSlot(e, 1));
  for (int32_t n = 0; n < kOverlaySlots; ++n) {
    EXPECT_TRUE(o.bars[n] == before.bars[n]) << "bar " << n;
    EXPECT_TRUE(o.numbers[n] == before.numbers[n]) << "number " << n;
  }
  for (int32_t n = 0; n < kMaxSprites; ++n) {
    const LayoutSprite s = saved.count(n) ? saved.at(n) : LayoutSprite{};
    const SpriteSlot& sp = e.scene.sprites[size_t(n)];
    EXPECT_TRUE(sp.tag == s.tag && sp.x == s.x && sp.y == s.y && sp.visible == s.visible &&
                sp.surface.cell == s.cell && sp.surface.alpha == s.alpha) << "slot " << n;
  }
}

// Damaged files are refused before anything changes; the reason names what
// is wrong. The last row is the whole file: it loads.
TEST(SaveGame, DamagedFilesAreRefusedWithoutChangingTheGame) {
  LoadedGame g("*define\ngame\n*start\nmov %1, 1\nmov %1, 2\nend\n");
  Engine& e = g.e();
  LayoutSave good;
  good.numVars = {{1, 5}};
  good.line = 4;
  const std::string whole = layoutBytes(good);
  auto variant = [&](auto change) {
    LayoutSave p = good;
    change(p);
    return layoutBytes(p);
  };
  std::mt19937 random(11);
  std::string garbage(6000, '\0');
  for (char& c : garbage) c = char(random());
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;  // a part of the reason ("": any); nullptr: the file loads
  } rows[] = {
      {"empty", "", "ends inside"},
      {"three bytes", whole.substr(0, 3), "ends inside"},
      {"cut inside a cursor tag", whole.substr(0, 40), "ends inside"},
      {"cut in the sprites", whole.substr(0, whole.size() / 2), "ends inside"},
      {"last byte missing", whole.substr(0, whole.size() - 1), "ends inside"},
      {"garbage", garbage, ""},
      {"line past the end", variant([](LayoutSave& p) { p.line = 100000; }), "not in the script"},
      {"colons the line lacks", variant([](LayoutSave& p) { p.colons = 3; }), "not in the script"},
      {"negative line", variant([](LayoutSave& p) { p.line = -1; }), "not in the script"},
      {"call stack too deep", variant([](LayoutSave& p) { p.callDepth = 1001; }), "depth"},
      {"return outside the script", variant([](LayoutSave& p) { p.stack = {1 << 30}; }), "return position"},
      {"broken for record", variant([](LayoutSave& p) { p.stack = {1, -3}; }), "for record"},
      {"for record without variable", variant([](LayoutSave& p) { p.stack = {9999, 2, 1, -3}; }), "variable"},
      {"page count too large", variant([](LayoutSave& p) { p.pageCount = 1 << 28; }), "page count"},
      {"malformed sprite tag", variant([](LayoutSave& p) { p.sprites[1] = {":sabc", 0, 0, 1, 0, -1}; }), "tag"},
      {"whole", whole, nullptr},
  };
  for (const auto& row : rows) {
    e.vars.numVars[1] = 1234;
    const auto* data = reinterpret_cast<const uint8_t*>(row.bytes.data());
    std::string reason = loadSaveData(e, data, row.bytes.size(), 1);
    if (row.reason == nullptr) {
      EXPECT_EQ(reason, "") << row.name;
      EXPECT_EQ(e.vars.numVars[1], 5) << row.name;
      continue;
    }
    EXPECT_NE(reason, "") << row.name;
    EXPECT_NE(reason.find(row.reason), std::string::npos) << row.name << ": " << reason;
    EXPECT_EQ(e.vars.numVars[1], 1234) << row.name << ": nothing changes";
  }
}

// A damaged slot tells the player and the game goes on where it was.
TEST(SaveGame, DamagedSlotIsReportedAndTheGameGoesOn) {
  TempGame game("*define\ngame\n*start\nmov %1, 7\nloadgame 2\nmov %2, %1\nend\n");
  game.write("save2.dat", std::string("\x01\x00\x00\x00garbage", 11), true);
  RunResult r = runGame(game);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("セーブデータが壊れています。"), std::string::npos) << r.err;
  EXPECT_EQ(r.num(2), 7);
}

// A process killed in the middle of saving, again and again: every slot is
// whole, and holds one of the states the game saved.
TEST(SaveGame, SavesKilledHalfWayLeaveWholeSlots) {
  TempGame game;
  game.write("0.txt",
             "*define\ngame\n*start\nsavefileexist %20, 9\nif %20 == 1 goto *check\n"
             "*again\ninc %0 : mov %1, %0 : itoa $1, %0 : mov %2, %0 : mod %2, 3 : inc %2\nあ\\\nsavegame %2\ngoto *again\n"
             "*check\nmov %21, 1\nloadgosub *loaded\nloadgame %21\nend\n*loaded\nend\n");
  constexpr int kMaxStartMs = 20000, kPollMs = 5;
  std::mt19937 random(7);
  for (int round = 0; round < 12; ++round) {
    pid_t child = fork();
    if (child == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(LUMORA_BINARY, LUMORA_BINARY, game.dir().c_str(), "--headless", "--auto", "--max-ms", "100000000", nullptr);
      _exit(127);
    }
    // Once the game is saving (every slot has been written at least once;
    // each run starts over with slot 2, then 3, then 1), the kill falls
    // anywhere in the saves that follow.
    for (int waited = 0; waited < kMaxStartMs && game.read("save1.dat").empty(); waited += kPollMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  game.write("save9.dat", "");
  int checked = 0;
  for (int slot = 1; slot <= 3; ++slot) {
    if (game.read("save" + std::to_string(slot) + ".dat").empty()) continue;
    // The slot to check is named after the save points, so their lines stay.
    std::string script = game.read("0.txt");
    std::string check = script;
    check.replace(check.find("mov %21, 1"), 10, "mov %21, " + std::to_string(slot));
    game.write("0.txt", check, true);
    RunResult r = runGame(game);
    game.write("0.txt", script, true);
    ASSERT_EQ(r.status, 0) << "slot " << slot << ": " << r.err;
    EXPECT_EQ(r.err.find("セーブデータ"), std::string::npos) << "slot " << slot;
    EXPECT_GT(r.num(1), 0) << "slot " << slot;
    EXPECT_EQ(r.num(1), r.num(0));
    EXPECT_EQ(r.str(1), std::to_string(r.num(0)));
    ++checked;
  }
  EXPECT_EQ(checked, 3) << "every slot was written at least once";
}

}  // namespace
