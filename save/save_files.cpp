// The files of the save folder: names, crash-safe writing, the save string
// and time of a slot, and the "save" section of the state dump.
#include "save/save_files.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/script_buffer.h"
#include "platform/platform.h"
#include "save/save_state.h"

namespace {

// readSaveString takes a file to carry a save string only when it ends in this byte with a double
// quote just before it.
constexpr char kSaveStringEnd = '*';   // the last byte of a file holding a save string

// FNV-1a over the bytes. writeSaveFileIfChanged compares this value per host path, so two contents
// with equal hashes count as unchanged.
uint64_t hashBytes(const void* data, size_t size) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Slot 3 with "dat" gives "save3.dat". The 32-byte buffer holds any int32 slot with these short
// extensions.
std::string slotName(int32_t slot, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "save%d.%s", slot, extension);
  return name;
}

// Host path of an existing file of the save folder, or "".
std::string existingSaveFile(const Engine& e, const std::string& cp932Name) {
  // The save folder's name and the file name are joined with a backslash, in the same CP932 form
  // saveFilePath builds.
  std::string name = e.save.saveDir.empty() ? cp932Name : e.save.saveDir + "\\" + cp932Name;
  return plat::findFile(name, plat::saveDir());
}

}  // namespace

void makeSaveFolder(const Engine& e) {
  if (e.save.saveDir.empty()) return;
  std::string normalised, error;
  // A name that fails normalisation makes no folder, and nothing is reported.
  if (!plat::normaliseGameName(e.save.saveDir, normalised, error)) return;
  // An existing folder of that name in any case, else the name as written.
  std::string folder = plat::pathForWriting(normalised, plat::saveDir());
  if (folder.empty()) folder = plat::saveDir() + "/" + plat::cp932ToUtf8(normalised);
  if (!plat::makeDirectory(folder)) return;
  plat::invalidateDirectoryCache();
}

std::string saveFilePath(const Engine& e, const std::string& cp932Name) {
  std::string name = e.save.saveDir.empty() ? cp932Name : e.save.saveDir + "\\" + cp932Name;
  std::string path = plat::pathForWriting(name, plat::saveDir());
  // A second try is made only when a savedir is set. Without one, an empty path stays empty and
  // writeSaveFile reports it.
  if (path.empty() && !e.save.saveDir.empty()) {
    // The save folder does not exist yet: make it, then name the file in it.
    makeSaveFolder(e);
    path = plat::pathForWriting(name, plat::saveDir());
  }
  return path;
}

std::string workingFilePath(const std::string& cp932Name) { return plat::pathForWriting(cp932Name, plat::saveDir()); }

std::string slotPath(const Engine& e, int32_t slot) { return saveFilePath(e, slotName(slot, "dat")); }
std::string slotPicturePath(const Engine& e, int32_t slot) { return saveFilePath(e, slotName(slot, "ss")); }
std::string existingSlotPath(const Engine& e, int32_t slot) { return existingSaveFile(e, slotName(slot, "dat")); }

bool writeSaveFile(Engine& e, const std::string& hostPath, const void* data, size_t size) {
  // An empty path skips the write and goes straight to the notice.
  if (!hostPath.empty() && plat::writeFileAtomic(hostPath, data, size)) {
    // The hash is stored only after a successful write, so bytes that once failed to be written
    // are tried again on the next call.
    e.save.writtenHashes[hostPath] = hashBytes(data, size);
    return true;
  }
  std::string shown = hostPath.empty() ? "(no folder for it)" : hostPath;
  // The set's insert succeeds only for a path not reported before, so each path gets one notice
  // however often it fails.
  if (e.save.unwritable.insert(shown).second) std::fprintf(stderr, "lumora: cannot write %s\n", shown.c_str());
  return false;
}

bool writeSaveFileIfChanged(Engine& e, const std::string& hostPath, const void* data, size_t size) {
  auto it = e.save.writtenHashes.find(hostPath);
  // A path with no recorded hash is always written. A matching hash returns true without touching
  // the disk, even if the file changed there since.
  if (it != e.save.writtenHashes.end() && it->second == hashBytes(data, size)) return true;
  return writeSaveFile(e, hostPath, data, size);
}

