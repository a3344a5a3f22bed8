// The Engine record: all state of one running game, composed of the records
// each subsystem owns. Free functions take `Engine& e` first.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/app.h"
#include "archive/archive.h"
#include "engine/script_buffer.h"
#include "engine/values.h"
#include "graphics/image.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "text/text_window.h"

struct Engine;

constexpr int32_t kCallStackSize = 1000;     // int32 entries of the call stack
constexpr int32_t kMaxLabels = 10000;        // label table entries
constexpr int32_t kMaxLabelLog = 10000;      // label log entries
constexpr int32_t kMaxTokenLength = 254;     // command and label names
constexpr int32_t kTextLineBufferSize = 756; // a gathered display line, NUL included

// Thrown by reportError; the start-up cycle catches it and shuts down.
struct ScriptError {
  std::string title;    // message-box caption (UTF-8)
  std::string message;  // the first part of the body (UTF-8)
  std::string body;     // message, file and line, excerpt (CP932)
};

// Thrown to leave the program from wherever it runs: `end`, the close box
// answered yes, or a --max-* limit.
struct ProgramExit {
  int status;           // process exit status
  const char* reason;   // "end", "quit" or "limit"
};

struct Label {
  uint32_t nameStart = 0;   // the lower-case name, without '*', in LabelState::names
  uint32_t nameLength = 0;
  uint32_t nameHash = 0;    // of the name, for the lookup
  int32_t offset = 0;       // where execution continues after a jump
  bool logged = false;      // already in the label log (saves a lookup per jump)
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using StringIndex = std::unordered_map<std::string, int32_t, StringHash, std::equal_to<>>;
using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

// A log of names (labels visited, files used): upper case, '/' made '\\',
// each name once, at most kMaxLabelLog entries.
struct NameLog {
  std::vector<std::string> names;  // in the order they were added
  StringSet set;                   // the same names, for lookups
};

// Labels of the loaded script and the log of labels visited.
struct LabelState {
  std::vector<Label> labels;       // in text order
  std::string names;               // every label name, one after the other
  std::vector<int32_t> slots;      // open-addressing hash: position in `labels` + 1, 0 = free
  NameLog log;                     // labels jumped to or passed
  NameLog fileLog;                 // image and sound files used

