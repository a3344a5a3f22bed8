// Saved games: the snapshot of the game taken at every save point, the slot
// files written from it, and loading a slot back into the running game.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct Engine;

// Takes the snapshot of the game at scriptPos (a save point, or the end of a
// load): everything a save file holds but its tail.
void takeSnapshot(Engine& e);
// The main loop's save point: the snapshot, and no other until re-armed.
void recordSavePoint(Engine& e);

// Writes slot n from the snapshot (the tail of backlog and position is added
// to it by the first save after it), followed by `saveString` in double
// quotes and '*' when given; writes or removes the slot's background
// companion. Crash-safe. Sets the result value (`getret`) to 0, or to 1 when
// the file could not be written, and returns false then.
bool saveSlot(Engine& e, int32_t slot, const std::string* saveString = nullptr);

// Checks a save file against the running script (strings terminated, counts
// in range, the call stack and the position inside the script, image tags
// that parse) without changing anything. Returns "" when it can be loaded,
// else the reason it cannot.
std::string checkSaveData(Engine& e, const uint8_t* data, size_t size);
// Loads a save file: checked first; when the check fails, nothing changes
// and the reason is returned. Otherwise the state, screen and position are
// restored, a new snapshot is taken and the `loadgosub` routine called; ""
// is returned. `slot` names the background companion for "*bgcpy".
std::string loadSaveData(Engine& e, const uint8_t* data, size_t size, int32_t slot);
// `loadgame`: loads slot n. A missing slot does nothing and returns false; a
// damaged one tells the player "セーブデータが壊れています。" and the game goes on
// where it was (false).
bool loadSlot(Engine& e, int32_t slot);

// The save-game commands.
struct CommandGroup;
extern const CommandGroup kSaveGameCommands;
