// Control-flow commands: jumps, calls, loops, line skips, user subroutine
// parameters and the condition commands (the latter live in expression.cpp).
#pragma once

struct Engine;

// One condition of `if`/`notif`: fchk, lchk, a string or a numeric
// comparison; reads it and says whether it holds.
bool readCondition(Engine& e);
void cmdIf(Engine& e);
void cmdNotif(Engine& e);
void cmdCmp(Engine& e);

// The control-flow commands.
struct CommandGroup;
extern const CommandGroup kFlowCommands;
