// Persistent data: gloval.sav (the global variables from the global border
// on, each an int32 and a string), envdata (the player's settings), kidoku.dat
// (the read-text bitmap as it is) and the two logs ("%d\n", then each entry
// between double quotes, its bytes combined with a fixed key).
#include "save/persistent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "platform/platform.h"
#include "save/save_files.h"
#include "save/save_state.h"

namespace {

const char kEnvDataName[] = "envdata";
const char kGlobalsName[] = "gloval.sav";
const char kReadTextName[] = "kidoku.dat";

bool readWhole(const std::string& hostPath, std::vector<uint8_t>& bytes) {
  return !hostPath.empty() && plat::readFile(hostPath, bytes);
}

// An existing file of the save folder (inside `savedir` when set), or "".
std::string findSaveFile(const Engine& e, const std::string& cp932Name) {
  std::string name = e.save.saveDir.empty() ? cp932Name : e.save.saveDir + "\\" + cp932Name;
  return plat::findFile(name, plat::saveDir());
}

}  // namespace

// ---- envdata

void transferEnvData(SaveStream& s, EnvData& env) {
  transferInt(s, env.fullScreen);
  transferInt(s, env.soundOn);
  transferInt(s, env.textSpeedChoice);
  transferInt(s, env.pageMode);
  transferString(s, env.fontFace);
  transferInt(s, env.cdAudioOn);
  transferString(s, env.cdDrive);
  transferInt(s, env.voiceAtten);
  transferInt(s, env.seAtten);
  transferInt(s, env.musicSetAtten);
  transferInt(s, env.readTextMode);
  transferInt(s, env.bgmDownMode);
  transferString(s, env.saveDir);
  transferInt(s, env.automodeTime);
}

bool readEnvData(EnvData& env) {
  std::vector<uint8_t> bytes;
  if (!readWhole(plat::findFile(kEnvDataName, plat::saveDir()), bytes)) return false;
  SaveStream s;
  startReading(s, bytes.data(), bytes.size(), true);
  transferEnvData(s, env);
  return true;
}

void readSaveDirFromEnvData(Engine& e) {
  EnvData env;
  if (readEnvData(env)) e.save.saveDir = env.saveDir;
}

// ---- gloval.sav

void clearGlobalVariables(Engine& e) {
  int32_t border = std::clamp(e.vars.globalBorder, 0, kNumVariables);
  std::fill(e.vars.numVars + border, e.vars.numVars + kNumVariables, 0);
  for (int32_t i = border; i < kNumVariables; ++i) e.vars.strVars[i].clear();
}

void loadGlobalVariables(Engine& e) {
  int32_t border = std::clamp(e.vars.globalBorder, 0, kNumVariables);
  std::vector<uint8_t> bytes;
  if (!readWhole(findSaveFile(e, kGlobalsName), bytes)) return;
  SaveStream s;
  startReading(s, bytes.data(), bytes.size(), true);
  for (int32_t i = border; i < kNumVariables && !s.failed; ++i) {
    transferInt(s, e.vars.numVars[i]);
    transferString(s, e.vars.strVars[i]);
  }
}

namespace {

void writeGlobalVariables(Engine& e) {
  SaveStream s;
  for (int32_t i = std::clamp(e.vars.globalBorder, 0, kNumVariables); i < kNumVariables; ++i) {
    transferInt(s, e.vars.numVars[i]);
    transferString(s, e.vars.strVars[i]);
  }
  writeSaveFileIfChanged(e, saveFilePath(e, kGlobalsName), s.bytes.data(), s.bytes.size());
}

}  // namespace

// ---- kidoku.dat

void loadReadTextMarks(Engine& e) {
  SaveState& sv = e.save;
  // One bit per script byte; the last partial byte too, though the file
  // holds only the whole bytes.
  size_t size = size_t(e.script.length()) / 8 + 1;
  if (sv.readTextLoaded) {
    sv.readText.resize(size, 0);
    return;
  }
  sv.readText.assign(size, 0);
  sv.readTextLoaded = 1;
  std::vector<uint8_t> bytes;
  if (!readWhole(findSaveFile(e, kReadTextName), bytes)) return;
  std::copy_n(bytes.begin(), std::min(bytes.size(), size), sv.readText.begin());
}

