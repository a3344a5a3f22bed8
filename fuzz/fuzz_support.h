// What the fuzz targets that run script text share: one headless platform
// over an empty game folder, one engine reset between inputs, and runs that
// end in a recorded report instead of a message box.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "app/engine_host.h"
#include "app/startup.h"
#include "archive/archive.h"
#include "check/command_shapes.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/flow_commands.h"
#include "engine/labels.h"
#include "engine/variable_commands.h"
#include "engine/values.h"
#include "platform/platform.h"
#include "text/text_window.h"

namespace fuzzkit {

// Every input stops after this many statements or this much virtual time:
// enough to reach deep into a script, short enough for a thousand inputs a
// second. The clock starts at 0 with each input.
constexpr int64_t kStepBudget = 3000;
constexpr int64_t kVirtualMsBudget = 20000;
constexpr uint32_t kWaitTurnMs = 100;  // the shortest turn of a wait
constexpr int32_t kScreenDivisor = 4;

// The game and save folder of this process: empty at the start of every input.
inline const std::string& gameFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/lumora-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return folder;
}

// Removes whatever the last input wrote into the game folder (saves, CSV and
// files a script made), so no input sees another's files. Every file a run
// makes goes through the platform, which tells whether any came or went.
inline void emptyGameFolder() {
  if (!plat::foldersChangedThisRun()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(gameFolder(), ec)) fs::remove_all(entry.path(), ec);
}

// The engine of this process, made once on a headless platform over the
// game folder.
inline EnginePtr& processEngine() {
  static EnginePtr engine = [] {
    plat::Options options;
    options.backend = plat::Backend::Headless;
    options.gameDir = gameFolder();
    std::string error;
    if (!plat::init(options, error)) std::abort();
    return makeEngine();
  }();
  return engine;
}

// The run limits and host settings of every input: click waits are answered
// at once, and the budgets are the run limits (a wait past the time budget
// ends the run).
inline void setFuzzPolicy(Engine& e) {
  e.input.answerClicks = true;  // a click wait is answered at once, as with --auto
  e.policy.maxSteps = kStepBudget;
  e.policy.maxMs = kVirtualMsBudget;
  // Nobody watches a fuzz run: a character delay would only present the same
  // frame again, so text is drawn a line at a time.
  e.policy.instantText = true;
  // Waits turn in long slices, their deadlines still exact: a wait of
  // seconds is a few turns instead of hundreds.
  e.policy.minWaitTurnMs = kWaitTurnMs;
  // An answered click wait takes one such turn: a line of many page marks,
  // run again and again, spends the time budget rather than redrawing the
  // window hundreds of thousands of times within the statement budget.
  e.policy.answeredClickMs = kWaitTurnMs;
  // A quarter of the script's width and height: the same statements over a
  // sixteenth of the pixels (the screen buffers are made black at every
  // start, and every drawing clips to them).
  e.policy.screenDivisor = kScreenDivisor;
}

// The platform as a new process finds it, over an empty game folder.
inline void freshPlatform() {
  emptyGameFolder();
  std::string error;
  if (!plat::beginRun(error)) std::abort();
}

// The engine of this process, with every record at its start value and the
// platform as a new process finds it: the same input always runs the same way,
// whatever ran before it.
inline Engine& freshEngine() {
  freshPlatform();
  resetEngine(processEngine());
  setFuzzPolicy(*processEngine());
  return *processEngine();
}

// The same for targets whose commands are the engine layer's own (values,
// labels): only the core records are made again (resetEngineCore), since
// those commands cannot reach the others. Their command lists are checked
// to be engine-layer handlers (handledBy).
inline Engine& freshCoreEngine() {
  freshPlatform();
  resetEngineCore(*processEngine());
  setFuzzPolicy(*processEngine());
  return *processEngine();
}

// How a run ended: a script error (its report kept, never shown), or a
// request to leave (end, a run limit), or neither.
struct Outcome {
  std::optional<ScriptError> report;
  std::optional<ProgramExit> exit;
};

// Set LUMORA_FUZZ_SHOW=1 to see how each input ends (replaying a corpus).
inline bool showOutcomes() {
  static const bool show = std::getenv("LUMORA_FUZZ_SHOW") != nullptr;
  return show;
}

// Runs `f`, recording how it ended.
template <class F>
Outcome runRecorded(F&& f) {
  Outcome o;
  try {
    f();
  } catch (const ScriptError& err) {
    o.report = err;
    if (showOutcomes()) std::fprintf(stderr, "report: [%s] %s\n", err.title.c_str(), plat::cp932ToUtf8(err.body).c_str());
  } catch (const ProgramExit& x) {
    o.exit = x;
    if (showOutcomes()) std::fprintf(stderr, "exit: status %d after %u ms\n", x.status, plat::nowMs());
  }
  return o;
}

