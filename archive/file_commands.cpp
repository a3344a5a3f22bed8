// The game's files as scripts use them: readfile, fileexist, filecreate,
// fileremove and the CSV channel (csvopen, csvclose, csvread, csveof,
// csvwrite). A file that is not on disk is looked for in the archives.
//
// Every name is confined to the game's own folders: reads look in the save
// folder (files the game wrote) and then in the game folder; writes and
// removals stay in those folders, new files going to the save folder, which
// is the game folder unless the player chose another. A name that is absolute
// or climbs out with ".." never reaches the disk.
#include "archive/file_commands.h"

#include <algorithm>
#include <cstdio>

#include "archive/archive.h"
#include "engine/commands.h"
#include "engine/csv.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "platform/platform.h"

namespace {

// ---- confined names

// Tells the game's author about a file the script asked for in vain.
void warn(std::string_view command, const std::string& reason) {
  std::fprintf(stderr, "lumora: %.*s: %s\n", int(command.size()), command.data(), reason.c_str());
}

// The normal form of a name the script reads; "" (after a warning) when the
// name is refused, which reads as a missing file.
std::string normalNameOrWarn(std::string_view command, std::string_view cp932Name) {
  std::string normal, why;
  if (!plat::normaliseGameName(cp932Name, normal, why)) warn(command, why);
  return normal;
}

// The normal form of a name the script writes or removes. A refused name is
// a script error: the game must not touch files outside its folders.
std::string normalNameOrError(Engine& e, std::string_view cp932Name) {
  std::string normal, why;
  if (!plat::normaliseGameName(cp932Name, normal, why)) reportError(e, "エラー", why);
  return normal;
}

// The host path of an existing file of that normal name: in the save folder
// first, then in the game folder; "" when there is none.
std::string findOnDisk(const std::string& normal) {
  if (normal.empty()) return {};
  std::string host;
  if (plat::saveDir() != plat::gameDir()) host = plat::findFile(normal, plat::saveDir());
  return host.empty() ? plat::findFile(normal) : host;
}

// The host path a file of that normal name is written to, in the save
// folder. A save folder of its own mirrors the game's folders: one that the
// game folder has is made there when a file is first written into it. False
// with a reason when the folder exists in neither.
bool pathToWrite(const std::string& normal, std::string& host, std::string& why) {
  if (plat::resolveGameFile(normal, plat::FileAccess::Write, host, why, plat::saveDir())) return true;
  std::string inGame, whyNot;
  const std::string& gameDir = plat::gameDir();
  if (plat::saveDir() == gameDir || !plat::resolveGameFile(normal, plat::FileAccess::Write, inGame, whyNot)) {
    return false;
  }
  plat::makeDirectory(plat::saveDir() + inGame.substr(gameDir.size(), inGame.rfind('/') - gameDir.size()));
  return plat::resolveGameFile(normal, plat::FileAccess::Write, host, why, plat::saveDir());
}

// ---- whole files

enum class FileOrigin { Nowhere, Disk, Archive };

// Reads a whole file: from disk, else out of the archives (through a
// temporary file, removed at once). A damaged archive entry is a script
// error, as for every archived file.
FileOrigin readGameFile(Engine& e, std::string_view command, const std::string& normal, std::string& bytes) {
  if (normal.empty()) return FileOrigin::Nowhere;
  std::string host = findOnDisk(normal);
  if (!host.empty()) {
    if (plat::readFileAppend(host, bytes)) return FileOrigin::Disk;
    warn(command, plat::cp932ToUtf8(normal) + ": cannot be read");
    return FileOrigin::Nowhere;
  }
  std::string extracted, error;
  if (!extractToTemp(e.archives, normal, plat::tempFolder(), extracted, error, &e.libraries)) {
    if (!error.empty()) reportError(e, "エラー", error);
    return FileOrigin::Nowhere;
  }
  bool read = plat::readFileAppend(extracted, bytes);
  plat::removeFile(extracted);
  if (read) return FileOrigin::Archive;
  warn(command, plat::cp932ToUtf8(normal) + ": cannot be read out of the archive");
  return FileOrigin::Nowhere;
}

// Writes a whole file through a temporary one, so a stop leaves the old one.
void writeWholeFile(std::string_view command, const std::string& normal, const std::string& bytes) {
  std::string host, why;
  if (!pathToWrite(normal, host, why)) return warn(command, why);
  if (!plat::writeFileAtomic(host, bytes.data(), bytes.size())) warn(command, host + ": cannot be written");
}

// Reads `%v,` or `$v,` after checking the marker; reports `message` otherwise.
int32_t readTargetVariable(Engine& e, char marker, const char* title, const char* message) {
  if (skipSpaces(e) != marker) reportError(e, title, message);
  ++e.loop.scriptPos;
  int32_t var = readVariableNumber(e);
  expectComma(e);
  return var;
}

// readfile $v, file: the file's bytes up to its first NUL. An archived file
// is also left on disk under its name; a file found nowhere changes nothing.
void cmdReadfile(Engine& e) {
  int32_t var = readTargetVariable(e, '$', "構文エラー", "readfileの第一引数は文字変数です。");
  std::string name, bytes;
  readString(e, name);
  std::string normal = normalNameOrWarn("readfile", name);
  FileOrigin origin = readGameFile(e, "readfile", normal, bytes);
  if (origin == FileOrigin::Nowhere) return;
  if (origin == FileOrigin::Archive) writeWholeFile("readfile", normal, bytes);
  bytes.resize(std::min(bytes.find('\0'), bytes.size()));
  e.vars.strVars[var] = std::move(bytes);
}

// fileexist %v, file: 1 when the file is on disk or, with archives on, in one.
void cmdFileexist(Engine& e) {
  int32_t var = readTargetVariable(e, '%', "エラー", "fileexistの第一引数は数字変数です。");
  std::string name;
  readString(e, name);
  std::string normal = normalNameOrWarn("fileexist", name);
  bool found = !findOnDisk(normal).empty();
  if (!found && !normal.empty() && e.archives.archivesEnabled) {
    ArchiveEntry entry;
    std::string archivePath, error;
    found = findArchiveEntry(e.archives, normal, entry, archivePath, error);
  }
  e.vars.numVars[var] = found ? 1 : 0;
}

// filecreate file: an empty file, replacing one of that name.
void cmdFilecreate(Engine& e) {
  std::string name;
  readString(e, name);
  writeWholeFile("filecreate", normalNameOrError(e, name), {});
}

// fileremove file: deletes the file found where reads find it; a missing
// file is not an error. A file in a folder linked to elsewhere is kept.
void cmdFileremove(Engine& e) {
  std::string name;
  readString(e, name);
  std::string host = findOnDisk(normalNameOrError(e, name));
  if (host.empty()) return;
  if (!plat::folderInside(host, plat::saveDir()) && !plat::folderInside(host, plat::gameDir())) {
    return warn("fileremove", "\"" + plat::cp932ToUtf8(name) + "\": its folder is a link to outside the game's folders");
  }
  if (!plat::removeFile(host)) warn("fileremove", host + ": cannot be removed");
}

// ---- the CSV channel

// The open modes; any other keeps the mode of the previous csvopen.
struct CsvMode {
  const char* text;  // as written in the script
  bool reading;
  bool scrambled;
};
constexpr CsvMode kCsvModes[] = {{"r", true, false}, {"rc", true, true}, {"w", false, false}, {"wc", false, true}};

void applyCsvMode(CsvChannel& c, const std::string& mode) {
  for (const CsvMode& m : kCsvModes) {
    if (mode != m.text) continue;
    c.reading = m.reading;
    c.scrambled = m.scrambled;
  }
}

bool openCsvForReading(Engine& e, const std::string& name) {
  std::string bytes;
  FileOrigin origin = readGameFile(e, "csvopen", normalNameOrWarn("csvopen", name), bytes);
  if (origin == FileOrigin::Nowhere) return false;
  e.csv.fromArchive = origin == FileOrigin::Archive;
  csvStartReading(e.csv.reader, std::move(bytes), e.csv.scrambled);
  return true;
}

// Starts the file empty (replacing one of that name); values are appended.
bool openCsvForWriting(Engine& e, const std::string& name) {
  std::string normal = normalNameOrWarn("csvopen", name), why;
  if (normal.empty()) return false;
  if (!pathToWrite(normal, e.csv.hostPath, why)) {
    warn("csvopen", why);
    return false;
  }
  return plat::writeFileAtomic(e.csv.hostPath, "", 0);
}

// csvopen file, mode: "r" / "rc" read plain / scrambled, "w" / "wc" write.
void cmdCsvopen(Engine& e) {
  if (e.csv.open) reportError(e, "エラー", "CSVファイルを二つ同時に開こうとしました。");
  std::string name, mode;
  readString(e, name);
  expectComma(e);
  readString(e, mode);
  applyCsvMode(e.csv, mode);
  bool opened = e.csv.reading ? openCsvForReading(e, name) : openCsvForWriting(e, name);
  if (!opened) reportError(e, "エラー", "csvファイルが開けません。");
  e.csv.open = true;
  e.csv.name = name;
}

void cmdCsvclose(Engine& e) { closeCsvChannel(e.csv); }

// The channel a reading or writing command uses; reading a file opened for
// writing, or the reverse, is a script error, as is no open file.
CsvChannel& csvChannelFor(Engine& e, const char* command, bool reading) {
  if (!e.csv.open) reportErrorf(e, "エラー", "%s: no CSV file is open", command);
  if (e.csv.reading != reading) {
    reportErrorf(e, "エラー", "%s: the CSV file is open for %s", command, reading ? "writing" : "reading");
  }
  return e.csv;
}

// csvread $v or %v, …: each variable takes the next field.
void cmdCsvread(Engine& e) {
  CsvChannel& c = csvChannelFor(e, "csvread", true);
  for (;;) {
    char kind = skipSpaces(e);
    if (kind != '$' && kind != '%') reportError(e, "エラー", "csvreadの指定が間違っています。");
    ++e.loop.scriptPos;
    int32_t var = readVariableNumber(e);
    if (kind == '$') e.vars.strVars[var] = csvReadText(c.reader);
    else e.vars.numVars[var] = csvReadNumber(c.reader);
    if (skipSpaces(e) != ',') break;
    expectComma(e);
  }
  applyNumericLimits(e);
}

// csveof %v: 1 once a read has hit the end of the file.
void cmdCsveof(Engine& e) {
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", "csveofの第一引数は数字変数です。");
  ++e.loop.scriptPos;
  int32_t var = readVariableNumber(e);
  CsvChannel& c = csvChannelFor(e, "csveof", true);
  e.vars.numVars[var] = c.reader.atEnd ? 1 : 0;
  applyNumericLimits(e);
}

enum class CsvValueKind { Number, Text, Bad };

// What the next csvwrite value is by its first byte, or by the alias a word names.
CsvValueKind csvValueKind(Engine& e) {
  unsigned char c = (unsigned char)skipSpaces(e);
  if (c == '%' || c == '+' || c == '-' || (c >= '0' && c <= '9')) return CsvValueKind::Number;
  if (isStringStart(char(c))) return CsvValueKind::Text;
  int32_t start = e.loop.scriptPos;
  std::string word;
  readToken(e, word);
  e.loop.scriptPos = start;
  if (e.vars.numAliasIndex.count(word)) return CsvValueKind::Number;
  if (e.vars.strAliasIndex.count(word)) return CsvValueKind::Text;
  return CsvValueKind::Bad;
}

// Appends one value as the file holds it: a number in decimal, text as is.
void appendCsvValue(Engine& e, bool scrambled, std::string& out) {
  CsvValueKind kind = csvValueKind(e);
  if (kind == CsvValueKind::Bad) reportError(e, "エラー", "csvwriteの指定が間違っています。");
  if (kind == CsvValueKind::Number) return csvWriteNumber(out, evalExpression(e), scrambled);
  std::string text;
  readString(e, text);
  csvWriteText(out, text, scrambled);
}

// csvwrite value, …: the values with a comma between them, no line end.
// Each value goes to the file with its comma in one append, so the file
// holds every value written before a stop, and never half of one.
void cmdCsvwrite(Engine& e) {
  CsvChannel& c = csvChannelFor(e, "csvwrite", false);
  for (;;) {
    std::string bytes;
    appendCsvValue(e, c.scrambled, bytes);
    bool more = skipSpaces(e) == ',';
    if (more) csvWriteText(bytes, ",", c.scrambled);
    if (!plat::appendToFile(c.hostPath, bytes.data(), bytes.size())) warn("csvwrite", c.hostPath + ": cannot be written");
    if (!more) break;
    expectComma(e);
  }
}

const CommandDef kDefs[] = {
    {"readfile", cmdReadfile}, {"fileexist", cmdFileexist}, {"filecreate", cmdFilecreate},
    {"fileremove", cmdFileremove}, {"csvopen", cmdCsvopen}, {"csvclose", cmdCsvclose},
    {"csvread", cmdCsvread}, {"csveof", cmdCsveof}, {"csvwrite", cmdCsvwrite},
};

}  // namespace

const CommandGroup kFileCommands = makeCommandGroup(kDefs);
