// Save points: the state a save file restores, recorded when a page starts.
#pragma once

struct Engine;

// Records the save point at the current script position.
void recordSavePoint(Engine& e);
