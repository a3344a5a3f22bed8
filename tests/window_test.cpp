// The main window on the headless backend: input turned into flags, every
// menu command's effect and check marks, full-screen menu reveal, the script's
// own menu bar, the questions and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/app.h"
#include "app/events.h"
#include "app/menu.h"
#include "graphics/scene.h"
#include "platform/glyphs.h"
#include "save/save_state.h"
#include "sound/sound.h"
#include "tests/test_support.h"
#include "text/text_output.h"
#include "text/text_window.h"

using namespace testkit;

namespace {

// Fetches a fresh list of checked ids from the engine on each call, so a check made right after a
// menu command sees that command's effect.
bool isChecked(const Engine& e, int32_t id) {
  std::vector<int32_t> ids = checkedMenuIds(e);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// An engine whose define block has just ended with `game` on the built-in bar.
struct WindowFixture {
  TempGame game;
  InProcessGame run{game};
  // Declared after `run` because members are built in declaration order; the reference must bind
  // to the engine that `run` already holds.
  Engine& e = run.e();
  WindowFixture() {
    // Runs the menu cycle and applies the game menu as the end of the define block would, so every
    // test begins from the built-in bar with its default marks.
    e.app.cycleCount = 1;
    startMenuCycle(e);
    applyGameMenu(e);
  }
};

// `windowY` copies `y`, so tests of the pointer row (the full-screen bar reveal) see the same row
// in both coordinates; `button` 1 is the left button and 3 the right one, as the cases below use
// them.
plat::InputEvent event(plat::EventType type, int32_t button = 0, int32_t x = 0, int32_t y = 0) {
  plat::InputEvent ev;
  ev.type = type;
  ev.button = button;
  ev.x = x;
  ev.y = y;
  ev.windowY = y;
  return ev;
}

// A key press with no button or position, so `mouseX` stays 0 after it.
plat::InputEvent keyDown(int32_t key) {
  plat::InputEvent ev = event(plat::EventType::KeyDown);
  ev.key = key;
  return ev;
}

}  // namespace

TEST(Window, BuiltinBarAfterGame) {
  WindowFixture f;
  // The default marks, read against the steps of the next test: 40003 window, 40004 default face,
  // 40008 default display, 40015 the middle speed between slow 40014 and fast 40016, 40017 sound
  // on, 40021 CD on.
  EXPECT_EQ(checkedMenuIds(f.e), (std::vector<int32_t>{40003, 40004, 40008, 40015, 40017, 40021}));
  EXPECT_EQ(f.e.app.menu.currentFontItem, 40004);
  // Without the extended mode the auto-mode item and the volume dialog go.
  const std::vector<plat::MenuItem>& bar = f.e.app.menu.bar;
  // Nine menus without `mode_ext`; the extended-mode test below expects ten, with a third volume
  // item 40024.
  ASSERT_EQ(bar.size(), 9u);
  EXPECT_EQ(bar[4].caption, "ボリューム");
  EXPECT_EQ(bar[4].items.size(), 2u);
  EXPECT_EQ(bar[6].caption, "CD-DA");
  // The Font menu lists the Japanese fixed-pitch faces before the default
  // entry, once they are first needed.
  EXPECT_EQ(bar[1].items.size(), 1u);
  listFontFaces(f.e);
  const plat::MenuItem& fonts = bar[1];
  ASSERT_GE(f.e.app.menu.fontNames.size(), 2u);
  EXPECT_EQ(fonts.items.back().id, 40004);
  EXPECT_EQ(fonts.items.size(), f.e.app.menu.fontNames.size() + 1);
  EXPECT_LE(f.e.app.menu.fontNames.size(), size_t(kMaxFontItems));
  // Each face item's id equals its index in `fontNames`, which is why running command 1 selects
  // `fontNames[1]` in the next test.
  for (size_t i = 0; i + 1 < fonts.items.size(); ++i) EXPECT_EQ(fonts.items[i].id, int32_t(i));
}

TEST(Window, MenuCommandsChangeSettingsAndCheckMarks) {
  WindowFixture f;
  Engine& e = f.e;
  const ReadingSettings& st = e.text.reading;
  const SoundState& sound = e.sound;
  // The steps run in order on one engine, and each meets the state the earlier ones left: the
  // third sets autoclick first, so 40007 is refused and 40008 keeps its mark, and the fourth
  // clears it again.
  struct Step {
    int32_t id;
    std::vector<int32_t> checked, unchecked;
    std::function<bool()> holds;
    const char* what;
    std::function<void()> before = {};  // state the command meets
  } steps[] = {
      {40007, {40007}, {40008}, [&] { return st.pageMode == 1; }, "page at a time"},
      {40008, {40008}, {40007}, [&] { return st.pageMode == 0; }, "default display"},
      {40007, {40008}, {40007}, [&] { return st.pageMode == 0; }, "page at a time refused under autoclick",
       [&] { e.text.autoclickOn = 1; }},
      {40008, {40008}, {40007}, [&] { return st.pageMode == 0; }, "autoclick off again",
       [&] { e.text.autoclickOn = 0; }},
      {40014, {40014}, {40015, 40016}, [&] { return st.textSpeedChoice == 0; }, "slow"},
      {40016, {40016}, {40014, 40015}, [&] { return st.textSpeedChoice == 2; }, "fast"},
      {40018, {40018}, {40017}, [&] { return sound.soundOn == 0; }, "sound off"},
      {40017, {40017}, {40018}, [&] { return sound.soundOn == 1; }, "sound on"},
      {40022, {40022}, {40021}, [&] { return sound.cdAudioOn == 0; }, "CD off"},
      {40021, {40021}, {40022}, [&] { return sound.cdAudioOn == 1; }, "CD on"},
      {40026, {}, {}, [&] { return e.save.readTextMarkingOn == 0; }, "read-text marking off"},
      {40025, {}, {}, [&] { return e.save.readTextMarkingOn == 1; }, "read-text marking on"},
      {40019, {}, {}, [&] { return e.input.autoMode == 1; }, "auto mode"},
      {40006, {}, {}, [&] { return e.input.skipMode == 1; }, "skip"},
      {1, {1}, {40004, 0}, [&] { return e.text.selectedFace == e.app.menu.fontNames[1] && e.app.menu.currentFontItem == 1; },
       "second face"},
      {40004, {40004}, {0, 1}, [&] { return e.text.selectedFace == e.text.defaultFace && e.app.menu.currentFontItem == 40004; }, "default face"},
      {40002, {40002}, {40003}, [&] { return plat::fullScreen() && e.app.menu.menuHidden == 1; }, "full screen"},
      {40029, {40003}, {40002}, [&] { return !plat::fullScreen() && e.app.menu.menuHidden == 0; }, "Alt+Enter back"},
      {40029, {40002}, {40003}, [&] { return plat::fullScreen(); }, "Alt+Enter again"},
      {40003, {40003}, {40002}, [&] { return !plat::fullScreen(); }, "window"},
      {40028, {}, {}, [&] { return e.loop.resetPending == 1; }, "reset (answered yes)"},
  };
  // Listed before the loop because the step with id 1 reads `fontNames[1]`.
  listFontFaces(e);  // the faces are listed when first needed
  ASSERT_GE(e.app.menu.fontNames.size(), 2u) << "needs two Japanese fixed-pitch faces (IPAGothic, IPAMincho)";
  // `before` runs ahead of the command, `holds` checks the state after it, then the marks named as
  // set and cleared are each checked.
  for (const Step& s : steps) {
    if (s.before) s.before();
    runMenuCommand(e, s.id);
    EXPECT_TRUE(s.holds()) << s.what;
    for (int32_t id : s.checked) EXPECT_TRUE(isChecked(e, id)) << s.what << ": " << id;
    for (int32_t id : s.unchecked) EXPECT_FALSE(isChecked(e, id)) << s.what << ": " << id;
  }
}

// Skip may start only when the current script position is marked as read.
TEST(Window, SkipStartsOnlyFromReadText) {
  WindowFixture f;
  Engine& e = f.e;
  // Four elements, all zero: nothing has been read yet, so the first command leaves skip mode off.
  e.save.readText.assign(4, 0);
  e.loop.scriptPos = 9;
  runMenuCommand(e, 40006);
  EXPECT_EQ(e.input.skipMode, 0);
  // Element 1, bit 1 is the mark this test uses for offset 9, the `scriptPos` set above.
  e.save.readText[1] = 1 << 1;  // offset 9 read
  runMenuCommand(e, 40006);
  EXPECT_EQ(e.input.skipMode, 1);
}

// Read marks exist only after `kidokuskip`. Without them the skip command and
// the n key start on text never read and skipping runs through it to the end;
// with them skipping stops at unread text (the run then waits until its limit).
TEST(Window, SkipWithoutReadMarksRunsThroughUnreadText) {
  // Status 0 means the script reached `end`; 3 is the status a run ends with when it reaches its
  // `--max-ms` limit.
  const struct {
    const char* what;
    const char* define;
    const char* input;
    int status;
  } rows[] = {
      {"menu, no read marks", "", "menu 40006", 0},
      {"n key, no read marks", "", "key n", 0},
      {"menu, kidokuskip", "kidokuskip\n", "menu 40006", 3},
      {"n key, kidokuskip", "kidokuskip\n", "key n", 3},
  };
  for (const auto& r : rows) {
    // Three lines of text, the first two waiting for a click (`@`) and the last ending the page;
    // unread text stops skipping only when `kidokuskip` is given.
    TempGame game(std::string("*define\n") + r.define + "game\n*start\nあ@\nい@\nう\\\nend\n");
    // The two-second wait lets the script reach its first wait before the skip arrives.
    game.write("input.txt", std::string("wait 2000\n") + r.input + "\n", true);
    RunResult run = runGame(game, {"--input", game.path("input.txt"), "--max-ms", "20000"});
    EXPECT_EQ(run.status, r.status) << r.what << "\n" << run.err;
  }
}

// The face chosen in the Font menu is the one text is drawn with from the next page on.
TEST(Window, FontMenuChoosesTheFaceOfTheNextPage) {
  WindowFixture f;
  Engine& e = f.e;
  // A one-line script gives the text cycle something to read.
  e.script.text = "\n";
  createScreenBuffers(e.screen, 640, 480);
  startTextCycle(e);
  e.input.answerClicks = true;
  e.scene.window.windowVisible = 1;
  listFontFaces(e);
  const std::vector<std::string>& names = e.app.menu.fontNames;
  auto mincho = std::find_if(names.begin(), names.end(), [](const std::string& name) {
    return plat::resolvedFontFamily(name).find("Mincho") != std::string::npos;
  });
  ASSERT_NE(mincho, names.end()) << "needs IPAMincho (fonts-ipafont-mincho)";
  // Draws the same character on a cleared page after the command and returns a copy of the text
  // layer's pixels.
  auto pageAfter = [&](int32_t menuId) {
    runMenuCommand(e, menuId);
    clearTextPage(e);
    showTextLine(e, cp932("永"), 0);
    return e.screen.textLayerSurface.bitmap.pixels;
  };
  // With the default face as the baseline, the Mincho face must give other pixels, and going back
  // to the default must give the same pixels again.
  const std::vector<uint8_t> gothic = pageAfter(40004);
  EXPECT_NE(pageAfter(int32_t(mincho - names.begin())), gothic);
  EXPECT_EQ(pageAfter(40004), gothic);
}

// The text-speed dialog shows the current speed within the script's range;
// opening it changes neither the speed nor the slow menu speed.
TEST(Window, TextSpeedDialogShowsTheCurrentSpeed) {
  // The speed shown is held inside the range, and the range is shown low to high: 150 in 0–100
  // shows as 100, 5 in 10–60 as 10, and a range given as 60, 10 shows as 10–60.
  const struct {
    int32_t min, max, speed;
    const char* shown;
  } rows[] = {
      {0, 100, 35, "文字速度=35 (0-100)"},
      {0, 100, 150, "文字速度=100 (0-100)"},
      {10, 60, 5, "文字速度=10 (10-60)"},
      {60, 10, 30, "文字速度=30 (10-60)"},
  };
  for (const auto& r : rows) {
    WindowFixture f;
    Engine& e = f.e;
    e.text.reading.textSpeedMin = r.min;
    e.text.reading.textSpeedMax = r.max;
    e.text.window.speed = r.speed;
    // On the headless backend the dialog writes its text to stderr, so the output is captured to
    // read what was shown.
    testing::internal::CaptureStderr();
    runMenuCommand(e, 40030);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(r.shown), std::string::npos) << err;
    EXPECT_EQ(e.text.window.speed, r.speed) << r.shown;
    // 40 is the slow menu speed, which opening the dialog must leave as it was.
    EXPECT_EQ(e.text.reading.menuSpeeds[0], 40) << r.shown;
  }
}

