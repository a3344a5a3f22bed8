// Save points: arming the next one, and the save state of a new start-up cycle.
#include "save/save_point.h"

#include "engine/engine.h"
#include "save/save_state.h"

void armSavePointAtPageEnd(Engine& e) {
  if (e.save.savePointsOn) e.loop.savePointArmed = 1;
}

void setSavePoints(Engine& e, bool on) {
  e.save.savePointsOn = on ? 1 : 0;
  e.loop.savePointArmed = on ? 1 : 0;
}

void startSaveCycle(SaveState& save) {
  SaveState fresh;
  fresh.globalOn = save.globalOn;
  fresh.readText = std::move(save.readText);
  fresh.readTextLoaded = save.readTextLoaded;
  fresh.writtenHashes = std::move(save.writtenHashes);
  fresh.unwritable = std::move(save.unwritable);
  fresh.snapshot.bytes = std::move(save.snapshot.bytes);  // the buffer's room, not its contents
  fresh.snapshot.bytes.clear();
  save = std::move(fresh);
}
