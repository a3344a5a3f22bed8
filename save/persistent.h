// Data that outlives a run: the global variables in "gloval.sav".
#pragma once
#include <string>

struct Engine;

// Host path of a file kept in the save folder (inside `savedir` when set).
std::string saveFilePath(const Engine& e, const std::string& cp932Name);
// Loads the global variables from "gloval.sav", or clears them when it is missing.
void loadGlobalVariables(Engine& e);
// Writes every file that outlives the run (only what the script enabled).
void savePersistentData(Engine& e);

// The persistent-data commands.
struct CommandGroup;
extern const CommandGroup kPersistentCommands;
