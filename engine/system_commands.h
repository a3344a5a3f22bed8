// Commands that reach outside the interpreter: ending the program, the window
// caption, message boxes, and other programs and documents.
#pragma once
#include <cstdint>
#include <string>

#include "engine/wait.h"

struct Engine;

// Waits until a started program (plat::startProgram) has ended, without
// blocking the window: its events are handled (the close box still asks)
// and a reset ends the wait, the program running on. On WaitEnd::Turn the
// program has ended with `exitStatus`.
WaitEnd waitForProgram(Engine& e, int32_t processId, int32_t& exitStatus);

// The waiting form of winexec: waits for the program, then lets the script go
// on when it ended with status 0. Any other status (a failure, a signal) ends
// the game through the usual shutdown, without the exit question: a program
// started this way tells the game whether to go on by how it ends. A reset
// during the wait returns at once.
void resumeAfterProgram(Engine& e, int32_t processId);

// Tells the player why a program or document was not started; the game goes on.
void showNotStarted(const char* command, const std::string& reason);

struct CommandGroup;
extern const CommandGroup kSystemCommands;
