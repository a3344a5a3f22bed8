// Plug-ins as a game uses them: one-shots and their results, layers drawing,
// ticking and answering messages, picture decoders, foreign archives and
// effects in libraries, every exported function called from a plug-in, the
// library cache's last slot, and the failures a script is told about.
#include "plugin/plugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "engine/engine.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "text/text_window.h"
#include "tests/test_support.h"

using testkit::TempGame;

namespace {

// A game folder with the test library of every kind as kit.so (and, for the
// failures, a library without the one-shot's or the layer's message entry).
TempGame kitGame(const std::string& scriptUtf8) {
  TempGame game(scriptUtf8);
  std::filesystem::copy_file(LUMORA_TEST_KIT_PLUGIN, game.path("kit.so"));
  std::filesystem::copy_file(LUMORA_TEST_SOUND_LIBRARY, game.path("snd.so"));
  return game;
}

// Runs a game in this process to its end and hands the engine to `check`.
template <class Check>
void playInProcess(const TempGame& game, Check&& check) {
  testkit::InProcessGame run(game);
  runProgram(run.e());
  check(run.e());
}

TEST(PluginOneShot, ResultsReachGetretAndOverlongTextIsCut) {
  TempGame game = kitGame(
      "*define\ngame\n*start\n"
      "exec_dll \"kit.dll/hello\"\ngetret %1\ngetret $1\n"
      "exec_dll \"kit.dll\"\ngetret %2\ngetret $2\n"  // no "/": an empty argument
      "exec_dll \"kit.dll/long\"\ngetret %3\ngetret $3\nend\n");
  testkit::RunResult run = testkit::runGame(game);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.num(1), 50);
  EXPECT_EQ(run.str(1), "hello");
  EXPECT_EQ(run.num(2), 0);
  EXPECT_EQ(run.str(2), "");
  EXPECT_EQ(run.num(3), 1000);
  EXPECT_EQ(run.str(3), std::string(LUMO_RESULT_TEXT_SIZE - 1, 'x'));
  EXPECT_NE(run.err.find("first 255 bytes are kept"), std::string::npos) << run.err;
}

TEST(PluginLayer, TheDumpListsEachLayerWithTheEntryPointsItHas) {
  TempGame game = kitGame("*define\nsetlayer 4,30,\"kit.dll\"\nsetlayer 9,0,\"snd.dll\"\ngame\n*start\nend\n");
  testkit::RunResult run = testkit::runGame(game);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json& layers = run.state["plugins"]["layers"];
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0], nlohmann::json({{"number", 4}, {"library", "kit.dll"}, {"interval", 30}, {"entries", "IFDTM"}}));
  EXPECT_EQ(layers[1], nlohmann::json({{"number", 9}, {"library", "snd.dll"}, {"interval", 0}, {"entries", "IF"}}));
}

TEST(PluginReports, FailuresAreReportedWithTheirReason) {
  const struct {
    const char* name;
    const char* script;
    const char* message;  // UTF-8; title "エラー" unless `title` is set
    const char* reason;   // part of stderr, or ""
    const char* title;
  } rows[] = {
      {"missing library", "game\n*start\nexec_dll \"nolib.dll/x\"\n", "exec_dllへのDLL指定が不正です", "nolib.so", "エラー"},
      {"no LumoPlugInMain", "game\n*start\nexec_dll \"snd.dll/x\"\n", "exec_dllへのDLL指定が不正です", "LumoPlugInMain",
       "エラー"},
      {"layer 32", "setlayer 32,0,\"kit.dll\"\n", "レイヤ番号が不正です", "", "エラー"},
      {"layer -1 message", "game\n*start\nlayermessage -1,\"x\"\n", "レイヤ番号が不正です", "", "エラー"},
      {"layer without Message", "setlayer 1,0,\"snd.dll\"\ngame\n*start\nlayermessage 1,\"x\"\n",
       "そのレイヤにはメッセージ関数がありません。", "", "エラー"},
      {"layer never set", "game\n*start\nlayermessage 2,\"x\"\n", "そのレイヤにはメッセージ関数がありません。", "", "エラー"},
      // A script error inside an exported function ends the run once the plug-in has returned.
      {"error inside a callback", "game\n*start\nexec_dll \"kit.dll/raise\"\n", "ファイルmissing.bmpを開けません。", "",
       "ロードエラー"},
      {"picture with a negative width", "spi \"kit|kit.dll\"\ngame\n*start\nlsp 1,\"neg.kit\",0,0\n", "ロード失敗!",
       "bad width", "エラー"},
  };
  for (const auto& r : rows) {
    TempGame game = kitGame(std::string("*define\n") + r.script + "end\n");
    game.write("neg.kit", "KITr -3 2");
    testkit::RunResult run = testkit::runGame(game);
    EXPECT_EQ(run.status, 1) << r.name;
    EXPECT_EQ(run.title, r.title) << r.name;
    EXPECT_EQ(run.message, r.message) << r.name;
    EXPECT_NE(run.err.find(r.reason), std::string::npos) << r.name << ": " << run.err;
  }
}

