// Persistent data: "gloval.sav" holds the global variables from the global
// border on, each as an int32 and a NUL-terminated string.
#include "save/persistent.h"

#include <cstring>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "save/save_state.h"
#include "platform/platform.h"

std::string saveFilePath(const Engine& e, const std::string& cp932Name) {
  std::string name = e.save.saveDir.empty() ? cp932Name : e.save.saveDir + "\\" + cp932Name;
  std::string path = plat::pathForWriting(name, plat::saveDir());
  if (path.empty() && !e.save.saveDir.empty()) {
    // The save folder does not exist yet: make it, then name the file in it.
    plat::makeDirectory(plat::saveDir() + "/" + plat::cp932ToUtf8(e.save.saveDir));
    plat::invalidateDirectoryCache();
    path = plat::pathForWriting(name, plat::saveDir());
  }
  return path;
}

void loadGlobalVariables(Engine& e) {
  int32_t border = e.vars.globalBorder;
  for (int32_t i = border; i < kNumVariables; ++i) {
    e.vars.numVars[i] = 0;
    e.vars.strVars[i].clear();
  }
  std::string path = saveFilePath(e, "gloval.sav");
  std::vector<uint8_t> bytes;
  if (path.empty() || !plat::readFile(path, bytes)) return;
  size_t pos = 0;
  for (int32_t i = border; i < kNumVariables; ++i) {
    if (pos + 4 > bytes.size()) break;  // a short file leaves the rest cleared
    uint32_t v = uint32_t(bytes[pos]) | uint32_t(bytes[pos + 1]) << 8 | uint32_t(bytes[pos + 2]) << 16 |
                 uint32_t(bytes[pos + 3]) << 24;
    pos += 4;
    e.vars.numVars[i] = int32_t(v);
    size_t end = pos;
    while (end < bytes.size() && bytes[end] != 0) ++end;
    e.vars.strVars[i].assign(reinterpret_cast<const char*>(bytes.data()) + pos, end - pos);
    pos = end + 1;
  }
}

void savePersistentData(Engine& e) {
  if (!e.save.globalOn) return;
  std::vector<uint8_t> out;
  for (int32_t i = e.vars.globalBorder; i < kNumVariables; ++i) {
    uint32_t v = uint32_t(e.vars.numVars[i]);
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
    out.insert(out.end(), e.vars.strVars[i].begin(), e.vars.strVars[i].end());
    out.push_back(0);
  }
  std::string path = saveFilePath(e, "gloval.sav");
  if (!path.empty()) plat::writeFileAtomic(path, out.data(), out.size());
}

namespace {

// globalon: the global variables are written at exit from now on.
void cmdGlobalon(Engine& e) { e.save.globalOn = 1; }

const CommandDef kDefs[] = {{"globalon", cmdGlobalon}};

}  // namespace

const CommandGroup kPersistentCommands = makeCommandGroup(kDefs);
