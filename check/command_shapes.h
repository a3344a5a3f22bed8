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

// What the checker knows of a command name; every field empty or false for
// a name not listed.
struct CommandTraits {
  const char* shape = nullptr;  // argument letters; nullptr: read to the end of its statement only
  bool stopsFlow = false;       // the script does not run on into what follows
  bool declares = false;        // aliases, arrays, user commands, archive settings: run
                                // for real before the walk, as the define block would
  bool defineOnly = false;      // a setting only the define block may give
};
const CommandTraits& commandTraits(std::string_view name);

size_t commandShapeCount();
const CommandShape& commandShapeAt(size_t i);
