// The interpreter's main loop: walks the script statement by statement.
#pragma once
#include <cstdint>

#include "platform/platform.h"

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
// One turn of every wait's upkeep: handles at most one pending window event
// (copied to `handled` when given), animation and the run limits. Waits call
// this between short sleeps. Returns true when an event was handled.
bool pollWait(Engine& e, plat::InputEvent* handled = nullptr);
// Checks the --max-ms / --max-steps limits; throws ProgramExit when reached.
void checkRunLimits(Engine& e);
