// Starting another program from the script (`winexec`): it lives above
// sound, which must fall silent for the program.
#include "app/program_commands.h"

#include <string>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/system_commands.h"
#include "engine/values.h"
#include "platform/process.h"
#include "sound/sound.h"

namespace {

// winexec command line, wait: starts a program, with its arguments split out
// of the line, without a shell; with wait, the script waits for it to end.
void cmdWinexec(Engine& e) {
  std::string line, error;
  readString(e, line);
  expectComma(e);
  bool wait = evalExpression(e) != 0;
  stopSoundForProgram(e);
  int32_t processId = 0;
  if (!plat::startProgram(line, processId, error)) return showNotStarted("winexec", error);
  if (!wait) return plat::releaseProgram(processId);
  resumeAfterProgram(e, processId);
}

const CommandDef kDefs[] = {
    {"winexec", cmdWinexec},
};

}  // namespace

const CommandGroup kProgramCommands = makeCommandGroup(kDefs);