// Each case starts from a fresh fixture with the given skip and auto modes and one event.
TEST(Window, InputBecomesFlags) {
  struct Case {
    const char* what;
    int32_t skipBefore, autoBefore;
    plat::InputEvent ev;
    int32_t clicked, rightClicked, skipAfter, autoAfter, lastKey;
  } cases[] = {
      {"left release clicks", 0, 0, event(plat::EventType::ButtonUp, 1, 30, 40), 1, 0, 0, 0, 0},
      {"right release", 0, 0, event(plat::EventType::ButtonUp, 3, 30, 40), 0, 1, 0, 0, 0},
      {"left release in skip mode only ends it", 1, 0, event(plat::EventType::ButtonUp, 1), 0, 0, 0, 0, 0},
      {"left release in auto mode only ends it", 0, 1, event(plat::EventType::ButtonUp, 1), 0, 0, 0, 0, 0},
      {"right release in skip mode only ends it", 1, 1, event(plat::EventType::ButtonUp, 3), 0, 0, 0, 0, 0},
      {"space clicks and ends skip", 1, 0, keyDown(plat::KeySpace), 1, 0, 0, 0, ' '},
      {"Enter clicks", 0, 0, keyDown(plat::KeyReturn), 1, 0, 0, 0, '\r'},
      {"n skips", 0, 0, keyDown('n'), 0, 0, 1, 0, 'n'},
      {"a letter ends skip, keeps auto", 1, 1, keyDown('x'), 0, 0, 0, 1, 'x'},
      {"Escape is a character", 1, 0, keyDown(plat::KeyEscape), 0, 0, 0, 0, 27},
      {"wheel towards the user", 0, 0, [] { auto w = event(plat::EventType::Wheel); w.wheel = -1; return w; }(), 0, 0, 0,
       0, -120},
      {"a press does not click", 0, 0, event(plat::EventType::ButtonDown, 1, 5, 6), 0, 0, 0, 0, 0},
  };
  // The wheel case expects `lastKey` -120 for one step towards the user; Escape gives 27 and Enter
  // `'\r'`.
  for (const Case& c : cases) {
    WindowFixture f;
    InputState& in = f.e.input;
    in.skipMode = c.skipBefore;
    in.autoMode = c.autoBefore;
    handleEvent(f.e, c.ev);
    EXPECT_EQ(in.clicked, c.clicked) << c.what;
    EXPECT_EQ(in.rightClicked, c.rightClicked) << c.what;
    EXPECT_EQ(in.skipMode, c.skipAfter) << c.what;
    EXPECT_EQ(in.autoMode, c.autoAfter) << c.what;
    EXPECT_EQ(in.lastKey, c.lastKey) << c.what;
    // Every event, clicks and keys alike, leaves `mouseX` at the event's x; keys give 0, the
    // default.
    EXPECT_EQ(in.mouseX, c.ev.x) << c.what;
  }
  // Where `clickpos` says the player clicked: a press of either button, a left release;
  // a move is not a click.
  const struct {
    const char* what;
    plat::InputEvent ev;
    int32_t x, y;
  } positions[] = {
      {"left release", event(plat::EventType::ButtonUp, 1, 30, 40), 30, 40},
      {"left press", event(plat::EventType::ButtonDown, 1, 5, 6), 5, 6},
      {"right press", event(plat::EventType::ButtonDown, 3, 50, 60), 50, 60},
      {"a move", event(plat::EventType::MouseMove, 0, 9, 9), -1, -1},
  };
  // A fresh fixture for each row, so -1, the value before any click, shows that the move recorded
  // nothing.
  for (const auto& p : positions) {
    WindowFixture f;
    handleEvent(f.e, p.ev);
    EXPECT_EQ(f.e.input.lastClickX, p.x) << p.what;
    EXPECT_EQ(f.e.input.lastClickY, p.y) << p.what;
  }
}

