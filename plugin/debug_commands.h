// The debug aids' commands: the debug window, the debug log, the marker file.
#pragma once
#include "engine/commands.h"

extern const CommandGroup kDebugCommands;