  std::string_view nameOf(const Label& l) const { return std::string_view(names).substr(l.nameStart, l.nameLength); }
};

// How this run was started: the command line's choices.
struct RunOptions {
  bool headless = true;
  bool autoClick = false;            // answer every click wait at once
  std::vector<int32_t> choices;      // 1-based items for successive selections
  size_t nextChoice = 0;
  int64_t maxMs = -1;                // stop after this much (virtual) time
  int64_t maxSteps = -1;             // stop after this many statements
  bool lenientAssets = false;
  std::string transcriptPath;        // "-" = standard output
  std::string dumpStatePath;
  std::string screenshotPath;
};

constexpr int32_t kDispatchCacheSize = 4096;  // power of two

// A command statement seen before at `pos`: where its arguments start and
// which built-in runs it, so a loop does not read and look up names again.
struct DispatchCacheEntry {
  int32_t pos = -1;
  int32_t argumentsPos = 0;
  void (*handler)(Engine&) = nullptr;
};

// Main-loop state of the script interpreter.
struct LoopState {
  int32_t scriptPos = 0;          // read offset into the script: the program counter
  int32_t commandStart = 0;       // scriptPos at the first letter of the running command
  int32_t runMode = 0;            // 1 define block, 0 game
  int32_t gameStarted = 0;        // set by `game`
  int32_t quitRequested = 0;
  int32_t resetRequested = 0;     // `definereset`: run the start-up cycle again
  int32_t resetPending = 0;       // the player confirmed a reset
  int32_t restartFromMenu = 0;    // reset to start after the current text line
  int32_t tagRoutineOn = 0;       // `pretextgosub` in force
  std::string tagRoutineLabel;
  int32_t bracketTagsOn = 0;      // 【…】 accepted as a tag (`zenkakko`)
  int32_t textGosubOn = 0;        // text lines stop at '@' and '\'
  int32_t linePageOn = 0, linePage2On = 0;
  int32_t savePointArmed = 0;     // record a save point at the next statement
  int32_t traceOn = 0;            // debug window present
  std::string currentTag;         // the tag text read by `gettag`
  char tokenBuffer[kMaxTokenLength + 2] = {};  // names read without a copy (scanToken)
  std::vector<std::string> userSubroutines;  // `defsub` names, in order
  StringSet userSubroutineSet;
  int32_t callStack[kCallStackSize] = {};
  int32_t callDepth = 0;
  int64_t steps = 0;              // statements run in this process
  // Emptied whenever the script text or the user subroutines change.
  std::vector<DispatchCacheEntry> dispatchCache = std::vector<DispatchCacheEntry>(kDispatchCacheSize);
};

// Pending traps (click and timer traps turn input into jumps).
struct TrapState {
  std::string trapLabel;           // empty: no click trap
  int32_t trapState = 0;           // 0 jump, 1 armed-but-held, 2 held
  int32_t trapKind = 0;            // 0 left, 1 left/right (`lr_trap`), 2 right (`r_trap`)
  int32_t trapSkip = 0;            // `trap2`: skip mode fires the trap too
  std::string timerTrapLabel;
  int32_t timerTrapOn = 0;
  uint32_t timerTrapDeadline = 0;
  int32_t timerTrapState = 0;
};

// Input flags set by the event handling and read by every wait.
struct InputState {
  int32_t clicked = 0;
  int32_t rightClicked = 0;
  int32_t skipMode = 0;
  int32_t autoMode = 0;
  int32_t lastKey = 0;
  int32_t mouseX = 0, mouseY = 0;
  int32_t wheel = 0;
  int32_t enterHeld = 0;
  std::string mouseCursor;  // `mousecursor` file in use (CP932); empty = the arrow
};

// How the run ended, for the exit status and the state dump.
struct ExitInfo {
  int status = 0;
  std::string reason = "end";  // "end", "quit", "error" or "limit"
  std::string title;           // UTF-8
  std::string message;         // UTF-8
};

struct Engine {
  RunOptions options;
  ExitInfo exitInfo;
  App app;
  ScriptBuffer script;
  LabelState labels;
  LoopState loop;
  Variables vars;
  TrapState traps;
  InputState input;
  ScreenBuffers screen;
  ArchiveSet archives;
  SceneState scene;
  EffectState effects;
  TextState text;
  ImageState images;               // image loading: jpegmode, spi, default mode, text-image font
  std::vector<uint8_t> readText;   // one bit per script offset
  int32_t readTextMarkingOn = 1;   // read-text marking
  std::FILE* transcript = nullptr; // --transcript
  std::string lastTextLine;        // the last display line handed to text output
  std::vector<std::string> textLines;  // every display line of this run (CP932)
  uint32_t timerBase = 0;          // `resettimer`
  int32_t pluginIntResult = 0;
  std::string pluginStringResult;
  uint32_t randomState = 1;        // the `rnd` generator
  int32_t savePointPos = -1;       // script offset of the last save point
  int32_t globalOn = 0;            // `globalon`: write gloval.sav at exit
};

// Reports a script error: builds the body (message, two line feeds, file and
// line, excerpt) and throws ScriptError. Never returns. Title and message are
// UTF-8 as written in the source.
[[noreturn]] void reportError(Engine& e, std::string_view title, std::string_view message);
// The same with a printf-style message: the format is UTF-8, every %s
// argument is CP932 (it comes from the script).
[[noreturn]] void reportErrorf(Engine& e, std::string_view title, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same with a CP932 message (already converted, e.g. built from script bytes).
[[noreturn]] void reportErrorCp932(Engine& e, std::string_view title, std::string_view cp932Message);
