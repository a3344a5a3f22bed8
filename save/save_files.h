// The files of the save folder: their names, crash-safe writing, and the
// slot files (save%d.dat with its save%d.ss companion) as files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Engine;

// Host path of a file kept in the save folder (inside `savedir` when set; the
// folder is made when missing). "" when there is no such place.
std::string saveFilePath(const Engine& e, const std::string& cp932Name);
// Makes the folder `savedir` names when it is missing.
void makeSaveFolder(const Engine& e);
// Host path of a file of the working folder (the game's save root), whatever
// `savedir` says.
std::string workingFilePath(const std::string& cp932Name);
// Host paths of slot n's save file and its background companion.
std::string slotPath(const Engine& e, int32_t slot);
std::string slotPicturePath(const Engine& e, int32_t slot);
// Host path of slot n's save file when it exists, else "".
std::string existingSlotPath(const Engine& e, int32_t slot);

// Writes a whole file crash-safe: a temporary file in the same folder,
// flushed, then renamed over the old one, so a crash keeps the old file.
// A failure is reported on stderr once per path; returns false.
bool writeSaveFile(Engine& e, const std::string& hostPath, const void* data, size_t size);
// The same, skipping the write when the file last written there held the
// same bytes (the persistent files are written at every long click wait).
bool writeSaveFileIfChanged(Engine& e, const std::string& hostPath, const void* data, size_t size);

// The save string `savegame2` appended to slot n: the text between the
// double quotes of a file that ends in '*'. Returns false when the file
// cannot be read; `text` is "" when it holds no save string.
bool readSaveString(const Engine& e, int32_t slot, std::string& text);
// Slot n's modification time in local time (year, month, day, hour, minute,
// second); false when the slot has no file.
bool slotTime(const Engine& e, int32_t slot, int32_t out[6]);

// Adds the "save" section of the state dump (a `"save": {...}` member,
// preceded by a comma) to `json`.
void appendSaveJson(const Engine& e, std::string& json);
