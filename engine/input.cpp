// The skip key and skip mode as every wait and the text output see them, and
// the clicks a new wait or trap leaves behind.
#include "engine/input.h"

#include "platform/platform.h"

bool skipKeyHeld(const InputState& in) {
  if (!plat::keyHeld(plat::KeyCtrl)) return false;
  return !in.skipNeedsAlt || plat::keyHeld(plat::KeyAlt);
}

bool skipping(const InputState& in) { return in.skipMode || skipKeyHeld(in); }

void discardPendingReleases(InputState& in) {
  plat::InputEvent release;
  while (plat::takeEvent(plat::EventType::ButtonUp, 1, release)) {
    in.mouseX = release.x;
    in.mouseY = release.y;
  }
}
