// The one wait primitive (declared low, in engine/wait.h, and defined here
// because its turns handle the window's events, which may run menu commands,
// dialogs and the quit question).
#include "engine/wait.h"

#include <algorithm>

#include "app/app.h"
#include "app/events.h"
#include "engine/engine.h"
#include "graphics/draw.h"
#include "graphics/movie_player.h"
#include "graphics/scene.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "ui/choices.h"

namespace {

// What one wait has seen so far.
struct WaitProgress {
  uint32_t start = 0;
  uint32_t clicks = 0, rightClicks = 0;  // the counts when the wait began
  bool enterSeenDown = false;
};

// Checks the reasons the request listens for after a turn.
bool endedAfterTurn(Engine& e, const WaitRequest& r, WaitProgress& p, WaitEnd& end) {
  const InputState& in = e.input;
  if ((r.reasons & kWaitClick) && in.clickCount != p.clicks) return end = WaitEnd::Click, true;
  if ((r.reasons & kWaitRightClick) && in.rightClickCount != p.rightClicks) return end = WaitEnd::RightClick, true;
  if ((r.reasons & kWaitSkip) && skipping(in)) return end = WaitEnd::Skip, true;
  if (r.reasons & kWaitEnter) {
    bool down = in.enterHeld || plat::keyHeld(plat::KeyReturn);
    if (p.enterSeenDown && !down) return end = WaitEnd::Enter, true;
    p.enterSeenDown |= down;
  }
  if (r.turn != nullptr && r.turn(e, r.context) && (r.reasons & kWaitTurn)) return end = WaitEnd::Turn, true;
  return false;
}

// Checks the reasons that hold before a turn: the deadline and automatic mode.
bool endedBeforeTurn(const Engine& e, const WaitRequest& r, const WaitProgress& p, WaitEnd& end) {
  uint32_t now = plat::nowMs();
  if ((r.reasons & kWaitTime) && int32_t(now - r.deadline) >= 0) return end = WaitEnd::Time, true;
  // Automatic mode also waits for the voice to end.
  if ((r.reasons & kWaitAuto) && e.input.autoMode && int64_t(now - p.start) >= r.autoDelayMs && !anyVoicePlaying(e)) {
    return end = WaitEnd::Auto, true;
  }
  return false;
}

// Sleeps one slice, never past the deadline. A host whose runs nobody
// watches may ask for longer turns: fewer of them for the same wait.
void sleepSlice(const Engine& e, const WaitRequest& r) {
  uint32_t slice = std::max<uint32_t>({r.sliceMs, e.policy.minWaitTurnMs, 1});
  if (r.reasons & kWaitTime) {
    int32_t left = int32_t(r.deadline - plat::nowMs());
    slice = std::min<uint32_t>(slice, uint32_t(std::max(left, 1)));
  }
  plat::sleepMs(slice);
}

// `--auto` answers a click wait at once. A host that bounds its runs by
// time may have each answer take a while (RunPolicy::answeredClickMs): one
// display line can hold any number of page marks, each a click wait and a
// redrawn window, and the statement limit does not count them.
WaitEnd answeredClick(Engine& e) {
  if (e.policy.answeredClickMs == 0) return WaitEnd::Click;
  WaitRequest r;
  r.reasons = kWaitTime;
  r.deadline = plat::nowMs() + e.policy.answeredClickMs;
  return waitFor(e, r) == WaitEnd::Reset ? WaitEnd::Reset : WaitEnd::Click;
}

}  // namespace

WaitEnd waitFor(Engine& e, const WaitRequest& r) {
  if (r.clickWait && e.input.answerClicks) return answeredClick(e);
  // Drawing straight into the window reaches it before any wait.
  showWindowPicture(e);
  WaitProgress p;
  p.start = plat::nowMs();
  p.clicks = e.input.clickCount;
  p.rightClicks = e.input.rightClickCount;
  WaitEnd end = WaitEnd::Reset;
  while (!e.loop.resetPending) {
    if (endedBeforeTurn(e, r, p, end)) return end;
    sleepSlice(e, r);
    pumpOneEvent(e);
    if (r.rightClickAction && e.input.rightClickCount != p.rightClicks) {
      p.rightClicks = e.input.rightClickCount;
      e.input.rightClicked = 0;
      if (rightClickDuringWait(e, false)) return WaitEnd::Reset;
    }
    animateCells(e);
    soundUpkeep(e);
    movieUpkeep(e);
    checkRunLimits(e);
    if (endedAfterTurn(e, r, p, end)) return end;
  }
  return WaitEnd::Reset;
}
