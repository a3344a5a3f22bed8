// Save points: when the next one is armed, and what a new start-up cycle keeps.
#pragma once

struct Engine;

// A page ended: the next page's first line becomes a save point, unless
// `saveoff` froze the save point.
void armSavePointAtPageEnd(Engine& e);
// `saveon` / `saveoff`.
void setSavePoints(Engine& e, bool on);
