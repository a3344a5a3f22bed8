// The interpreter's main loop: walks the script statement by statement.
#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"

// Runs the define block (from *define until `game`) or the game (from where
// scriptPos stands) until a reset of the start-up cycle is requested.
void runMainLoop(Engine& e, RunMode mode);
// Clears the game state and jumps to *start.
void resetToStart(Engine& e);
// Gathers the display line at scriptPos into `line`, up to (not including)
// its line feed, expanding embedded variables; a {} assignment goes on over
// line feeds to its closing brace. `sources` gets, for every byte of the
// line, the script position just after the text it came from. A line that
// does not fit the buffer is cut at a character boundary, with a warning.
void gatherTextLine(Engine& e, std::string& line, std::vector<int32_t>& sources);