// In a window the bar never hides; in full screen it shows while the pointer is on the 20 rows of
// the bar and hides below them.
TEST(Window, FullScreenBarFollowsThePointer) {
  WindowFixture f;
  Engine& e = f.e;
  handleEvent(e, event(plat::EventType::MouseMove, 0, 10, 5));
  EXPECT_EQ(e.app.menu.menuHidden, 0) << "in a window the bar never hides";
  runMenuCommand(e, 40002);
  ASSERT_TRUE(plat::fullScreen());
  EXPECT_EQ(e.app.menu.menuHidden, 1);
  const struct {
    int32_t row;
    int32_t hidden;
  } moves[] = {{19, 0}, {200, 1}, {0, 0}, {20, 1}};
  for (const auto& m : moves) {
    handleEvent(e, event(plat::EventType::MouseMove, 0, 10, m.row));
    EXPECT_EQ(e.app.menu.menuHidden, m.hidden) << "row " << m.row;
  }
  // Releasing Alt shows the hidden bar; 40003 returns to the window with the bar.
  plat::InputEvent altUp = event(plat::EventType::KeyUp);
  altUp.key = plat::KeyAlt;
  handleEvent(e, altUp);
  EXPECT_EQ(e.app.menu.menuHidden, 0);
  // The pointer moves to row 300 first, where the bar would hide, so the check after 40003 shows
  // that leaving full screen brings the bar back by itself.
  handleEvent(e, event(plat::EventType::MouseMove, 0, 10, 300));
  runMenuCommand(e, 40003);
  EXPECT_FALSE(plat::fullScreen());
  EXPECT_EQ(e.app.menu.menuHidden, 0);
  // With `deletemenu` the bar never appears.
  e.app.menu.menuBarRemoved = 1;
  runMenuCommand(e, 40002);
  handleEvent(e, event(plat::EventType::MouseMove, 0, 10, 3));
  EXPECT_EQ(e.app.menu.menuHidden, 1);
}

