// The commands that read, test, create and remove the game's files, and the
// CSV channel's commands. They sit above the engine core because a file that
// is not on disk is looked for in the archives.
#pragma once

struct CommandGroup;
extern const CommandGroup kFileCommands;
