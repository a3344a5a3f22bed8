// What the save subsystem keeps: where saves go, the save point, the
// read-text marks and the switches for the files that outlive a run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SaveState {
  std::string saveDir;                    // `savedir` (CP932, trailing '\' removed); "" = the save folder
  std::string fileLogName = "Lumoflog.dat";
  std::string labelLogName = "Lumollog.dat";
  int32_t globalOn = 0;                   // `globalon`: gloval.sav is written at exit
  int32_t errorSaveOn = 0;                // `errorsave`
  int32_t savePointPos = -1;              // script offset of the last save point
  std::vector<uint8_t> readText;          // read-text marks: one bit per script offset
  int32_t readTextMarkingOn = 1;          // marks are consulted (`kidokumode`, the menu)
};

// A new start-up cycle: the define block gives the save folder, the log names
// and the switches again; the save point, the read-text marks and `globalon`
// carry on.
void startSaveCycle(SaveState& save);