// Entries are listed in reverse order of `insertmenu`: the last inserted is first, and inside the
// `SUB` menu `FULL`, inserted after `WINDOW`, comes first.
TEST(Window, CustomBarIsListedBottomUpAndChecksFollowTheState) {
  TempGame game;
  game.write("0.txt",
             "*define\nresetmenu\n"
             "insertmenu \"終了\",END\n"
             "insertmenu \"リセット\",reset\n"
             "insertmenu \"表示\",SUB\n"
             "insertmenu \"ウィンドウ\",WINDOW,1\n"
             "insertmenu \"全画面\",FULL,1\n"
             "insertmenu \"書体\",FONT\n"
             "insertmenu \"速度\",TEXTSPEED\n"
             "game\n*start\nend\n");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json& w = r.state["window"];
  const nlohmann::json& menu = w["menu"];
  // Five top-level entries: the two items inserted with a trailing 1 go into the submenu, not onto
  // the bar.
  ASSERT_EQ(menu.size(), 5u) << w;
  EXPECT_EQ(menu[0]["caption"], "速度");
  EXPECT_EQ(menu[0]["id"], 40030);
  EXPECT_EQ(menu[1]["caption"], "書体");
  EXPECT_EQ(menu[1]["items"].back()["id"], 40004);
  EXPECT_EQ(menu[2]["caption"], "表示");
  EXPECT_EQ(menu[2]["items"][0]["id"], 40002);
  EXPECT_EQ(menu[2]["items"][1]["id"], 40003);
  EXPECT_EQ(menu[3]["id"], 40028);
  EXPECT_EQ(menu[4]["id"], 40001);
  // `game` brought the marks of the items present in line: window, default face.
  EXPECT_EQ(w["checked"], nlohmann::json::parse("[40003, 40004]"));
  EXPECT_EQ(w["currentFontItem"], 40004);
}