// A report must name a place: its body is the message, a blank line, then
// "N.txt line:L" and the excerpt.
inline void checkReport(const ScriptError& err) {
  size_t blank = err.body.find("\n\n");
  if (err.title.empty() || blank == std::string::npos) std::abort();
  if (err.body.find(".txt line:", blank) == std::string::npos) std::abort();
  plat::cp932ToUtf8(err.body);  // what the message box would show
}

// ---- statements without the interpreter, for the targets of one layer

using CommandNames = std::unordered_set<std::string_view>;

// Adds the names of a command group, less `excluded`.
inline void addCommands(CommandNames& names, const CommandGroup& group,
                        std::initializer_list<std::string_view> excluded = {}) {
  for (size_t i = 0; i < group.count; ++i) {
    std::string_view name = group.commands[i].name;
    bool skip = false;
    for (std::string_view x : excluded) skip |= x == name;
    if (!skip) names.insert(name);
  }
}

// Whether the program runs each of `names` with the handler of one of
// `groups`. The groups below are the engine layer's (whose code sees the
// records above the core only as declarations and so cannot change them; its
// one call upwards, the wait primitive, is reached only by the clock
// commands, which the lists below leave out) and the archive commands (which
// reach only the archive set).
inline bool handledBy(const CommandNames& names, std::initializer_list<const CommandGroup*> groups) {
  for (std::string_view name : names) {
    CommandHandler handler = findCommand(programCommands(), name);
    bool found = false;
    for (const CommandGroup* g : groups)
      for (size_t i = 0; i < g->count; ++i) found |= g->commands[i].name == name && g->commands[i].handler == handler;
    if (!found) return false;
  }
  return true;
}

// The commands of the value target: the variable, label and condition
// commands, less those that read the clock, the calendar or files outside
// the script (so an input always runs the same way) and the waits.
inline const CommandNames& valueCommands() {
  static const CommandNames names = [] {
    CommandNames n;
    addCommands(n, kVariableCommands,
                {"date", "time", "getini", "getreg", "delay", "wait", "waittimer", "resettimer", "gettimer"});
    addCommands(n, kLabelCommands);
    for (const char* condition : {"if", "notif", "cmp"}) n.insert(condition);
    if (!handledBy(n, {&kVariableCommands, &kLabelCommands, &kFlowCommands})) std::abort();
    return n;
  }();
  return names;
}

// The commands the script checker runs for real: its declarations (aliases,
// arrays, limits, user commands, archives). Checked on first use to be
// handled by the variable, flow and archive commands, so the checker reaches
// only the core and the archive set (resetEngineCoreAndArchives).
inline const CommandNames& declarationCommands() {
  static const CommandNames names = [] {
    CommandNames n;
    for (size_t i = 0; i < kCommandNameCount; ++i)
      if (commandTraits(kCommandNames[i]).declares) n.insert(kCommandNames[i]);
    if (n.empty() || !handledBy(n, {&kVariableCommands, &kFlowCommands, &kArchiveCommands})) std::abort();
    return n;
  }();
  return names;
}

// The engine for a check: the core and the archive set made again. The
// platform is left as it is: a check reads no clock, plays nothing and
// writes no file, so the game folder stays empty.
inline Engine& freshCheckEngine() {
  declarationCommands();
  resetEngineCoreAndArchives(*processEngine());
  setFuzzPolicy(*processEngine());
  return *processEngine();
}

inline bool isNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// A statement must leave the read position inside the script and past where
// it began, with no value reader left half-entered.
inline void checkStatement(const Engine& e, int32_t before) {
  if (e.loop.scriptPos <= before || e.loop.scriptPos > e.script.length()) std::abort();
  if (e.vars.readerDepth != 0) std::abort();
}

// Runs the statements from scriptPos as the main loop reads them, at most
// kStepBudget of them, up to the first NUL: blanks, separators, comments and
// label lines are stepped over; a command in `allowed` runs (`game` ends the
// define block), other command lines are skipped whole; a line that starts
// with any other byte goes to `otherLine(e, byte)`.
template <class F>
void runStatements(Engine& e, const CommandNames& allowed, F&& otherLine) {
  int32_t& pos = e.loop.scriptPos;
  std::string name;
  for (int64_t steps = 0; steps < kStepBudget;) {
    unsigned char c = (unsigned char)e.script.bytes()[pos];
    int32_t before = pos;
    if (c == '\0') return;
    if (c == ' ' || c == '\t' || c == '\n' || c == ':' || c == '~') {
      ++pos;
      continue;
    }
    ++steps;
    if (c == ';' || c == '*') {
      skipPastLineEnd(e);
    } else if (!isNameStart(c)) {
      otherLine(e, c);
    } else {
      readToken(e, name);
      if (name == "game") e.loop.runMode = RunMode::Game;
      else if (allowed.count(name)) findCommand(e, name)(e);
      else skipPastLineEnd(e);
    }
    checkStatement(e, before);
  }
}

}  // namespace fuzzkit
