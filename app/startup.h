// The program's frame: start-up, the start-up cycle (defaults, script, labels,
// define block, game loop), and shutdown.
#pragma once
#include <cstdint>

struct Engine;

// Runs the game until it ends; returns the process exit status
// (0 normal end, 1 script error, 2 start-up failure, 3 a run limit).
int runProgram(Engine& e);
// Assigns the defaults every start-up cycle begins with.
void assignCycleDefaults(Engine& e);
// One start-up cycle: returns when `definereset` asks for the next one.
void runStartupCycle(Engine& e);

// The start-up and mode commands.
struct CommandGroup;
extern const CommandGroup kStartupCommands;