TEST(PluginLibraries, TheLastSlotIsTakenByFailuresToo) {
  // The decoder libraries looked for at start-up hold slots of their own.
  int32_t probed = 0;
  playInProcess(kitGame("*define\ngame\n*start\nend\n"), [&](Engine& e) { probed = e.libraries.used; });
  // Names that fail to load keep their slots: one slot left, kit.dll gets it; none left, it does not.
  for (int32_t left : {1, 0}) {
    const int32_t taken = plat::kLibraryCacheSlots - probed - left;
    TempGame game = kitGame("*define\nfor %1 = 1 to " + std::to_string(taken) +
                            "\nitoa $1,%1\nsetlayer 0,0,\"m\"+$1+\".dll\"\nnext\ngame\n*start\n"
                            "exec_dll \"kit.dll/ok\"\ngetret $2\nend\n");
    testkit::RunResult run = testkit::runGame(game);
    if (left == 1) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.str(2), "ok");
    } else {
      EXPECT_EQ(run.message, "exec_dllへのDLL指定が不正です");
      EXPECT_NE(run.err.find("all 256 library slots are taken"), std::string::npos) << run.err;
    }
  }
}

// The layer's script: green over the screen, then blue asked for while the
// timer says "nothing to redraw", then the timer asking for redraws.
constexpr const char* kLayerScript =
    "*define\nsetlayer 3,100,\"kit.dll/LOG\"\ngame\n*start\n"
    "layermessage 3,\"colour 00ff00\"\ngetret $1\nlsp 7,\"*3\",0,0\nprint 1\n"
    "layermessage 3,\"colour 0000ff\"\nwait 1000\n"
    "layermessage 3,\"timer 1\"\nwait 1000\n"
    "layermessage 3,\"ticks\"\ngetret %1\nend\n";

TEST(PluginLayer, DrawsTicksOnTheClockAndAnswersMessages) {
  std::string script = kLayerScript;
  TempGame game = kitGame("");
  script.replace(script.find("LOG"), 3, game.path("layer.log"));
  game.write("0.txt", script);
  // Timer returning 0: the blue asked for is not shown by the ticks.
  const int64_t beforeRedraws = testkit::clockAfter(game, "layermessage 3,\"timer 1\"");
  std::filesystem::remove(game.path("layer.log"));
  testkit::Frame waiting = testkit::runFrameAt(game, beforeRedraws - 1);
  EXPECT_EQ(waiting.pixels[0] | waiting.pixels[1] << 8 | waiting.pixels[2] << 16, 0x00ff00);
  std::filesystem::remove(game.path("layer.log"));
  playInProcess(game, [&](Engine& e) {
    EXPECT_EQ(e.app.exitInfo.status, 0) << e.app.exitInfo.message;
    EXPECT_EQ(e.vars.strVars[1], "coloured");
    // Timer returning 1: the next tick redraws the whole screen in blue.
    EXPECT_EQ(testkit::rgbAt(e.screen.displaySurface, 0, 0), 0x0000ffu);
    EXPECT_EQ(testkit::rgbAt(e.screen.displaySurface, 639, 479), 0x0000ffu);
    // About one tick per 100 ms over the two seconds the sprite was shown.
    EXPECT_GE(e.vars.numVars[1], 15);
    EXPECT_LE(e.vars.numVars[1], 21);
  });
  EXPECT_EQ(game.read("layer.log"), "Initialize\nFinalize\n");
}

