// Command dispatch: a command name just read goes to a user subroutine, a
// built-in command or a voice shorthand.
#pragma once
#include <string_view>

#include "engine/commands.h"
#include "engine/engine.h"

// Runs one command whose name was just read (main loop): user subroutines
// first, '_' selects the built-in, then built-ins, then voice shorthands.
// Returns the built-in handler that ran when the same statement may run it
// again directly (the dispatch cache), else nullptr.
CommandHandler dispatch(Engine& e, std::string_view name, RunMode mode);
