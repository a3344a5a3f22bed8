// The interpreter's main loop: walks the script statement by statement.
#pragma once
#include <cstdint>

struct Engine;

// mode 1 = define block (from *define until `game`), 0 = game.
void runMainLoop(Engine& e, int32_t mode);
// Clears the game state and jumps to *start.
void resetToStart(Engine& e);
// Moves scriptPos to the next line feed (or the final NUL) without consuming it.
void skipToLineEnd(Engine& e);
// Moves scriptPos past the next line feed (or to the final NUL).
void skipPastLineEnd(Engine& e);
// Pushes a return record (an offset >= 0); reports `overflowMessage` when full.
void pushReturn(Engine& e, int32_t offset, const char* overflowMessage);
// Runs every wait's upkeep once: handles pending window events, animation and
// the run limits. Waits call this between short sleeps.
void pollWait(Engine& e);
// Checks the --max-ms / --max-steps limits; throws ProgramExit when reached.
void checkRunLimits(Engine& e);
