// The argument shapes of the commands the checker reads argument by argument
// (one row each, data), and the sets of commands that end the flow of a
// block, declare names, or belong to the define block.
#pragma once
#include <cstddef>
#include <string_view>

struct CommandShape {
  const char* name;   // the command
  const char* shape;  // its arguments, one letter each (command_shapes.cpp lists them)
};

// The row of a command, or nullptr when it has none (read to the end of its statement only).
const CommandShape* findCommandShape(std::string_view name);
size_t commandShapeCount();
const CommandShape& commandShapeAt(size_t i);

// After these the script does not run on into what follows.
bool stopsFlow(std::string_view name);
// Aliases, arrays, user commands and archive settings: the checker runs
// these for real before it walks the script, as the define block would.
bool isDeclarationCommand(std::string_view name);
// Settings only the define block may give.
bool isDefineOnlyCommand(std::string_view name);
