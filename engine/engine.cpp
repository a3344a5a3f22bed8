// The engine core's small operations on the interpreter's state: the call
// stack, stepping over lines, and the limits of a run.
#include "engine/engine.h"

#include "platform/platform.h"

void raisePendingPluginError(Engine& e) {
  if (!e.pluginError) return;
  std::exception_ptr raised = e.pluginError;
  e.pluginError = nullptr;
  std::rethrow_exception(raised);
}

namespace {
Engine* gPluginEngine = nullptr;  // the one mutable global of the program (see setPluginEngine)
}  // namespace

void setPluginEngine(Engine* e) { gPluginEngine = e; }

void releasePluginEngine(const Engine* e) {
  if (gPluginEngine == e) gPluginEngine = nullptr;
}

Engine* pluginEngine() { return gPluginEngine; }

void pushReturn(Engine& e, int32_t offset, const char* overflowMessage) {
  if (e.loop.callDepth >= kCallStackSize) reportError(e, "スタックエラー", overflowMessage);
  e.loop.callStack[e.loop.callDepth++] = offset;
}

void skipToLineEnd(Engine& e) {
  const char* text = e.script.bytes();
  int32_t p = e.loop.scriptPos;
  while (text[p] != '\n' && text[p] != '\0') ++p;
  e.loop.scriptPos = p;
}

void skipPastLineEnd(Engine& e) {
  skipToLineEnd(e);
  if (e.script.bytes()[e.loop.scriptPos] == '\n') ++e.loop.scriptPos;
}

void checkRunLimits(Engine& e) {
  const RunPolicy& p = e.policy;
  if (int signal = plat::interruptSignal(); signal != 0) throw ProgramExit{128 + signal, ExitReason::Signal};
  if (p.maxSteps >= 0 && e.loop.steps >= p.maxSteps) throw ProgramExit{3, ExitReason::Limit};
  if (p.maxMs >= 0 && int64_t(plat::nowMs()) >= p.maxMs) throw ProgramExit{3, ExitReason::Limit};
}
