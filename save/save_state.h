// What the save subsystem keeps: where saves go, the snapshot of the last
// save point, the save-slot settings, the read-text marks and the switches
// for the files that outlive a run.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "save/save_stream.h"

constexpr int32_t kDefaultSaveSlots = 9;     // slots the save and load screens offer
constexpr int32_t kErrorSaveSlot = 999;      // written when a script error is reported (`errorsave`)

struct SaveState {
  std::string saveDir;                    // `savedir` (CP932, trailing '\' removed); "" = the save folder
  std::string fileLogName = "Lumoflog.dat";
  std::string labelLogName = "Lumollog.dat";
  int32_t globalOn = 0;                   // `globalon`: gloval.sav is written
  int32_t fileLogOn = 0;                  // `filelog`: loaded pictures are logged, the log is kept in a file
  int32_t labelLogOn = 0;                 // `labellog`: the label log is kept in a file
  int32_t errorSaveOn = 0;                // `errorsave`

  // The snapshot: the state of the last save point, ready to be written.
  SaveStream snapshot;                    // items up to the ruby settings, then the tail once a save wrote it
  int32_t savePointPos = -1;              // scriptPos at the snapshot; -1 = none taken yet
  int32_t tailWritten = 0;                // the tail (backlog and position) is in the buffer
  int32_t savePointsOn = 1;               // `saveon` / `saveoff`: page ends arm the next save point
  std::vector<uint8_t> bgCopyAtSave;      // the background as a BMP file when its tag was "*bgcpy"

  // Settings of the save and load screens and of loading.
  int32_t saveSlots = kDefaultSaveSlots;  // `savenumber`
  std::string saveNames[3] = {"\x82\xb5\x82\xa8\x82\xe8",                 // `savename`: しおり (slot caption)
                              "\x81\x83\x83\x5a\x81\x5b\x83\x75\x81\x84",  // ＜セーブ＞ (save title)
                              "\x81\x83\x83\x8d\x81\x5b\x83\x68\x81\x84"}; // ＜ロード＞ (load title)
  std::string loadGosubLabel;             // `loadgosub`: called after every load; "" = none
  int32_t rmodeOn = 1;                    // `rmode`: right clicks reach the right-click action (saved with the game)

  // Read-text marks: one bit per script offset.
  std::vector<uint8_t> readText;
  int32_t readTextMarkingOn = 1;          // marks are consulted (`kidokumode`, the menu)
  int32_t readTextLoaded = 0;             // kidoku.dat was read (`kidokuskip`): the marks are kept in it

  // Files that outlive the run: what each last held, so an unchanged file is
  // not written again, and the files already reported unwritable.
  std::map<std::string, uint64_t> writtenHashes;  // host path -> hash of the bytes written
  std::set<std::string> unwritable;               // host paths with a notice on stderr
};

// A new start-up cycle: the define block gives the save folder, the log
// names, the switches and the slot settings again; the read-text marks,
// `globalon` and the record of written files carry on. The snapshot goes:
// its position belongs to the script of the cycle that took it.
void startSaveCycle(SaveState& save);
