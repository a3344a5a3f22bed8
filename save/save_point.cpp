// Save points. The snapshot is taken by the save-game code; until it exists
// only the position is remembered.
#include "save/save_point.h"

#include "engine/engine.h"

void recordSavePoint(Engine& e) {
  e.savePointPos = e.loop.scriptPos;
  e.loop.savePointArmed = 0;
}
