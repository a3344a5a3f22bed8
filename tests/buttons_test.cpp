// Buttons: the hit test (overlaps, text buttons, delbtn, transbtn), the
// extended-button strings, what a button wait reports for every kind of
// input (small games driven by --input), the hover looks (golden frames),
// the table's limit, the title-screen fixture and the bad-input reports.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "interp/main_loop.h"
#include "platform/audio.h"
#include "tests/test_support.h"
#include "text/text_window.h"
#include "ui/buttons.h"

using testkit::cp932;
using testkit::runGame;
using testkit::RunResult;
using testkit::TempGame;

namespace {

// A 2-cell picture of 40 x 20 cells: cell 0 blue, cell 1 red, each with a
// magenta 10-pixel margin on its left (the key colour of `:l`).
void writeButtonPicture(const TempGame& game, const std::string& name) {
  // The 80 x 20 picture splits into two 40-pixel cells by x, so x % 40 < 10 marks each cell's left
  // margin. For example, x = 45 gives 45 % 40 = 5, which is margin (magenta), and x = 55 falls in
  // the red cell.
  testkit::writePicture(game.path(name), 80, 20, [](int32_t x, int32_t) {
    if (x % 40 < 10) return 0xFF00FFu;
    return x < 40 ? 0x2040C0u : 0xC04020u;
  });
}

// The scene every button-wait game starts with: sprite buttons 1 at
// (100, 100) and 2 at (120, 110), overlapping; the wait follows.
const char* const kButtonScene =
    "bg black,1\n"
    "lsp 1,\":l/2,0,3;b.bmp\",100,100\n"
    "lsp 2,\":l/2,0,3;b.bmp\",120,110\n"
    "print 1\n"
    "btndef clear\n"
    "spbtn 1,1\n"
    "spbtn 2,2\n";

// The game starts after the start-up pause; scripted events begin with a
// wait that ends inside the button wait.
const std::string kInWait = "wait 700\n";

// Wraps define and body in a `;mode640` script that builds kButtonScene before the body. It
// prefixes the input with kInWait so the first scripted event lands inside the wait, and caps the
// run with --max-ms 20000 so a wait that never ends still stops.
RunResult play(const std::string& define, const std::string& body, const std::string& input) {
  TempGame game;
  writeButtonPicture(game, "b.bmp");
  game.write("0.txt", ";mode640\n*define\n" + define + "\ngame\n*start\n" + kButtonScene + body + "\nend\n");
  game.write("input.txt", kInWait + input);
  return runGame(game, {"--input", game.path("input.txt"), "--max-ms", "20000"});
}

// ---- the hit test

// An engine with sprites 1 (key colour), 2 (alpha) and 3 (copy), 20 x 10
// each at (0, 0), (100, 0) and (200, 0): the left half of each shows, the
// right half is transparent (for copy mode: still shows).
void addTestSprites(Engine& e) {
  // modes[i] belongs to sprite i + 1, so sprite 1 is key colour, 2 alpha and 3 copy, matching the
  // hit-test cases below.
  const int32_t modes[] = {kTransKeyColour, kTransAlpha, kTransCopy};
  for (int32_t i = 0; i < 3; ++i) {
    SpriteSlot& s = e.scene.sprites[size_t(i + 1)];
    s.tag = "test";
    s.x = 100 * i;
    s.visible = 1;
    Surface& p = s.surface;
    const bool alpha = modes[i] == kTransAlpha;
    // The alpha surface is 40 wide because its mask sits to the right of the 20 colour columns;
    // the other two modes need only the 20 colour columns.
    createSurface(p, alpha ? 40 : 20, 10);
    p.transMode = modes[i];
    // The key colour is set to magenta on every surface, but only the key-colour sprite's
    // transparent half is painted in it by default; copy mode paints it too and still shows.
    p.keyRed = 255, p.keyGreen = 0, p.keyBlue = 255;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 20; ++x) {
        // Three bytes per pixel; rowFromTop keeps y counted downward whatever the bitmap's stored
        // row order.
        uint8_t* px = p.bitmap.rowFromTop(y) + x * 3;
        const bool shows = x < 10;
        if (alpha) {
          px[0] = px[1] = px[2] = 200;
          // The mask byte for colour column x lives 20 columns to the right, in the second half of
          // the 40-wide surface.
          uint8_t* mask = p.bitmap.rowFromTop(y) + (x + 20) * 3;
          // Mask 0 opaque, 255 clear; the edge column sits on the 240 limit.
          mask[0] = mask[1] = mask[2] = x == 9 ? 240 : x == 10 ? 241 : shows ? 0 : 255;
        } else {
          // Shown pixels are (10, 10, 10); hidden ones are exactly the (255, 0, 255) key, so the
          // key-colour sprite drops them and copy mode keeps them.
          px[0] = shows ? 10 : 255, px[1] = shows ? 10 : 0, px[2] = shows ? 10 : 255;
        }
      }
  }
}

