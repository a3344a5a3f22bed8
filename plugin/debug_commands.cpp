// The debug aids' commands: `createdebugwindow`, `debuglog`, `chkdbg`.
#include "plugin/debug_commands.h"

#include "engine/engine.h"
#include "engine/error.h"
#include "engine/trace.h"
#include "engine/values.h"
#include "platform/platform.h"

namespace {

constexpr const char* kDebugMarkerFile = "80736420";  // its presence switches a script's own debug features on

void cmdCreatedebugwindow(Engine& e) { openDebugWindow(e); }

// debuglog n: non-zero appends every trace text to debuglog.txt.
void cmdDebuglog(Engine& e) { e.debug.logOn = readNumber(e); }

// chkdbg %v: 1 when the marker file exists in the game folder, else 0.
void cmdChkdbg(Engine& e) {
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", "chkdbgの第一引数は数字変数です。");
  ++e.loop.scriptPos;
  const int32_t var = readVariableNumber(e);
  e.vars.numVars[var] = plat::fileExists(kDebugMarkerFile) ? 1 : 0;
}

constexpr CommandDef kDefs[] = {
    {"createdebugwindow", cmdCreatedebugwindow},
    {"debuglog", cmdDebuglog},
    {"chkdbg", cmdChkdbg},
};

}  // namespace

const CommandGroup kDebugCommands = makeCommandGroup(kDefs);
