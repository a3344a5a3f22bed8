// Save points. The snapshot is taken by the save-game code; until it exists
// only the position is remembered.
#include "save/save_point.h"

#include "engine/engine.h"
#include "save/save_state.h"

void recordSavePoint(Engine& e) {
  e.save.savePointPos = e.loop.scriptPos;
  e.loop.savePointArmed = 0;
}

void startSaveCycle(SaveState& save) {
  SaveState fresh;
  fresh.globalOn = save.globalOn;
  fresh.savePointPos = save.savePointPos;
  fresh.readText = std::move(save.readText);
  save = std::move(fresh);
}