// right and bottom are inclusive edges, x + w - 1. For example, (50, 50, 100, 100) ends at 149,
// which is why 149 hits and 150 misses in the cases below.
Button imageButton(int32_t number, int32_t x, int32_t y, int32_t w, int32_t h) {
  Button b;
  b.number = number;
  b.left = x, b.top = y, b.width = w, b.height = h, b.right = x + w - 1, b.bottom = y + h - 1;
  return b;
}

// Later table entries win over earlier ones, text buttons win over the table, and text-button
// bounds are strict where the table's are inclusive.
TEST(ButtonHitTest, OverlapsTextButtonsDelbtnAndMask) {
  EnginePtr e = testkit::engineWith("");
  // Text buttons only enter the hit test while textButtonsOn is set; it is cleared at the end to
  // show the table alone.
  e->text.textButtonsOn = 1;
  ButtonState& bs = e->buttons;
  bs.table[0] = imageButton(10, 0, 0, 100, 100);
  bs.table[1] = imageButton(11, 50, 50, 100, 100);   // over the first: wins where both are hit
  bs.table[2] = imageButton(12, 300, 0, 20, 20);
  bs.table[3] = imageButton(12, 400, 0, 20, 20);     // the same number twice
  bs.table[4] = imageButton(3, 500, 0, 20, 20);      // masked below
  bs.buttonCount = 5;
  // With the mask at 3, the entry numbered 3 at (500, 0) is expected to be unhittable.
  bs.buttonMask = 3;
  // Text buttons on the default page (origin 21, 16; pitch 26 x 28; 23
  // columns): one on line 0 over the first table entry, one wrapping from
  // the end of line 5 to the start of line 6.
  TextButton t1;
  t1.number = 7, t1.x = 21, t1.y = 16, t1.right = 98;
  TextButton t2;
  t2.number = 8, t2.x = 541, t2.y = 156, t2.right = 72;
  e->text.textButtons = {t1, t2};
  const struct {
    const char* name;
    int32_t x, y;
    int32_t number;  // 0: nothing hit
  } cases[] = {
      {"first only", 10, 10, 10},
      {"overlap: the later entry", 60, 60, 11},
      {"second only", 140, 140, 11},
      {"edges are inclusive", 149, 149, 11},
      {"outside", 150, 150, 0},
      {"text button beats the table", 40, 20, 7},
      {"text bounds are strict (start x)", 21, 20, 10},
      {"text bounds are strict (line top)", 40, 16, 10},
      {"wrapped text button, first line", 600, 160, 8},
      {"wrapped text button, next line", 30, 190, 8},
      {"wrapped text button, past its end", 80, 190, 0},
      {"wrapped text button, before its start", 530, 160, 0},
      {"masked number", 505, 5, 0},
  };
  // hitButton returns a table index or a negative value for no hit; hitNumber turns the index into
  // the button's number, so misses are folded to 0 here.
  for (const auto& c : cases) {
    int32_t hit = hitButton(*e, c.x, c.y);
    EXPECT_EQ(hit < 0 ? 0 : hitNumber(*e, hit), c.number) << c.name;
  }
  // delbtn takes every entry of the number out of the hit test.
  EXPECT_EQ(hitNumber(*e, hitButton(*e, 305, 5)), 12);
  // setScript supplies the command's argument text; findCommand looks delbtn up by name and runs
  // it on the engine.
  testkit::setScript(*e, "12");
  findCommand(*e, "delbtn")(*e);
  EXPECT_EQ(hitButton(*e, 305, 5), -1);
  EXPECT_EQ(hitButton(*e, 405, 5), -1);
  // Both entries numbered 12 go, and the test expects delbtn to do it by moving left to 999 while
  // right keeps 319 (300 + 20 - 1).
  EXPECT_EQ(bs.table[2].left, 999);
  EXPECT_EQ(bs.table[2].right, 319) << "the right edge stays";
  // (40, 20) lies inside text button 7 and inside table entry 10 (0-99), so clearing the switch
  // must expose entry 10.
  e->text.textButtonsOn = 0;
  EXPECT_EQ(hitNumber(*e, hitButton(*e, 40, 20)), 10) << "textbtnoff leaves only the table";
}