bool readSaveString(const Engine& e, int32_t slot, std::string& text) {
  text.clear();
  std::vector<uint8_t> bytes;
  std::string path = existingSlotPath(e, slot);
  if (path.empty() || !plat::readFile(path, bytes)) return false;
  // A readable file too short, or not ending in '"' and '*', has no save string: true with empty
  // text.
  if (bytes.size() < 3 || bytes.back() != kSaveStringEnd || bytes[bytes.size() - 2] != '"') return true;
  // The text runs back to the double quote that opens it.
  size_t close = bytes.size() - 2, open = close;
  while (open > 0 && bytes[open - 1] != '"') --open;
  // With no opening quote before the start of the file, the text stays empty.
  if (open == 0) return true;
  // For a file ending in `"Chapter 2"*`, close is the final quote and open the byte after the
  // first one, giving "Chapter 2".
  text.assign(bytes.begin() + long(open), bytes.begin() + long(close));
  return true;
}

bool slotTime(const Engine& e, int32_t slot, int32_t out[6]) {
  std::string path = existingSlotPath(e, slot);
  return !path.empty() && plat::fileModifiedTime(path, out);
}

namespace {

// The slot number of a name "save<n>.dat" (any case), or -1.
int32_t slotOfName(const std::string& name) {
  // "save", at least one digit and ".dat" make at least nine characters.
  if (name.size() < 9) return -1;
  std::string lower = name;
  for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower.compare(0, 4, "save") != 0 || lower.compare(lower.size() - 4, 4, ".dat") != 0) return -1;
  std::string digits = lower.substr(4, lower.size() - 8);
  // At most nine digits keeps strtol's result within int32. "SAVE007.dat" gives 7.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return int32_t(std::strtol(digits.c_str(), nullptr, 10));
}

std::string slotsJson(const Engine& e, const std::string& folder) {
  std::string j;
  for (const std::string& name : plat::filesIn(folder)) {
    int32_t slot = slotOfName(name);
    int32_t t[6];
    // Names that are not slot files, and files whose time cannot be read, are left out of the
    // list.
    if (slot < 0 || !plat::fileModifiedTime(folder + "/" + name, t)) continue;
    char when[40];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t[0], t[1], t[2], t[3], t[4], t[5]);
    j += std::string(j.empty() ? "" : ", ") + "{\"slot\": " + std::to_string(slot) + ", \"file\": \"" +
         plat::jsonEscape(name) + "\", \"time\": \"" + when + "\"}";
  }
  return "[" + j + "]";
}

}  // namespace

void appendSaveJson(const Engine& e, std::string& json) {
  const SaveState& sv = e.save;
  std::string folder = plat::saveDir();
  // The folder is the existing one that pathForWriting finds, else the name converted to UTF-8,
  // which may not exist.
  if (!sv.saveDir.empty()) {
    std::string inside = plat::pathForWriting(sv.saveDir, plat::saveDir());
    folder = inside.empty() ? folder + "/" + plat::cp932ToUtf8(sv.saveDir) : inside;
  }
  int32_t file = -1, line = -1;
  // The offset is mapped to a file and line only inside the script. Otherwise both stay -1, as
  // with savePointPos -1 before any save point.
  if (sv.savePointPos >= 0 && sv.savePointPos <= e.script.length()) {
    LineInfo info = lineOf(e.script, sv.savePointPos);
    file = info.file;
    line = info.line;
  }
  int64_t marks = 0;
  // One set bit per marked script offset, so this counts the marked offsets.
  for (uint8_t b : sv.readText) marks += std::popcount(b);
  json += ",\n  \"save\": {\"folder\": \"" + plat::jsonEscape(folder) + "\", \"slots\": " + slotsJson(e, folder) +
          ",\n    \"savePoint\": {\"offset\": " + std::to_string(sv.savePointPos) + ", \"file\": " +
          std::to_string(file) + ", \"line\": " + std::to_string(line) + "}, \"savingOn\": " +
          std::to_string(sv.savePointsOn) + ", \"armed\": " + std::to_string(e.loop.savePointArmed) +
          ", \"readTextMarks\": " + std::to_string(marks) + "}";
}