// `mode_ext` keeps the auto-mode menu (40019) as the seventh entry and adds volume item 40024 as
// the third item of the volume menu.
TEST(Window, ExtendedModeKeepsAutoModeAndVolume) {
  TempGame game;
  game.write("0.txt", "*define\nmode_ext\ngame\n*start\nend\n");
  RunResult r = runGame(game);
  const nlohmann::json& menu = r.state["window"]["menu"];
  ASSERT_EQ(menu.size(), 10u);
  EXPECT_EQ(menu[6]["id"], 40019);
  EXPECT_EQ(menu[4]["items"][2]["id"], 40024);
}

// The script commands set marks as the menu commands do: full screen 40002, page mode 40007, CD
// off 40022; auto mode adds no mark.
TEST(Window, MenuCommandsOfTheScriptAndTheirErrors) {
  TempGame game;
  game.write("0.txt", "*define\ngame\n*start\nmenu_full\nmenu_click_page\nmenu_cd_off\nmenu_automode\nend\n");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.state["window"]["fullScreen"], 1);
  EXPECT_EQ(r.state["window"]["menuHidden"], 1);
  EXPECT_EQ(r.state["window"]["checked"], nlohmann::json::parse("[40002, 40004, 40007, 40015, 40017, 40022]"));

  const struct {
    const char* what;
    const char* define;
    const char* message;
  } errors[] = {
      {"resetmenu twice", "resetmenu\nresetmenu\n", "resetmenuは一度だけしか使えません。"},
      {"insertmenu without resetmenu", "insertmenu \"a\",END\n", "resetmenuを使わないとメニューをカスタムできません。"},
      {"unknown keyword", "resetmenu\ninsertmenu \"a\",QUIT\n", "メニューカスタマイズ指定が間違っています。"},
  };
  // Each row rewrites `0.txt` in the same game directory; every fault ends with status 1 and an
  // `エラー` title.
  for (const auto& c : errors) {
    game.write("0.txt", std::string("*define\n") + c.define + "game\n*start\nend\n");
    r = runGame(game);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.state["exit"]["title"], "エラー") << c.what;
    EXPECT_EQ(r.state["exit"]["message"], c.message) << c.what;
  }
}

