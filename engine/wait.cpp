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
  // A click already queued belongs to what came before the wait. The flags
  // stay: a trap after the wait still sees a click made during it.
  discardPendingReleases(e.input);
  WaitRequest r;
  r.reasons = kWaitTime | kWaitEnter | (clickable ? kWaitClick | kWaitSkip : 0u);
  r.deadline = plat::nowMs() + uint32_t(std::max(ms, 0));
  r.sliceMs = kTimedWaitSliceMs;
  return waitFor(e, r);
}
