// Commands that reach outside the interpreter: ending the program, the window
// caption and message boxes.
#pragma once

struct CommandGroup;
extern const CommandGroup kSystemCommands;