// `killmenu 0` removes the first menu, so the Font menu comes first and eight are left; `killmenu
// 99` removes nothing more, and `deletemenu` leaves the listed bar as it is.
TEST(Window, KillmenuAndDeletemenu) {
  TempGame game;
  game.write("0.txt", "*define\nkillmenu 0\nkillmenu 99\ndeletemenu\ngame\n*start\nend\n");
  RunResult r = runGame(game);
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json& menu = r.state["window"]["menu"];
  EXPECT_EQ(menu[0]["caption"], "フォント");
  EXPECT_EQ(menu.size(), 8u);
}

// `%200` counts the passes through `*start`: 1 after the first, 2 after the one reset answered
// yes, so the reset keeps this variable and the no answer restarts nothing.
TEST(Window, QuestionsAndDialogsFromTheMenu) {
  TempGame game;
  game.write("0.txt",
             "*define\nversionstr \"第一行\",\"第二行\"\ngame\n*start\nadd %200,1\n*loop\nwait 100\ngoto *loop\n");
  game.write("input.txt",
             "wait 1000\nmenu 40028\nanswer no\nwait 500\nmenu 40028\nanswer yes\nwait 500\n"
             "menu 40005\nmenu 40030\nmenu 40031\nmenu 40024\nmenu 40020\nwait 500\nclose\nanswer yes\n",
             true);
  RunResult r = runGame(game, {"--input", game.path("input.txt")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.state["exit"]["reason"], "quit");
  EXPECT_EQ(r.state["numVars"]["200"], 2) << "only the reset answered yes restarts the game";
  // Each question or dialog is written to stderr as its title in brackets followed by its text,
  // and questions add the answer given.
  const char* shown[] = {
      "[リセット確認] リセットしますか？\n  -> no\n",
      "[リセット確認] リセットしますか？\n  -> yes\n",
      "[バージョン情報] 第一行\n第二行\n",
      "[文字速度] 文字速度=20 (0-100)\n",
      "[オートモード速度] オートモード速度=1000 (0-10000)\n",
      "[ボリューム] 音声=100 (0-100) 効果音=100 (0-100) 音楽=100 (0-100)\n",
      "[演奏ドライブ選択] CD-DAを演奏するドライブ: *デフォルト",
      "[終了確認] 終了しますか？\n  -> yes\n",
  };
  // Each expected text need only appear somewhere in the output; their order is not checked.
  for (const char* s : shown) EXPECT_NE(r.err.find(s), std::string::npos) << s << "\n" << r.err;
}
