// Data that outlives a run: the global variables (gloval.sav), the player's
// settings (envdata), the read-text marks (kidoku.dat) and the file and
// label logs, with their layouts and the moments they are read.
#pragma once
#include <cstdint>
#include <string>

#include "save/save_stream.h"

struct Engine;

constexpr int32_t kAutomodeTimeZero = 99999;  // envdata's automode time for 0 (0 there means "keep")
constexpr int32_t kMaxLogEntryBytes = 511;    // a log entry in its file
constexpr uint8_t kLogEntryKey = 0x22;        // log entries are stored combined with it (XOR)

// The player's settings as envdata holds them, in its order. The values live
// in the records of several subsystems; the text layer gathers and applies
// them (text/environment.h).
struct EnvData {
  int32_t fullScreen = 0;
  int32_t soundOn = 1;
  int32_t textSpeedChoice = 1;       // the menu's speed: 0 slow, 1 normal, 2 fast
  int32_t pageMode = 0;              // the menu's page-at-a-time display
  std::string fontFace;              // the selected face (CP932)
  int32_t cdAudioOn = 1;
  std::string cdDrive;
  int32_t voiceAtten = 0, seAtten = 0, musicSetAtten = 0;  // 100 - volume
  int32_t readTextMode = 1;          // `kidokumode`: skipping stops at unread text
  int32_t bgmDownMode = 0;
  std::string saveDir;               // `savedir` (CP932)
  int32_t automodeTime = 1000;       // ms; kAutomodeTimeZero stands for 0
};

// envdata's fields in the file's order, either way.
void transferEnvData(SaveStream& s, EnvData& env);
// Reads envdata from the working folder into `env`. A missing file leaves
// `env` as it is; a short one keeps the values it does not reach.
bool readEnvData(EnvData& env);
// The early read of start-up: only the save folder, so the other files are
// found before the define block names one.
void readSaveDirFromEnvData(Engine& e);

// Clears the global variables (those from the global border up).
void clearGlobalVariables(Engine& e);
// Reads the global variables from "gloval.sav" over their present values,
// whether or not `globalon` was given: a missing file leaves them all as they
// are, a short one the rest.
void loadGlobalVariables(Engine& e);
// `kidokuskip`: the read-text marks exist from now on, read from kidoku.dat
// over a zero-filled bitmap the first time (later calls keep the marks made
// since, which are newer than the file).
void loadReadTextMarks(Engine& e);
// After the define block: the logs it switched on are read from their files.
void loadNameLogs(Engine& e);
// Writes every file that outlives the run, in this order: kidoku.dat (once
// the marks were read), gloval.sav (after `globalon`), envdata, then the
// logs that are on. Crash-safe; a file that cannot be written gets a notice
// on stderr; unchanged files are not written again.
void writePersistentFiles(Engine& e, const EnvData& env);

// The persistent-data commands.
struct CommandGroup;
extern const CommandGroup kPersistentCommands;
