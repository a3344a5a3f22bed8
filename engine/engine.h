// The Engine record: the state of one running game. Free functions take
// `Engine& e` first.
//
// The engine core's own records are held here by value. Every other
// subsystem's record is declared in its own folder and held here by
// reference, so that a folder can use only the records of the layers below
// it: those are the only headers it is allowed to include. The program makes
// the records and binds them (app/engine_host.h).
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/csv.h"
#include "engine/error.h"
#include "engine/input.h"
#include "engine/labels.h"
#include "engine/script_buffer.h"
#include "engine/trace.h"
#include "engine/values.h"
#include "platform/library.h"

// Records of the layers above the core.
struct ArchiveSet;     // archive/archive.h
struct SaveState;      // save/save_state.h
struct SoundState;     // sound/sound.h
struct MovieState;     // sound/movie.h
struct ScreenBuffers;  // graphics/screen.h
struct SceneState;     // graphics/scene.h
struct EffectState;    // graphics/effects.h
struct DrawState;      // graphics/draw.h
struct ImageState;     // graphics/image.h
struct TextState;      // text/text_window.h
struct TrapState;      // text/click_wait.h
struct ButtonState;    // ui/buttons.h
struct ChoiceState;    // ui/choices.h
struct PluginState;    // plugin/plugin.h
struct AppState;       // app/app.h

constexpr int32_t kCallStackSize = 1000;     // int32 entries of the call stack
constexpr int32_t kTextLineBufferSize = 756; // a gathered display line, NUL included
constexpr int32_t kDispatchCacheSize = 4096; // power of two

// Which block the main loop runs.
enum class RunMode : int32_t { Game = 0, Define = 1 };

// A command statement seen before at `pos`: where its arguments start and
// which built-in runs it, so a loop does not read and look up names again.
struct DispatchCacheEntry {
  int32_t pos = -1;
  int32_t argumentsPos = 0;
  CommandHandler handler = nullptr;
};

// The interpreter's program counter, call stack, run flags and limits.
struct LoopState {
  int32_t scriptPos = 0;          // read offset into the script: the program counter
  int32_t commandStart = 0;       // scriptPos at the first letter of the running command
  RunMode runMode = RunMode::Game;
  int32_t gameStarted = 0;        // set by `game`
  int32_t quitRequested = 0;
  int32_t resetRequested = 0;     // `definereset`: run the start-up cycle again
  int32_t resetPending = 0;       // the player confirmed a reset
  int32_t restartFromMenu = 0;    // reset to start after the current text line
  int32_t tagRoutineOn = 0;       // `pretextgosub` in force
  std::string tagRoutineLabel;
  int32_t bracketTagsOn = 0;      // 【…】 accepted as a tag (`zenkakko`)
  int32_t savePointArmed = 0;     // record a save point at the next statement
  int32_t traceOn = 0;            // debug window present
  std::string currentTag;         // the tag text read by `gettag`
  char tokenBuffer[kMaxTokenLength + 2] = {};  // names read without a copy (scanToken)
  std::vector<std::string> userSubroutines;    // `defsub` names, in order
  NameSet userSubroutineSet;
  int32_t callStack[kCallStackSize] = {};
  int32_t callDepth = 0;
  int32_t rgosubDepth = 0;        // call depth just above the right-click routine's return record; 0 none
  int32_t rgosubReshowsWait = 0;  // that routine interrupted a click wait: its return shows the wait again
  int32_t rgosubReturned = 0;     // it returned: the main loop shows the interrupted wait again
  int64_t steps = 0;              // statements run in this process
  // Emptied whenever the script text or the user subroutines change.
  std::vector<DispatchCacheEntry> dispatchCache;
};

// What this run tolerates: its limits, and how missing assets are treated.
struct RunPolicy {
  int64_t maxSteps = -1;          // --max-steps: stop after this many statements
  int64_t maxMs = -1;             // --max-ms: stop once the clock reaches this
  bool lenientAssets = false;     // a missing picture or sound is a warning, not an error
  bool instantText = false;       // every text speed draws a line at once (runs nobody watches: fuzzing)
  uint32_t minWaitTurnMs = 0;     // every wait turn sleeps at least this long, deadlines still kept exactly (fuzzing)
  int32_t screenDivisor = 1;      // the screen is the script's size divided by this: the same game over fewer pixels (fuzzing)
  uint32_t answeredClickMs = 0;   // --auto: each answered click wait takes this long, so the time limit bounds them (fuzzing)
};

struct Engine {
  // The engine core.
  ScriptBuffer script;
  LabelState labels;
  LoopState loop;
  Variables vars;
  InputState input;
  RunPolicy policy;
  plat::LibraryCache libraries;            // every native library the game loads: decoders, converters, plug-ins
  CsvChannel csv;                          // the open CSV file
  const CommandTable* commands = nullptr;  // every built-in command (the program's table)
  // A script error (or the program's end) raised inside a function exported
  // to plug-ins: it cannot pass through the plug-in's C frames, so it is kept
  // here and raised again once the plug-in returns (raisePendingPluginError).
  std::exception_ptr pluginError;
  DebugTrace debug;                        // the debug window's text, its log and the step box

  // The subsystems above it, lowest first.
  ArchiveSet& archives;
  SaveState& save;
  SoundState& sound;
  MovieState& movie;
  ScreenBuffers& screen;
  ImageState& images;
  SceneState& scene;
  EffectState& effects;
  DrawState& draw;
  TextState& text;
  TrapState& traps;
  ButtonState& buttons;
  ChoiceState& choices;
  PluginState& plugins;
  AppState& app;
};

// Raises what an exported function kept in e.pluginError, if anything:
// every call into a plug-in is followed by this.
void raisePendingPluginError(Engine& e);

// The engine the functions exported to plug-ins work on. Plug-ins call them
// without naming an engine, so every call into a plug-in first makes its
// engine the current one; an engine about to be destroyed is forgotten.
void setPluginEngine(Engine* e);
void releasePluginEngine(const Engine* e);
Engine* pluginEngine();

// Pushes a return record (an offset >= 0); reports `overflowMessage` when full.
void pushReturn(Engine& e, int32_t offset, const char* overflowMessage);
// Moves scriptPos to the next line feed (or the final NUL) without consuming it.
void skipToLineEnd(Engine& e);
// Moves scriptPos past the next line feed (or to the final NUL).
void skipPastLineEnd(Engine& e);
// Checks the --max-ms / --max-steps limits and an interrupt from the
// terminal; throws ProgramExit when one is reached.
void checkRunLimits(Engine& e);
