// The common waits, as requests to the one wait primitive.
#include "engine/wait.h"

#include <algorithm>

#include "engine/engine.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kTimedWaitSliceMs = 2;  // timed waits look at the input this often

}  // namespace

WaitEnd waitUntil(Engine& e, uint32_t deadline) {
  WaitRequest r;
  r.reasons = kWaitTime;
  r.deadline = deadline;
  return waitFor(e, r);
}

WaitEnd timedWait(Engine& e, int32_t ms, bool clickable) {
  // A click already queued belongs to what came before the wait.
  plat::InputEvent release;
  while (plat::takeEvent(plat::EventType::ButtonUp, 1, release)) {
    e.input.mouseX = release.x;
    e.input.mouseY = release.y;
  }
  e.input.clicked = 0;
  WaitRequest r;
  r.reasons = kWaitTime | kWaitEnter | (clickable ? kWaitClick | kWaitSkip : 0u);
  r.deadline = plat::nowMs() + uint32_t(std::max(ms, 0));
  r.sliceMs = kTimedWaitSliceMs;
  WaitEnd end = waitFor(e, r);
  if (end == WaitEnd::Click) e.input.clicked = 0;
  return end;
}
