// Start-up, the start-up cycle and shutdown, and the define-block commands
// that switch program-wide modes.
#include "app/startup.h"

#include <cstdio>

#include "app/dump_state.h"
#include "app/events.h"
#include "archive/archive.h"
#include "app/menu.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "text/text_window.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/values.h"
#include "graphics/effects.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "engine/variable_commands.h"
#include "platform/platform.h"
#include "save/persistent.h"

namespace {

constexpr uint32_t kStartupPauseMs = 500;  // shown window, before the game starts

// config.txt: a line beginning with "cdfadeoff" stops CD audio at once instead of fading it.
void readConfigFile(Engine& e) {
  std::string path = plat::findFile("config.txt");
  std::vector<uint8_t> bytes;
  if (path.empty() || !plat::readFile(path, bytes)) return;
  std::string text(bytes.begin(), bytes.end());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    if (text.compare(pos, 9, "cdfadeoff") == 0) e.app.cdFadeOff = 1;
    pos = end + 1;
  }
}

void createScreen(Engine& e) {
  createScreenBuffers(e.screen, e.app.screenWidth, e.app.screenHeight);
}

}  // namespace

void presentDisplay(Engine& e) {
  const Surface& d = e.screen.displaySurface;
  if (!d.hasImage) return;
  plat::presentFrame({d.bitmap.pixels.data(), d.bitmap.width, d.bitmap.height, d.bitmap.stride});
}

void assignCycleDefaults(Engine& e) {
  // What outlives a cycle: the run's options, the one-time settings, global
  // variables and the logs.
  App kept = e.app;
  e.app = App{};
  e.app.cdFadeOff = kept.cdFadeOff;
  e.app.debugMarker = kept.debugMarker;
  e.app.fullScreen = kept.fullScreen;
  e.app.cycleCount = kept.cycleCount;
  int64_t steps = e.loop.steps;
  e.loop = LoopState{};
  e.loop.steps = steps;
  e.traps = TrapState{};
  e.input = InputState{};
  e.readTextMarkingOn = 1;
  clearDeclarations(e);
  e.scene = SceneState{};
  e.effects = EffectState{};
  e.images = ImageState{};  // the define block names its decoders and modes again
  startArchiveCycle(e);
  seedRandom(e, plat::nowMs());
}

void runStartupCycle(Engine& e) {
  assignCycleDefaults(e);
  ++e.app.cycleCount;
  int32_t oldWidth = e.app.screenWidth, oldHeight = e.app.screenHeight;
  loadScript(e);
  clearDispatchCache(e);
  if (e.app.cycleCount == 1) plat::openWindow(e.app.screenWidth, e.app.screenHeight);
  else if (oldWidth != e.app.screenWidth || oldHeight != e.app.screenHeight) {
    plat::resizeWindow(e.app.screenWidth, e.app.screenHeight);
  }
  startMenuCycle(e);
  createScreen(e);
  startTextCycle(e);
  clearLocalVariables(e);
  // Global variables come from "gloval.sav" once; later cycles keep the values
  // in memory, which are newer than the file until it is written at exit.
  if (e.app.cycleCount == 1) loadGlobalVariables(e);
  e.readText.assign(size_t(e.script.length()) / 8 + 1, 0);
  e.loop.resetRequested = 0;
  buildLabelTable(e);
  std::string saveDirBefore = e.app.saveDir;
  runMainLoop(e, 1);
  // `savedir` in the define block moves the save folder: the global
  // variables of the first cycle come from the new one.
  if (e.app.cycleCount == 1 && e.app.saveDir != saveDirBefore) loadGlobalVariables(e);
  buildArchiveIndexAtGameStart(e);
  presentDisplay(e);
  for (uint32_t waited = 0; waited < kStartupPauseMs; waited += 10) {
    plat::sleepMs(10);
    pollWait(e);
  }
  while (!e.loop.resetRequested) {
    resetToStart(e);
    plat::sleepMs(5);
    runMainLoop(e, 0);
  }
}

int runProgram(Engine& e) {
  if (!plat::acquireInstanceLock()) {
    plat::messageBox("起動エラー", "同時に二つ実行しないでください", plat::Buttons::Ok, plat::Icon::Error);
    e.exitInfo = {2, "error", "起動エラー", "同時に二つ実行しないでください"};
    return 2;
  }
  seedRandom(e, plat::nowMs());
  readConfigFile(e);
  e.app.debugMarker = plat::fileExists("trace.907") ? 1 : 0;
  try {
    for (;;) runStartupCycle(e);
  } catch (const ScriptError& err) {
    e.exitInfo = {1, "error", err.title, err.message};
    // Stop the game before the box, like the original: the box shows the report.
    std::string bodyUtf8 = plat::cp932ToUtf8(err.body);
    plat::messageBox(err.title, bodyUtf8, plat::Buttons::Ok, plat::Icon::Error);
  } catch (const ProgramExit& ex) {
    e.exitInfo = {ex.status, ex.reason, "", ""};
  }
  savePersistentData(e);
  plat::releaseInstanceLock();
  return e.exitInfo.status;
}

namespace {

// definereset: stop the music and run the whole start-up cycle again.
void cmdDefinereset(Engine& e) { e.loop.resetRequested = 1; }

// game: end the define block.
void cmdGame(Engine& e) {
  applyGameMenu(e);
  e.loop.gameStarted = 1;
}

void cmdModeExt(Engine& e) { e.app.modes.ext = 1; }
void cmdModeWaveDemo(Engine& e) { e.app.modes.waveDemo = 1; }
void cmdUsewheel(Engine& e) { e.app.modes.useWheel = 1; }
void cmdUseescspc(Engine& e) { e.app.modes.useEscSpc = 1; }
void cmdNodv(Engine& e) { e.app.modes.noDv = 1; }
void cmdCtrlalt(Engine& e) { e.app.modes.ctrlAlt = 1; }
void cmdModeMerilo(Engine& e) { e.app.modes.merilo = 1; }
void cmdModeOvan(Engine& e) { e.app.modes.ovan = 1; }
void cmdErrorsave(Engine& e) { e.app.errorSaveOn = 1; }

// savedir "folder": saves and the persistent files go there; the log file
// names are formed before the trailing '\' is removed.
void cmdSavedir(Engine& e) {
  std::string dir;
  readString(e, dir);
  e.app.fileLogName = dir + "\\Lumoflog.dat";
  e.app.labelLogName = dir + "\\Lumollog.dat";
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  e.app.saveDir = dir;
}

// versionstr "line 1", "line 2": the About box text.
void cmdVersionstr(Engine& e) {
  std::string a, b;
  readString(e, a);
  expectComma(e);
  readString(e, b);
  e.app.versionText1 = a.substr(0, 255);
  e.app.versionText2 = b.substr(0, 255);
}

void cmdMinimizewindow(Engine& e) { plat::minimizeWindow(); }

const CommandDef kDefs[] = {
    {"game", cmdGame}, {"definereset", cmdDefinereset}, {"mode_ext", cmdModeExt},
    {"mode_wave_demo", cmdModeWaveDemo}, {"usewheel", cmdUsewheel}, {"useescspc", cmdUseescspc},
    {"nodv", cmdNodv}, {"ctrlalt", cmdCtrlalt}, {"errorsave", cmdErrorsave}, {"savedir", cmdSavedir},
    {"mode_merilo", cmdModeMerilo}, {"mode_ovan", cmdModeOvan}, {"versionstr", cmdVersionstr},
    {"minimizewindow", cmdMinimizewindow},
};

}  // namespace

const CommandGroup kStartupCommands = makeCommandGroup(kDefs);
