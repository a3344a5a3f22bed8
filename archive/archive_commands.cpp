// The commands that switch archives on and name their folders: lar, lr2,
// lr3, lardir, addlardir and arc; and the index built when the game starts.
#include <cstdio>

#include "archive/archive.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "platform/platform.h"

void startArchiveCycle(Engine& e) {
  // The define block names the archives again each cycle; the index built
  // for the first game start stays.
  ArchiveSet& a = e.archives;
  a.archivesEnabled = false;
  a.archivePrefix1 = a.archivePrefix2 = false;
  a.archiveFolder.clear();
  a.extraArchiveFolder.clear();
  a.foreignArchives.clear();
}

void buildArchiveIndexAtGameStart(Engine& e) {
  ArchiveSet& a = e.archives;
  if (!a.archivesEnabled || a.archiveIndexBuilt) return;
  std::string error;
  if (!buildArchiveIndex(a, error)) {
    // The entries read before the damage stay usable; the author is told.
    std::fprintf(stderr, "lumora: archive damaged, later entries are not found: %s\n", error.c_str());
  }
}

namespace {

void cmdLar(Engine& e) { enableArchives(e.archives, 0); }
void cmdLr2(Engine& e) { enableArchives(e.archives, 1); }
void cmdLr3(Engine& e) { enableArchives(e.archives, 2); }

void cmdLardir(Engine& e) {
  std::string folder;
  readString(e, folder);
  setArchiveFolder(e.archives, folder);
}

void cmdAddlardir(Engine& e) {
  std::string folder;
  readString(e, folder);
  setExtraArchiveFolder(e.archives, folder);
}

// arc "archive|plug-in": a foreign archive read through a plug-in.
void cmdArc(Engine& e) {
  std::string setting, error;
  readString(e, setting);
  if (!addForeignArchive(e.archives, setting, error)) reportError(e, "エラー", error);
}

const CommandDef kDefs[] = {
    {"lar", cmdLar}, {"lr2", cmdLr2}, {"lr3", cmdLr3},
    {"lardir", cmdLardir}, {"addlardir", cmdAddlardir}, {"arc", cmdArc},
};

}  // namespace

const CommandGroup kArchiveCommands = makeCommandGroup(kDefs);
