// The command that starts another program from the script (`winexec`).
#pragma once

struct CommandGroup;
extern const CommandGroup kProgramCommands;