TEST(PluginLayer, DrawingOutsideItsRectangleIsDropped) {
  TempGame game = kitGame(
      "*define\nsetlayer 3,0,\"kit.dll\"\ngame\n*start\n"
      "layermessage 3,\"colour 00ff00\"\nlsp 7,\"*3\",0,0\nprint 1\n"
      "layermessage 3,\"outside\"\nlsp 20,\"p.bmp\",100,100\nprint 1\nend\n");
  testkit::writePicture(game.path("p.bmp"), 4, 2, [](int32_t, int32_t) { return 0xff0000u; });
  testing::internal::CaptureStderr();
  playInProcess(game, [&](Engine& e) {
    EXPECT_EQ(e.app.exitInfo.status, 0) << e.app.exitInfo.message;
    // The layer scribbled over the whole scene; only the sprite's rectangle was its to draw.
    Surface& d = e.screen.displaySurface;
    int32_t wrong = 0;
    for (int32_t y = 0; y < d.bitmap.height; ++y)
      for (int32_t x = 0; x < d.bitmap.width; ++x) wrong += testkit::rgbAt(d, x, y) != 0x00ff00u;
    EXPECT_EQ(wrong, 0);
  });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("drew outside its rectangle"), std::string::npos) << err;
}

TEST(PluginLibraries, PicturesArchivesAndEffectsGoThroughTheirLibraries) {
  TempGame game = kitGame(
      "*define\nspi \"kit|kit.dll\"\narc \"data.pak|kit.dll\"\neffect 9,99,300,\"kit.dll/ff00ff\"\n"
      "setlayer 0,0,\"kit.dll\"\ngame\n*start\n"
      "lsp 1,\"a.kit\",0,0\nlsp 2,\"b.kit\",0,0\nreadfile $5,\"inner.txt\"\n"
      "bg white,9\nlayermessage 0,\"effect\"\ngetret $6\nend\n");
  game.write("a.kit", "KITr 3 2");
  // A picture and a text only the foreign archive holds.
  game.write("data.pak", "other=1\nb.kit=KITb 5 4\ninner.txt=hello from the archive");
  playInProcess(game, [&](Engine& e) {
    ASSERT_EQ(e.app.exitInfo.status, 0) << e.app.exitInfo.message;
    Surface& a = e.scene.sprites[1].surface;
    EXPECT_EQ(a.bitmap.width, 3);
    EXPECT_EQ(a.bitmap.height, 2);
    EXPECT_EQ(testkit::rgbAt(a, 2, 1), 0xff0000u);
    Surface& b = e.scene.sprites[2].surface;
    EXPECT_EQ(b.bitmap.width, 5);
    EXPECT_EQ(testkit::rgbAt(b, 0, 0), 0x0000ffu);
    EXPECT_EQ(e.vars.strVars[5], "hello from the archive");
    // The effect got its parameter, duration and rectangle; the scene is shown after it.
    EXPECT_EQ(e.vars.strVars[6], "ff00ff 300 0,0,639,479 1 1");
    EXPECT_EQ(testkit::rgbAt(e.screen.displaySurface, 320, 240), 0xffffffu);
  });
}

TEST(PluginExports, EveryExportAnswersAPlugin) {
  TempGame game = kitGame("");
  game.write("0.txt", "*define\ngame\n*start\nbg \"#102030\",1\nlsp 5,\":c;p.bmp\",0,0\n"
                      "exec_dll \"kit.dll/log " + game.path("exports.log") + "\"\n"
                      "exec_dll \"kit.dll/exports\"\ngetret %1\nend\n");
  // The sprite's top-left pixel differs from the rest, so a flipped copy shows.
  testkit::writePicture(game.path("p.bmp"), 4, 2, [](int32_t x, int32_t y) { return x == 0 && y == 0 ? 0xaabbccu : 0x112233u; });
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(writeArchive({{"inner.txt", {'1', '2', '3', '4', '5'}}}, 0, archive, error)) << error;
  game.write("arc.lar", std::string(archive.begin(), archive.end()), true);
  std::string face;
  playInProcess(game, [&](Engine& e) {
    EXPECT_EQ(e.app.exitInfo.status, 0) << e.app.exitInfo.message;
    face = e.text.selectedFace;
  });
  EXPECT_EQ(game.read("exports.log"),
            "window=1 size=640x480/480 dest=640x480/1920 src=640x480 fill=102030/1 clear=000000/1 bg=102030/1 "
            "bltbg=102030/1 sprite=4x2x1/1 bad=0 bltsp=aabbcc/1,000000 nulldc=0 drawsp=aabbcc drawsp2=112233 "
            "drawbg2=102030 render=aabbcc dib=4x2/1,1 lar=1/5/arc.lar,0 face=" + face +
            " refresh=1 events=0\n");
}

}  // namespace
