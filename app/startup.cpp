// Start-up, the start-up cycle and shutdown, and the define-block commands
// that switch program-wide modes.
#include "app/startup.h"

#include <cstdio>

#include "app/app.h"
#include "app/dump_state.h"
#include "app/environment.h"
#include "app/events.h"
#include "app/menu.h"
#include "archive/archive.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/trace.h"
#include "engine/values.h"
#include "engine/variable_commands.h"
#include "engine/wait.h"
#include "graphics/draw.h"
#include "graphics/effects.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "interp/main_loop.h"
#include "ui/save_game.h"
#include "platform/platform.h"
#include "plugin/plugin.h"
#include "save/persistent.h"
#include "save/save_state.h"
#include "sound/sound.h"
#include "text/click_wait.h"
#include "text/environment.h"
#include "text/text_window.h"
#include "ui/choices.h"
#include "ui/buttons.h"

namespace {

constexpr uint32_t kStartupPauseMs = 500;   // shown window, before the game starts
constexpr uint32_t kGameStartPauseMs = 5;  // before each start of the game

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
    if (text.compare(pos, 9, "cdfadeoff") == 0) e.sound.cdFadeOff = 1;
    pos = end + 1;
  }
}

const char* exitReasonName(ExitReason reason) {
  switch (reason) {
    case ExitReason::End: return "end";
    case ExitReason::Quit: return "quit";
    case ExitReason::Limit: return "limit";
    case ExitReason::Signal: return "signal";
  }
  return "end";
}

// The script's header decides the screen's and the window's size (divided
// by the run policy's divisor); a later cycle resizes the window when the
// size changed.
void applyScreenSize(Engine& e, const ScriptHeader& header) {
  const int32_t oldWidth = e.screen.width, oldHeight = e.screen.height;
  createScriptScreen(e, header);
  const int32_t width = e.screen.width, height = e.screen.height;
  if (e.app.cycleCount == 1) plat::openWindow(width, height);
  else if (oldWidth != width || oldHeight != height) plat::resizeWindow(width, height);
}

// The first presentation, then a pause with the window shown before the game starts.
void startupPause(Engine& e) {
  presentDisplay(e);
  waitUntil(e, plat::nowMs() + kStartupPauseMs);
}

// The records a cycle starts afresh, less what outlives a cycle.
void remakeCycleRecords(Engine& e) {
  // What outlives a cycle: the run's options, the one-time settings, global
  // variables, the read-text marks and the logs.
  AppState kept = std::move(e.app);
  e.app = AppState{};
  e.app.options = std::move(kept.options);
  e.app.exitInfo = std::move(kept.exitInfo);
  e.app.debugMarker = kept.debugMarker;
  e.app.cycleCount = kept.cycleCount;
  LoopState loop = LoopState{};
  loop.steps = e.loop.steps;
  loop.traceOn = e.loop.traceOn;  // the debug window lives until the program ends
  loop.dispatchCache = std::move(e.loop.dispatchCache);
  e.loop = std::move(loop);
  e.traps = TrapState{};
  e.buttons = ButtonState{};
  e.csv = CsvChannel{};  // closed, and the open mode back to its default
  bool answerClicks = e.input.answerClicks;
  e.input = InputState{};
  e.input.answerClicks = answerClicks;
  e.scene = SceneState{};
  e.effects = EffectState{};
  e.draw = DrawState{};
  e.images = ImageState{};  // the define block names its decoders and modes again
}

}  // namespace

void assignCycleDefaults(Engine& e) {
  // A new engine's records hold their start values already (the first cycle
  // would only make a thousand sprite slots again); a later cycle, after
  // `definereset`, makes them again.
  if (e.app.cycleCount > 0) remakeCycleRecords(e);
  startSaveCycle(e.save);
  startSoundCycle(e);
  clearDeclarations(e);
  startArchiveCycle(e);
  seedRandom(e, plat::nowMs());
}

