// The one wait of the engine. Every wait — click waits, timed waits, `delay`
// and `wait`, the character delay, transitions and shakes, and from now on
// choices, buttons, sound and movies — is a request to this function naming
// the reasons it may end; none of them sleeps or polls by itself.
//
// This is the one call in the engine that goes up the layers: it is declared
// here, at the bottom, and defined by the program (app/wait.cpp), because a
// turn of a wait handles the window's events, and those may open menus,
// dialogs and the quit question. Everything else calls down.
#pragma once
#include <cstdint>

struct Engine;

// Reasons a wait may end; a request names those it listens for.
enum WaitReason : uint32_t {
  kWaitTime = 1u << 0,        // the deadline has come
  kWaitClick = 1u << 1,       // a left click (release, space or Enter) during the wait
  kWaitRightClick = 1u << 2,  // a right click during the wait
  kWaitSkip = 1u << 3,        // skip mode, or the skip key held
  kWaitEnter = 1u << 4,       // Enter pressed and released during the wait
  kWaitAuto = 1u << 5,        // automatic mode, once `autoDelayMs` has passed
  kWaitTurn = 1u << 6,        // the turn function asked to stop
};

// What ended a wait. Reset: the player asked for a reset, or a right-click
// action took the game elsewhere (its subroutine, a loaded game): the
// waiting code stops and returns.
enum class WaitEnd { Time, Click, RightClick, Skip, Enter, Auto, Turn, Reset };

struct WaitRequest {
  uint32_t reasons = 0;       // WaitReason bits
  uint32_t deadline = 0;      // clock value, with kWaitTime
  int64_t autoDelayMs = 0;    // with kWaitAuto: how long after the start automatic mode waits
  uint32_t sliceMs = 5;       // the longest sleep between two turns
  bool clickWait = false;     // a wait for the player's click: `--auto` answers it (RunPolicy::answeredClickMs)
  bool rightClickAction = false;  // a right click runs the right-click action (click waits)
  // Called once a turn, after the turn's event and the cell animation;
  // returning true ends the wait with WaitEnd::Turn (needs kWaitTurn).
  bool (*turn)(Engine& e, void* context) = nullptr;
  void* context = nullptr;
};

// Waits until one of the request's reasons holds, or a reset is pending
// (always). Each turn: sleep (at most sliceMs, never past the deadline),
// handle one window event, animate sprite cells, check the run limits, run
// the turn function. Flags set by the events stay set for the caller and
// for traps; the wait reads click counts, not flags.
WaitEnd waitFor(Engine& e, const WaitRequest& request);

// A wait until the clock reaches `deadline` that nothing else ends (but a reset).
WaitEnd waitUntil(Engine& e, uint32_t deadline);
// A timed wait of `ms` (`!w`, `!d`, `wait`, `delay`, `spwait`): a clickable
// one also ends on a click or skipping; Enter pressed and released ends both.
WaitEnd timedWait(Engine& e, int32_t ms, bool clickable);