// transbtn (switches.transparent) makes see-through pixels of a sprite button miss, each mode
// judging transparency its own way.
TEST(ButtonHitTest, TransparentPixelsUnderTransbtn) {
  EnginePtr e = testkit::engineWith("");
  addTestSprites(*e);
  ButtonState& bs = e->buttons;
  // spbtn n,n turns sprite n into button n, one table entry each, built from the sprite's
  // rectangle.
  for (int32_t i = 0; i < 3; ++i) {
    testkit::setScript(*e, std::to_string(i + 1) + "," + std::to_string(i + 1));
    findCommand(*e, "spbtn")(*e);
  }
  ASSERT_EQ(bs.buttonCount, 3);
  // An alpha sprite's button spans one cell of the surface, here the whole 40 columns, so clicks
  // on the mask half land inside its rectangle.
  EXPECT_EQ(bs.table[1].width, 40) << "an alpha sprite's button is one whole cell wide, mask half included";
  const struct {
    const char* name;
    int32_t x, y;
    int32_t plain, transparent;  // number hit without and with transbtn
  } cases[] = {
      {"key colour: shows", 5, 5, 1, 1},
      {"key colour: key pixel", 15, 5, 1, 0},
      {"alpha: opaque", 105, 5, 2, 2},
      {"alpha: mask 240 still counts", 109, 5, 2, 2},
      {"alpha: mask 241 does not", 110, 5, 2, 0},
      {"alpha: the mask half of the cell", 125, 5, 2, 0},
      {"copy: always", 215, 5, 3, 3},
  };
  // The same points run first with transbtn off, where every hit in the rectangle counts, then
  // with it on.
  for (int32_t transparent = 0; transparent < 2; ++transparent) {
    bs.switches.transparent = transparent;
    for (const auto& c : cases) {
      int32_t hit = hitButton(*e, c.x, c.y);
      EXPECT_EQ(hit < 0 ? 0 : hitNumber(*e, hit), transparent ? c.transparent : c.plain) << c.name;
    }
  }
}

// ---- extended-button strings

TEST(Exbtn, ReadingForms) {
  // Sprites 1-9 hold pictures, 10 and up do not.
  auto holds = [](int32_t n) { return n >= 1 && n <= 9; };
  // Each row gives a string, the operations expected to survive the reading, and the two error
  // flags.
  const struct {
    const char* name;
    const char* s;
    const char* ops;  // the operations read, one letter each: C c(range) P M S s(stop)
    bool malformed, tooLong;
  } cases[] = {
      {"every form", "C1 c2-4\tP3P4,2M5,6,7S0,(a.wav)S1,()", "CcPPMSs", false, false},
      {"lower case", "p3,1m5,1,2", "PM", false, false},
      {"empty sprite: P leaves its comma", "P12,1", "", true, false},
      {"empty sprite: M leaves its numbers", "M12,3,4C1", "C", true, false},
      {"range beyond the sprites", "C5-1000C1", "C", true, false},
      {"S without a comma", "S0(a.wav)C1", "C", true, false},
      {"S ends inside the name", "S0,(a.wav", "", true, false},
      {"unknown letter, two-byte character", "X\x82\xa0P1", "P", true, false},
      {"M ends early", "M5,6", "", true, false},
      {"19 digits stop the reading", "C1234567890123456789C1", "", false, true},
      {"18 digits are a number", "C123456789012345678", "C", false, false},
      {"empty", "", "", false, false},
  };
  // holds tells the parser which sprites have pictures. Forms naming an empty sprite are dropped
  // and set malformed, but reading goes on with the next form.
  for (const auto& c : cases) {
    ExbtnParse p;
    parseExbtnString(c.s, holds, p);
    std::string ops;
    // op.kind indexes "CcPMSs", so the kind order must stay C, c (range), P, M, S, s (S with an
    // empty name, a stop).
    for (const ExbtnOp& op : p.ops) ops += "CcPMSs"[int(op.kind)];
    EXPECT_EQ(ops, c.ops) << c.name;
    EXPECT_EQ(p.malformed, c.malformed) << c.name;
    EXPECT_EQ(p.numberTooLong, c.tooLong) << c.name;
  }
}

