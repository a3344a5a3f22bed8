// Commands that reach outside the interpreter: ending the program, the window
// caption, message boxes, and other programs and documents.
#include "engine/commands.h"
#include "engine/system_commands.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "engine/wait.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace {

constexpr uint32_t kProgramPollMs = 10;  // sleep between two looks at a program waited for

// A started program a wait follows; one that has not ended when the wait
// stops (a reset, the window closed) is let go, to be collected later.
struct FollowedProgram {
  int32_t processId = 0;
  int32_t exitStatus = 0;
  bool ended = false;
  ~FollowedProgram() {
    if (!ended) plat::releaseProgram(processId);
  }
  bool poll() { return ended = plat::pollProgram(processId, exitStatus); }
};

// end: leave the program without the exit question (the layers' Finalize
// runs as the program ends, whatever ends it).
void cmdEnd(Engine& e) {
  throw ProgramExit{0, ExitReason::End};
}

void cmdCaption(Engine& e) {
  std::string text;
  readString(e, text);
  plat::setWindowCaption(plat::cp932ToUtf8(text));
}

// Reads "text, caption" and shows them in a box with the given buttons.
plat::Answer showBox(Engine& e, plat::Buttons buttons) {
  std::string text, caption;
  readString(e, text);
  expectComma(e);
  readString(e, caption);
  return plat::messageBox(plat::cp932ToUtf8(caption), plat::cp932ToUtf8(text), buttons, plat::Icon::None);
}

void cmdMesbox(Engine& e) { showBox(e, plat::Buttons::Ok); }

// yesnobox / okcancelbox %v, text, caption: %v = 1 for Yes or OK, else 0.
void boxIntoVariable(Engine& e, const char* name, plat::Buttons buttons, plat::Answer yes) {
  if (skipSpaces(e) != '%') reportErrorf(e, "構文エラー", "%sの引数は数字変数です。", name);
  ++e.loop.scriptPos;
  int32_t var = readVariableNumber(e);
  expectComma(e);
  numVar(e, var) = showBox(e, buttons) == yes ? 1 : 0;
}

void cmdYesnobox(Engine& e) { boxIntoVariable(e, "yesnobox", plat::Buttons::YesNo, plat::Answer::Yes); }
void cmdOkcancelbox(Engine& e) { boxIntoVariable(e, "okcancelbox", plat::Buttons::OkCancel, plat::Answer::Ok); }

// shell target: an http, https or mailto address, or a file of the game,
// opened with the desktop's default handler.
void cmdShell(Engine& e) {
  std::string target, error;
  readString(e, target);
  if (!plat::openWithDefaultHandler(target, error)) showNotStarted("shell", error);
}

const CommandDef kDefs[] = {
    {"end", cmdEnd}, {"caption", cmdCaption}, {"mesbox", cmdMesbox},
    {"yesnobox", cmdYesnobox}, {"okcancelbox", cmdOkcancelbox},
    {"shell", cmdShell},
};

}  // namespace

void showNotStarted(const char* command, const std::string& reason) {
  plat::messageBox("エラー", std::string(command) + ": " + reason, plat::Buttons::Ok, plat::Icon::Error);
}

WaitEnd waitForProgram(Engine& e, int32_t processId, int32_t& exitStatus) {
  FollowedProgram program{processId};
  WaitEnd end = WaitEnd::Turn;
  if (!program.poll()) {
    WaitRequest r;
    r.reasons = kWaitTurn;
    r.sliceMs = kProgramPollMs;
    r.turn = [](Engine&, void* context) { return static_cast<FollowedProgram*>(context)->poll(); };
    r.context = &program;
    end = waitFor(e, r);
  }
  exitStatus = program.exitStatus;
  return end;
}

void resumeAfterProgram(Engine& e, int32_t processId) {
  int32_t exitStatus = 0;
  if (waitForProgram(e, processId, exitStatus) == WaitEnd::Reset) return;
  if (exitStatus != 0) throw ProgramExit{0, ExitReason::End};
}

const CommandGroup kSystemCommands = makeCommandGroup(kDefs);