void runStartupCycle(Engine& e) {
  assignCycleDefaults(e);
  readSaveDirFromEnvData(e);
  ++e.app.cycleCount;
  ScriptHeader header = loadScript(e);
  clearDispatchCache(e);
  applyScreenSize(e, header);
  startMenuCycle(e);
  startTextCycle(e);
  startChoiceCycle(e);
  clearLocalVariables(e);
  // Global variables come from "gloval.sav" once, over the new engine's
  // cleared ones; later cycles keep the values in memory, which are newer
  // than the file until it is written at exit.
  if (e.app.cycleCount == 1) loadGlobalVariables(e);
  e.loop.resetRequested = 0;
  buildLabelTable(e);
  std::string saveDirBefore = e.save.saveDir;
  runMainLoop(e, RunMode::Define);
  // `savedir` in the define block moves the save folder: the global
  // variables of the first cycle come from the new one, over cleared ones
  // (the define block may have set some).
  if (e.app.cycleCount == 1 && e.save.saveDir != saveDirBefore) {
    clearGlobalVariables(e);
    loadGlobalVariables(e);
  }
  loadNameLogs(e);
  buildArchiveIndexAtGameStart(e);
  applyEnvironment(e);
  startupPause(e);
  while (!e.loop.resetRequested) {
    resetToStart(e);
    waitUntil(e, plat::nowMs() + kGameStartPauseMs);
    runMainLoop(e, RunMode::Game);
  }
  // The next cycle starts from the defaults and replays envdata: it must
  // hold the player's settings as they are now.
  savePersistentData(e);
}

int runProgram(Engine& e) {
  if (!plat::acquireInstanceLock()) {
    plat::messageBox("起動エラー", "同時に二つ実行しないでください", plat::Buttons::Ok, plat::Icon::Error);
    e.app.exitInfo = {2, "error", "起動エラー", "同時に二つ実行しないでください"};
    return 2;
  }
  seedRandom(e, plat::nowMs());
  readConfigFile(e);
  startSoundDevices(e);
  e.app.debugMarker = plat::fileExists("trace.907") ? 1 : 0;
  setPluginEngine(&e);
  if (e.app.options.trace) openDebugWindow(e);
  try {
    for (;;) runStartupCycle(e);
  } catch (const ScriptError& err) {
    e.app.exitInfo = {1, "error", err.title, err.message};
    finalizeLayers(e);
    // `errorsave`: the last save point goes to its slot before the report.
    if (e.save.errorSaveOn && e.save.savePointPos >= 0) saveSlot(e, kErrorSaveSlot);
    silenceAllSound(e);
    // The game has stopped before the box appears: the box is the report.
    std::string bodyUtf8 = plat::cp932ToUtf8(err.body);
    plat::messageBox(err.title, bodyUtf8, plat::Buttons::Ok, plat::Icon::Error);
  } catch (const ProgramExit& ex) {
    e.app.exitInfo = {ex.status, exitReasonName(ex.reason), "", ""};
    finalizeLayers(e);
  }
  closeCsvChannel(e.csv);
  savePersistentData(e);
  plat::releaseInstanceLock();
  return e.app.exitInfo.status;
}

namespace {

// definereset: stop the music and run the whole start-up cycle again.
void cmdDefinereset(Engine& e) {
  stopMusic(e);
  e.loop.resetRequested = 1;
}

// game: end the define block.
void cmdGame(Engine& e) {
  applyGameMenu(e);
  e.loop.gameStarted = 1;
  initializeLayers(e);
}

void cmdModeExt(Engine& e) { e.app.modes.ext = 1; }
void cmdModeWaveDemo(Engine& e) { e.sound.waveDemo = 1; }
void cmdUsewheel(Engine& e) { e.input.useWheel = 1; }
void cmdUseescspc(Engine& e) { e.input.useEscSpc = 1; }
void cmdNodv(Engine& e) { e.sound.noDv = 1; }
void cmdCtrlalt(Engine& e) { e.input.skipNeedsAlt = 1; }
void cmdModeMerilo(Engine& e) { e.input.modeMerilo = 1; }
void cmdModeOvan(Engine& e) { e.scene.modeOvan = 1; }
void cmdErrorsave(Engine& e) { e.save.errorSaveOn = 1; }

// savedir "folder": saves and the persistent files go there; the log file
// names are formed before the trailing '\' is removed.
void cmdSavedir(Engine& e) {
  std::string dir;
  readString(e, dir);
  e.save.fileLogName = dir + "\\Lumoflog.dat";
  e.save.labelLogName = dir + "\\Lumollog.dat";
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  e.save.saveDir = dir;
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
    {"game", cmdGame}, {"automode", cmdModeExt}, {"definereset", cmdDefinereset}, {"mode_ext", cmdModeExt},
    {"mode_wave_demo", cmdModeWaveDemo}, {"usewheel", cmdUsewheel}, {"useescspc", cmdUseescspc},
    {"nodv", cmdNodv}, {"ctrlalt", cmdCtrlalt}, {"errorsave", cmdErrorsave}, {"savedir", cmdSavedir},
    {"mode_merilo", cmdModeMerilo}, {"mode_ovan", cmdModeOvan}, {"versionstr", cmdVersionstr},
    {"minimizewindow", cmdMinimizewindow},
};

}  // namespace

const CommandGroup kStartupCommands = makeCommandGroup(kDefs);
