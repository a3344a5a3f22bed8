// Command dispatch: user subroutines, built-in commands and the voice
// shorthands.
#include "interp/dispatch.h"

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/trace.h"
#include "engine/values.h"
#include "interp/main_loop.h"
#include "sound/voice.h"

CommandHandler dispatch(Engine& e, std::string_view name, RunMode mode) {
  // A restart asked for from the menu wins over the command just read: the game goes back to
  // *start, and nothing runs or is cached.
  if (e.loop.restartFromMenu) {
    resetToStart(e);
    return nullptr;
  }
  e.loop.runMode = mode;
  if (e.loop.traceOn) traceCommand(e, name);
  // A leading '_' passes over user subroutines, so "_foo" runs the built-in foo even where defsub
  // defined foo.
  bool builtinOnly = !name.empty() && name[0] == '_';
  if (builtinOnly) name.remove_prefix(1);
  if (!builtinOnly && !e.loop.userSubroutineSet.empty() && e.loop.userSubroutineSet.count(name)) {
    // The return point is pushed before the jump, so a return from the subroutine resumes just
    // after the name.
    pushReturn(e, e.loop.scriptPos, "defsub文のせいでスタックが溢れました。");
    jumpToLabel(e, name);
    return nullptr;
  }
  CommandHandler handler = findCommand(e, name);
  if (handler != nullptr) {
    if (isNotImplemented(handler)) {
      reportErrorf(e, "未実装", "命令%sは未実装です。", std::string(name).c_str());
    }
    handler(e);
    // Returns nullptr under '_' or tracing. A cached handler would otherwise skip the '_' choice
    // and the trace when the statement runs again.
    return builtinOnly || e.loop.traceOn ? nullptr : handler;
  }
  // A voice shorthand: v<name>, dv<name>, mv<name>; the 'v' test comes first.
  if (name.size() > 1 && name[0] == 'v') {
    // For "vhello" the sound name passed is "hello", with the whole name beside it.
    playVoiceShorthand(e, VoiceShorthand::Wave, name.substr(1), name);
  } else if (name.size() > 2 && name.substr(0, 2) == "dv") {
    playVoiceShorthand(e, VoiceShorthand::Channel0, name.substr(2), name);
  } else if (name.size() > 2 && name.substr(0, 2) == "mv") {
    playVoiceShorthand(e, VoiceShorthand::Mp3, name.substr(2), name);
  } else {
    reportErrorf(e, "構文エラー", "不正な命令\"%s\"です。", std::string(name).c_str());
  }
  return nullptr;
}