// spstr applies the string to the live sprites; each case starts from fresh sprites 1-3 at cell 0.
TEST(Exbtn, SpstrChangesTheSprites) {
  struct Sprite {
    int32_t visible, cell, x, y;
  };
  const struct {
    const char* name;
    const char* s;
    Sprite one, two, three;  // sprites 1-3 after the string (all start shown at cell 0, (0, 0), (100, 0), (200, 0))
  } cases[] = {
      {"hide one", "C2", {1, 0, 0, 0}, {0, 0, 100, 0}, {1, 0, 200, 0}},
      {"hide a range", "C1-3", {0, 0, 0, 0}, {0, 0, 100, 0}, {0, 0, 200, 0}},
      {"cell, shown again", "C1P1,1", {1, 1, 0, 0}, {1, 0, 100, 0}, {1, 0, 200, 0}},
      {"P without a cell is cell 0", "P3", {1, 0, 0, 0}, {1, 0, 100, 0}, {1, 0, 200, 0}},
      {"move shows", "C2M2,50,60", {1, 0, 0, 0}, {1, 0, 50, 60}, {1, 0, 200, 0}},
      {"a wrong form in the middle", "C1?C3", {0, 0, 0, 0}, {1, 0, 100, 0}, {0, 0, 200, 0}},
  };
  for (const auto& c : cases) {
    EnginePtr e = testkit::engineWith("");
    addTestSprites(*e);
    // The string is passed as a quoted literal argument to spstr.
    testkit::setScript(*e, std::string("\"") + c.s + "\"");
    findCommand(*e, "spstr")(*e);
    const Sprite want[] = {c.one, c.two, c.three};
    bool changed = false;
    for (int32_t i = 0; i < 3; ++i) {
      const SpriteSlot& s = e->scene.sprites[size_t(i + 1)];
      EXPECT_EQ(s.visible, want[i].visible) << c.name << " sprite " << i + 1;
      EXPECT_EQ(s.surface.cell, want[i].cell) << c.name << " sprite " << i + 1;
      EXPECT_EQ(s.x, want[i].x) << c.name << " sprite " << i + 1;
      EXPECT_EQ(s.y, want[i].y) << c.name << " sprite " << i + 1;
      // A change is expected only when some sprite ends up different from its start. "P3" leaves
      // everything as it was, so its dirty rectangle must stay empty.
      changed |= !want[i].visible || want[i].cell != 0 || want[i].x != 100 * i || want[i].y != 0;
    }
    // A dirty rectangle is how changes reach the screen, so a changed sprite must leave a
    // non-empty one.
    EXPECT_EQ(!isDirtyRectEmpty(e->screen.dirtyRect), changed) << c.name << ": changes are marked to be shown";
  }
}

// ---- what a wait reports

struct WaitRow {
  // Each row runs one game through play and reads %0 after the wait.
  const char* name;
  const char* define;
  const char* body;   // before `btnwait %0`
  const char* input;  // after the wait into the button wait
  int32_t result;
};

// Each row appends `btnwait %0` to its body. It stops at the first game that fails to run, since
// %0 would mean nothing after that.
void expectResults(const std::vector<WaitRow>& rows) {
  for (const WaitRow& r : rows) {
    RunResult run = play(r.define, std::string(r.body) + "btnwait %0\n", r.input);
    ASSERT_EQ(run.status, 0) << r.name << "\n" << run.err;
    EXPECT_EQ(run.num(0), r.result) << r.name;
  }
}

// Sprite 1 covers (100-139, 100-119) and sprite 2 covers (120-159, 110-129). Their overlap at
// (125, 115) reports 2, the later entry. A timeout reports -5 under usewheel because -2 is then
// wheel up, and btnarea reports -4 once the pointer crosses its line.
TEST(ButtonWait, MouseWheelAndTimeouts) {
  expectResults({
      {"click on a button", "", "", "click 105 105\n", 1},
      {"overlap: the later button", "", "", "click 125 115\n", 2},
      {"a move lights, the click reports", "", "", "move 105 105\nwait 50\nclick\n", 1},
      {"click on nothing", "", "", "click 5 5\n", 0},
      {"right click", "", "", "rclick 105 105\n", -1},
      {"wheel up", "usewheel", "", "wheel +1\n", -2},
      {"wheel down", "usewheel", "", "wheel -1\n", -3},
      {"the wheel without usewheel", "", "", "wheel -1\nclick 5 5\n", 0},
      {"timeout", "", "btntime 300\n", "", -2},
      {"timeout with usewheel", "usewheel", "btntime 300\n", "", -5},
      {"btntime 0", "", "btntime 0\n", "", -2},
      {"getmouseover: hovering is enough", "", "getmouseover 2,5\n", "move 105 105\nwait 50\nmove 125 115\n", 2},
      {"btndown: the press", "", "btndown 1\n", "click 105 105\n", 1},
      {"btnarea: above the line", "", "btnarea 50\n", "move 300 40\n", -4},
      {"btnarea: below the line", "", "btnarea -400\n", "move 300 300\nwait 50\nmove 300 401\n", -4},
      {"btnarea: inside", "", "btnarea 50\n", "move 300 60\nwait 50\nclick 5 60\n", 0},
  });
}

