// The command table: every built-in command name, the groups of handlers each
// subsystem provides, and the table the dispatcher looks names up in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct Engine;

using CommandHandler = void (*)(Engine& e);

struct CommandDef {
  const char* name;
  CommandHandler handler;
};

// The handlers of one subsystem, defined beside them.
struct CommandGroup {
  const CommandDef* commands;
  size_t count;
};

template <size_t N>
constexpr CommandGroup makeCommandGroup(const CommandDef (&defs)[N]) { return {defs, N}; }

// Every built-in command name.
extern const char* const kCommandNames[];
extern const size_t kCommandNameCount;

// True when the name is one of the built-in commands.
bool isCommandName(std::string_view name);

// The built-in names with the handlers of the subsystems that are built:
// open addressing over every name, filled once, read on every statement.
struct CommandTable {
  struct Slot {
    std::string_view name;            // empty = free
    uint32_t hash = 0;
    CommandHandler handler = nullptr; // null: a command whose subsystem is not built
  };
  std::vector<Slot> slots;
  std::vector<const char*> unknownHandlerNames;  // handlers whose name is not a command (a typo)
};

// Fills `table` with every built-in name and the handlers of `groups`. A
// handler whose name is not a built-in command is not added; its name is
// kept in unknownHandlerNames.
void buildCommandTable(CommandTable& table, const CommandGroup* const* groups, size_t groupCount);

// The handler for a built-in name; nullptr when the name is not a command.
// A known command whose handler is not built gives the placeholder, which
// isNotImplemented recognises.
CommandHandler findCommand(const CommandTable& table, std::string_view name);
CommandHandler findCommand(const Engine& e, std::string_view name);
bool isNotImplemented(CommandHandler handler);

// Forgets every cached statement (the script or the user subroutines changed).
void clearDispatchCache(Engine& e);
