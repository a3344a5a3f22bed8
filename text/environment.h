// The player's settings as envdata keeps them, gathered from the records
// that hold them, and the routine that writes every file that outlives a
// run. (Text is the lowest layer that sees every record those files hold:
// sound, text and save.)
#pragma once

struct Engine;
struct EnvData;

// The current settings in envdata's form.
EnvData gatherEnvironment(const Engine& e);
// Writes the persistent data: kidoku.dat, gloval.sav, envdata and the logs
// (save/persistent.h says which and when).
void savePersistentData(Engine& e);