// Most keys report only when their get... switch is on. Without one, a key either does nothing (a
// later click on nothing gives 0) or acts as a click on the lit button, as Enter and Space do.
TEST(ButtonWait, KeySwitches) {
  expectResults({
      {"PageUp needs a switch", "", "", "key PageUp\nwait 50\nclick 5 5\n", 0},
      {"getpageup", "", "getpageup\n", "key PageUp\n", -12},
      {"getpage: PageUp", "", "getpage\n", "key PageUp\n", -12},
      {"getpage: PageDown", "", "getpage\n", "key PageDown\n", -13},
      {"getinsert", "", "getinsert\n", "key Insert\n", -50},
      {"getzxc: Z", "", "getzxc\n", "key z\n", -51},
      {"getzxc: X", "", "getzxc\n", "key x\n", -52},
      {"getzxc: C", "", "getzxc\n", "key c\n", -53},
      {"Enter is a click without getenter", "", "", "move 105 105\nwait 50\nkey Return\n", 1},
      {"getenter", "", "getenter\n", "move 105 105\nwait 50\nkey Return\n", -19},
      {"gettab", "", "gettab\n", "key Tab\n", -20},
      {"getfunction: F1", "", "getfunction\n", "key F1\n", -21},
      {"getfunction: F10", "", "getfunction\n", "key F10\n", -30},
      {"getfunction: F12", "", "getfunction\n", "key F12\n", -32},
      {"getcursor: Up", "", "getcursor\n", "key Up\n", -40},
      {"getcursor: Right", "", "getcursor\n", "key Right\n", -41},
      {"getcursor: Down", "", "getcursor\n", "key Down\n", -42},
      {"getcursor: Left", "", "getcursor\n", "key Left\n", -43},
      {"useescspc: Esc", "useescspc", "", "key Escape\n", -10},
      {"useescspc: Space", "useescspc", "", "move 105 105\nwait 50\nkey space\n", -11},
      {"spclclk: Space clicks", "useescspc", "spclclk\n", "move 105 105\nwait 50\nkey space\n", 1},
      {"Space clicks without useescspc", "", "", "move 105 105\nwait 50\nkey space\n", 1},
      {"escoutcursor with nothing lit", "useescspc", "escoutcursor 5,5\n", "key Escape\n", -10},
      {"escoutcursor over a button", "useescspc", "escoutcursor 5,5\n",
       "move 105 105\nwait 50\nkey Escape\nwait 50\nclick\n", 0},
      {"Down points at the first button", "", "", "key Down\nwait 50\nkey Return\n", 1},
      {"Down twice: the second", "", "", "key Down\nwait 200\nkey Down\nwait 50\nkey Return\n", 2},
      {"Up comes round to the last", "", "", "key Up\nwait 50\nkey Return\n", 2},
  });
}

// The page's `<n...>` runs become text buttons 1 and 2. textspeed 0 shows them before the wait
// starts, and a full-screen table button 9 tests which layer wins.
TEST(ButtonWait, TextButtonsAndTheTable) {
  const std::string page = "<1あいう>　<2かき>\n";
  const std::vector<WaitRow> rows = {
      {"text button", "", "", "click 40 25\n", 1},
      {"second text button", "", "", "click 150 25\n", 2},
      {"text button over a table button", "", "btn 9,0,0,640,480,0,0\n", "click 40 25\n", 1},
      {"the table button beside it", "", "btn 9,0,0,640,480,0,0\n", "click 300 300\n", 9},
      {"textbtnoff", "", "textbtnoff\nbtn 9,0,0,640,480,0,0\n", "click 40 25\n", 9},
  };
  // Each row runs textbtnwait instead of btnwait, after printing the page.
  for (const WaitRow& r : rows) {
    RunResult run = play(r.define, "textspeed 0\n" + page + r.body + "textbtnwait %0\n", r.input);
    ASSERT_EQ(run.status, 0) << r.name << "\n" << run.err;
    EXPECT_EQ(run.num(0), r.result) << r.name;
  }
}

