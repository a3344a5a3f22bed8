// The command table: every built-in command name, and the handlers each
// subsystem provides for the names it implements.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

struct Engine;

using CommandHandler = void (*)(Engine& e);

struct CommandDef {
  const char* name;
  CommandHandler handler;
};

struct CommandGroup {
  const CommandDef* commands;
  size_t count;
};

template <size_t N>
constexpr CommandGroup makeCommandGroup(const CommandDef (&defs)[N]) { return {defs, N}; }

// All 423 built-in command names.
extern const char* const kCommandNames[];
extern const size_t kCommandNameCount;

// The handler for a built-in name; nullptr when the name is not a command.
// A known command whose handler is not built reports it as not implemented.
CommandHandler findCommand(std::string_view name);
// True when the name is one of the built-in commands.
bool isCommandName(std::string_view name);

// Runs one command whose name was just read (main loop): user subroutines
// first, '_' selects the built-in, then built-ins, then voice shorthands.
// Returns the built-in handler that ran when the same statement may run it
// again directly (the dispatch cache), else nullptr.
CommandHandler dispatch(Engine& e, std::string_view name, int32_t mode);
// Forgets every cached statement (the script or the user subroutines changed).
void clearDispatchCache(Engine& e);

// Command groups of the subsystems (each defined beside its handlers).
extern const CommandGroup kLabelCommands;     // engine/labels.cpp
extern const CommandGroup kFlowCommands;      // engine/flow_commands.cpp
extern const CommandGroup kVariableCommands;  // engine/variable_commands.cpp
extern const CommandGroup kStartupCommands;   // app/startup.cpp
extern const CommandGroup kSystemCommands;    // engine/system_commands.cpp
extern const CommandGroup kPersistentCommands; // save/persistent.cpp
extern const CommandGroup kArchiveCommands;   // archive/archive_commands.cpp
extern const CommandGroup kSceneCommands;     // graphics/scene.cpp
extern const CommandGroup kEffectCommands;    // graphics/effects.cpp
extern const CommandGroup kTextCommands;      // text/ (window, output, click waits)
extern const CommandGroup kMenuCommands;      // app/menu.cpp
extern const CommandGroup kImageCommands;     // graphics/image.cpp

// True for the placeholder handler of a command whose subsystem is not built.
bool isNotImplemented(CommandHandler handler);