namespace {

void writeReadTextMarks(Engine& e) {
  const SaveState& sv = e.save;
  size_t size = std::min(size_t(e.script.length()) / 8, sv.readText.size());
  writeSaveFileIfChanged(e, saveFilePath(e, kReadTextName), sv.readText.data(), size);
}

// ---- logs

// Host path of a log file: its name already holds the save folder.
std::string logPath(const std::string& cp932Name) { return plat::pathForWriting(cp932Name, plat::saveDir()); }

std::string encodeLog(const NameLog& log) {
  std::string out = std::to_string(log.names.size()) + "\n";
  for (const std::string& name : log.names) {
    size_t keep = 0;
    while (keep < name.size()) {
      size_t step = plat::isLeadByte((unsigned char)name[keep]) ? 2 : 1;
      if (keep + step > size_t(kMaxLogEntryBytes)) break;
      keep += step;
    }
    out += '"';
    for (size_t i = 0; i < keep; ++i) out += char(uint8_t(name[i]) ^ kLogEntryKey);
    out += '"';
  }
  return out;
}

// Adds the entries of a log file to `log`; whatever does not parse ends the read.
void decodeLog(const std::vector<uint8_t>& bytes, NameLog& log) {
  size_t pos = 0;
  long count = 0;
  while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' && count <= kMaxLabelLog)
    count = count * 10 + (bytes[pos++] - '0');
  if (pos >= bytes.size() || bytes[pos] != '\n') return;
  ++pos;
  for (long n = 0; n < std::min<long>(count, kMaxLabelLog); ++n) {
    if (pos >= bytes.size() || bytes[pos] != '"') return;
    size_t end = ++pos;
    while (end < bytes.size() && bytes[end] != '"') ++end;
    if (end >= bytes.size()) return;
    std::string name;
    for (size_t i = pos; i < end && name.size() < size_t(kMaxLogEntryBytes); ++i) name += char(bytes[i] ^ kLogEntryKey);
    nameLogAdd(log, name);
    pos = end + 1;
  }
}

void loadLog(const std::string& cp932Name, NameLog& log) {
  std::vector<uint8_t> bytes;
  if (readWhole(plat::findFile(cp932Name, plat::saveDir()), bytes)) decodeLog(bytes, log);
}

void writeLog(Engine& e, const std::string& cp932Name, const NameLog& log) {
  std::string path = logPath(cp932Name);
  if (path.empty()) {
    makeSaveFolder(e);  // the folder the log's name points into
    path = logPath(cp932Name);
  }
  std::string bytes = encodeLog(log);
  writeSaveFileIfChanged(e, path, bytes.data(), bytes.size());
}

}  // namespace

void loadNameLogs(Engine& e) {
  if (e.save.fileLogOn) loadLog(e.save.fileLogName, e.labels.fileLog);
  if (e.save.labelLogOn) loadLog(e.save.labelLogName, e.labels.log);
}

void writePersistentFiles(Engine& e, const EnvData& env) {
  if (e.save.readTextLoaded && !e.save.readText.empty()) writeReadTextMarks(e);
  if (e.save.globalOn) writeGlobalVariables(e);
  SaveStream s;
  EnvData copy = env;
  transferEnvData(s, copy);
  writeSaveFileIfChanged(e, workingFilePath(kEnvDataName), s.bytes.data(), s.bytes.size());
  if (e.save.fileLogOn) writeLog(e, e.save.fileLogName, e.labels.fileLog);
  if (e.save.labelLogOn) writeLog(e, e.save.labelLogName, e.labels.log);
}

namespace {

// globalon: the global variables are written with the persistent data from now on.
void cmdGlobalon(Engine& e) { e.save.globalOn = 1; }
// filelog: the names of loaded pictures are logged and the log kept in its file.
void cmdFilelog(Engine& e) { e.save.fileLogOn = 1; }
// labellog: the label log is kept in its file.
void cmdLabellog(Engine& e) { e.save.labelLogOn = 1; }

const CommandDef kDefs[] = {{"globalon", cmdGlobalon}, {"filelog", cmdFilelog}, {"labellog", cmdLabellog}};

}  // namespace

const CommandGroup kPersistentCommands = makeCommandGroup(kDefs);