// Input is three clicks 100 ms apart: sprite 1, sprite 2, sprite 1. The first lands in btnwait2,
// which keeps the table, and the second in btnwait, which empties it. The third hits an empty
// table and gives 0.
TEST(ButtonWait, TableLifetimeAndState) {
  // btnwait empties the table after a button; btnwait2 keeps it; spbtn2
  // replaces the entry of its number; the timer and the dump section.
  RunResult run = play("",
                       "btnwait2 %1\nbtnwait %2\ngetbtntimer %3\nbtnwait %4\n"
                       "spbtn 1,1\nspbtn2 2,1\nspbtn 1,5\nbtntime 100\nbtnwait2 %5\n",
                       "click 105 105\nwait 100\nclick 125 115\nwait 100\nclick 105 105\n");
  // The last btnwait2 gets no click, so btntime 100 ends it with -2.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.num(1), 1);
  EXPECT_EQ(run.num(2), 2);
  // getbtntimer is expected near the 100 ms that passed between the first and second clicks.
  EXPECT_GE(run.num(3), 95);
  EXPECT_LE(run.num(3), 110);
  EXPECT_EQ(run.num(4), 0) << "the table was emptied";
  EXPECT_EQ(run.num(5), -2);
  // run.state holds the engine's dumped state; its buttons section shows the table left by the
  // last wait.
  const nlohmann::json& b = run.state["buttons"];
  ASSERT_EQ(b["count"], 2) << "spbtn2 replaced entry 1 in place";
  EXPECT_EQ(b["table"][0]["number"], 1);
  // sprite 2 at (120, 110) with a 40 x 20 cell gives inclusive right 159 and bottom 129.
  EXPECT_EQ(b["table"][0]["rect"], nlohmann::json::parse("[120, 110, 159, 129]")) << "over sprite 2";
  EXPECT_EQ(b["table"][0]["kind"], "sprite");
  EXPECT_EQ(b["table"][1]["number"], 5);
  EXPECT_EQ(b["lastResult"], -2);
}

// A silent 8-bit mono WAV file of `ms` milliseconds.
void writeSilentWav(const std::string& hostPath, uint32_t ms) {
  // At 8000 one-byte samples per second, 3000 ms gives 8000 * 3000 / 1000 = 24000 data bytes.
  constexpr uint32_t kRate = 8000;
  const uint32_t bytes = kRate * ms / 1000;
  // Appends v as n little-endian bytes, the byte order of RIFF fields.
  auto le = [](std::string& s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
  };
  std::string w = "RIFF";
  // The RIFF size counts everything after its own field: the 36 header bytes that follow plus the
  // data.
  le(w, 36 + bytes, 4);
  w += "WAVEfmt ";
  // fmt chunk of 16 bytes: PCM (1), one channel, 8000 Hz, byte rate 8000 and block align 1 (one
  // byte per frame), 8 bits per sample.
  le(w, 16, 4), le(w, 1, 2), le(w, 1, 2), le(w, kRate, 4), le(w, kRate, 4), le(w, 1, 2), le(w, 8, 2);
  w += "data";
  le(w, bytes, 4);
  // 128 is the midpoint of unsigned 8-bit PCM, so every sample is silence.
  w += std::string(bytes, char(128));
  std::ofstream(hostPath, std::ios::binary) << w;
}

TEST(ButtonWait, Btntime2WaitsForTheVoice) {
  // A voice of 3 s on channel 0: btntime2's timeout waits for it to end,
  // btntime's does not, and a looping voice never holds it.
  for (const char* play : {"dwave 0,\"voice.wav\"", "dwaveloop 0,\"voice.wav\""}) {
    // Both loop variants run the same script; loop picks which timing the btntime2 wait must show.
    const bool loop = std::string(play).find("loop") != std::string::npos;
    TempGame game(std::string(";mode640\n*define\ngame\n*start\n") + play +
                  "\nresettimer\nbtntime2 300\nbtnwait %0\ngettimer %1\n"
                  "resettimer\nbtntime 300\nbtnwait %2\ngettimer %3\nend\n");
    writeSilentWav(game.path("voice.wav"), 3000);
    // Runs the engine in this process so the script's number variables can be read straight after
    // runProgram returns.
    testkit::InProcessGame run(game);
    run.e().policy.maxMs = 20000;
    runProgram(run.e());
    // %0 and %2 are the wait results, %1 and %3 the gettimer readings taken after each wait.
    const int32_t* v = run.e().vars.numVars;
    EXPECT_EQ(v[0], -2) << "loop " << loop;
    EXPECT_EQ(v[2], -2) << "loop " << loop;
    if (loop) {
      EXPECT_LT(v[1], 400) << "a looping voice does not hold the timeout";
    } else {
      // The 3000 ms voice outlasts the 300 ms timeout, so a non-looping voice should hold btntime2
      // to about 3 s.
      EXPECT_GE(v[1], 2900) << "btntime2 waited for the voice";
      EXPECT_LT(v[1], 3200);
    }
    EXPECT_GE(v[3], 300);
    EXPECT_LT(v[3], 400) << "btntime never waits for it";
  }
}

// 511 btn entries fit. The 512th ends the game with an overflow error box, and %1 = 512 shows the
// loop got that far.
TEST(ButtonTable, FiveHundredElevenEntriesAndNoMore) {
  TempGame ok(";mode640\n*define\ngame\n*start\nbtndef clear\nfor %1 = 1 to 511\nbtn %1,0,0,1,1,0,0\nnext\nend\n");
  RunResult run = runGame(ok);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.state["buttons"]["count"], 511);
  TempGame over(";mode640\n*define\ngame\n*start\nbtndef clear\nfor %1 = 1 to 512\nbtn %1,0,0,1,1,0,0\nnext\nend\n");
  run = runGame(over);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.title, "エラー");
  EXPECT_EQ(run.message, "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？");
  EXPECT_EQ(run.num(1), 512);
}

TEST(ButtonCommands, BadInputReports) {
  // The shared prefix clears the table. Each row appends one bad line and expects that error title
  // and message.
  testkit::expectReports(";mode640\n*define\ngame\n*start\nbtndef clear\n",
                         {
                             {"btnwait into a string", "btnwait $0\n", "構文エラー", "btnwaitの第一引数は数字変数です。"},
                             {"btnwait2 into a string", "btnwait2 $0\n", "構文エラー", "btnwait2の第一引数は数字変数です。"},
                             {"textbtnwait", "textbtnwait 5\n", "構文エラー", "textbtnwaitの第一引数は数字変数です。"},
                             {"tbtnwait", "tbtnwait $1\n", "構文エラー", "tbtnwaitの第一引数は数字変数です。"},
                             {"getbtntimer", "getbtntimer $1\n", "構文エラー", "getbtntimerの第一引数は数字変数です。"},
                             {"isdown", "isdown $1\n", "構文エラー", "isdownの引数は数字変数です。"},
                             {"sprite out of range", "spbtn 1000,1\n", "エラー", "スプライト番号1000は使えません。（0～999）"},
                             {"negative sprite", "exbtn -1,1,\"C1\"\n", "エラー", "スプライト番号-1は使えません。（0～999）"},
                             {"overlong number", "spstr \"P1C1234567890123456789\"\n", "構文エラー",
                              "数字が長すぎます。:123456789012345678"},
                             {"btndef with a missing picture", "btndef \"none.bmp\"\n", "ロードエラー",
                              "ファイルnone.bmpを開けません。"},
                         });
}

TEST(ButtonCommands, OddInputNeverCrashes) {
  // Absurd rectangles, sprites without pictures, wrong exbtn forms (shown
  // in a box, the game goes on) and sources outside the picture.
  TempGame game;
  // b.bmp also serves as the btndef picture, giving the btn sources real pixels.
  writeButtonPicture(game, "b.bmp");
  // Extreme rectangles and sources must not crash. btn 3 covers the whole 640 x 480 screen, so the
  // click at (300, 300) reports 3.
  game.write("0.txt",
             ";mode640\n*define\ngame\n*start\n"
             "btndef \"b.bmp\"\n"
             "btn 1,2147483647,2147483647,2147483647,2147483647,0,0\n"
             "btn 2,-2147483647,-2147483647,2147483647,2147483647,-5,-2147483647\n"
             "btn 3,0,0,640,480,100000,-100000\n"
             "spbtn 7,4\nexbtn 8,5,\"C1\"\nspbtn2 9,6\n"
             "lsp 1,\":l/2,0,3;b.bmp\",100,100\n"
             "exbtn 1,7,\"P1,1Q\x82\xa0S3,(x\"\n"
             "exbtn_d \"M999,1,1C0-999\"\n"
             "btnwait2 %0\nend\n");
  // The moves pass over nothing and over sprite 1, whose exbtn string is malformed, before the
  // click on btn 3.
  game.write("input.txt", kInWait + "move 1 1\nwait 30\nmove 105 105\nwait 30\nclick 300 300\n");
  RunResult run = runGame(game, {"--input", game.path("input.txt"), "--max-ms", "20000"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Five entries are expected: btn 1-3, spbtn2 9,6, and exbtn on sprite 1, the only loaded sprite;
  // spbtn 7,4 and exbtn 8,5 define nothing.
  EXPECT_EQ(run.num(0), 3);
  EXPECT_EQ(run.state["buttons"]["count"], 5) << "sprites without pictures define nothing, spbtn2 does";
  // The malformed form is reported in run.err starting from where it went wrong, and the game
  // still reaches the click.
  EXPECT_NE(run.err.find("拡張ボタン指定が間違っています：P1,1Q"), std::string::npos) << run.err;
}

// ---- looks

TEST(ButtonGolden, HoverLooks) {
  // In 320 mode, sprite 1 is exbtn 1, sprites 5 and 6 are what its string changes, and btn 2 is an
  // image button.
  TempGame game;
  writeButtonPicture(game, "b.bmp");
  // The active looks of the image button: a yellow block at (0, 20) of the picture.
  testkit::writePicture(game.path("looks.bmp"), 60, 40, [](int32_t, int32_t y) { return y < 20 ? 0x000000u : 0xF0F040u; });
  game.write("0.txt",
             ";mode320\n*define\ngame\n*start\n"
             "bg \"#304050\",1\n"
             "lsp 1,\":l/2,0,3;b.bmp\",20,20\n"
             "lsp 5,\":l/2,0,3;b.bmp\",200,20\n"
             "lsp 6,\":l/2,0,3;b.bmp\",200,80\n"
             "print 1\n"
             "btndef \"looks.bmp\"\n"
             "exbtn_d \"C5\"\n"
             "exbtn 1,1,\"P5,1M6,240,120\"\n"
             "btn 2,20,150,60,20,0,20\n"
             "btnwait %0\nend\n");
  // Each frame is taken 900 ms into a run: the pointer off every button, over sprite button 1, and
  // over image button 2 after passing sprite 1.
  testkit::GoldenTable golden("buttons");
  golden.check("nothing-hovered", testkit::frameWithInput(game, "wait 700\nmove 300 230\n", 900));
  golden.check("exbtn-hovered", testkit::frameWithInput(game, "wait 700\nmove 25 25\n", 900));
  golden.check("image-hovered", testkit::frameWithInput(game, "wait 700\nmove 25 25\nwait 50\nmove 25 155\n", 900));
}

// ---- the title-screen fixture

TEST(TitleScreen, DrivenByMovesAndClicks) {
  // Each case drives the title_screen fixture and checks the string it chose in $0 and which
  // sprite was left lit.
  const struct {
    const char* name;
    const char* input;
    const char* chosen;  // $0 after the title screen
    int32_t lit;         // the sprite left in its lit look (cell 1), 0: none
  } cases[] = {
      {"start", "wait 700\nmove 330 200\nwait 100\nclick 330 200\n", "start", 1},
      {"load, after passing over start", "wait 700\nmove 330 200\nwait 100\nmove 330 260\nwait 100\nclick\n", "load", 2},
      {"quit with the keyboard", "wait 700\nkey Down\nwait 200\nkey Down\nwait 200\nkey Down\nwait 50\nkey Return\n",
       "quit", 3},
      {"no input: the demo after the timeout", "", "demo", 0},
      {"a right click", "wait 700\nrclick\n", "back", 0},
  };
  for (const auto& c : cases) {
    testkit::TempDir dir;
    const std::string input = dir.path("input.txt");
    std::ofstream(input) << c.input;
    // The fixture gets a 30000 ms cap, above the play helper's 20000 ms.
    RunResult run = testkit::runFixture("title_screen", {"--input", input, "--max-ms", "30000"});
    ASSERT_EQ(run.status, 0) << c.name << "\n" << run.err;
    EXPECT_EQ(run.str(0), c.chosen) << c.name;
    // Every sprite in the dumped scene must be at cell 1 exactly when it is the lit one, and at
    // cell 0 otherwise.
    for (const nlohmann::json& sprite : run.state["scene"]["sprites"])
      EXPECT_EQ(sprite["cell"], sprite["number"] == c.lit ? 1 : 0) << c.name << " sprite " << sprite["number"];
    // Only the run with no input, which ends on the timeout, must have run the clock to at least
    // 5500 ms. For the others the bound is 0, which every reading meets.
    EXPECT_GE(run.state.value("clockMs", 0), c.lit == 0 && c.input[0] == '\0' ? 5500 : 0) << c.name;
  }
}

}  // namespace
