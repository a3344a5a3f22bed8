// Click waits with the animated cursors, automatic mode and `autoclick`, the
// traps that turn clicks into jumps, and the click commands.
#pragma once
#include <cstdint>
#include <string>

struct Engine;

// The cursor a click wait shows.
enum class CursorKind : int32_t { None = 0, Click = 1, Page = 2 };  // `click`; `@` (slot 0); `\` (slot 1)

// A trap's state: armed, stopped by `trap stop`, or fired while stopped.
enum class TrapArm : int32_t { Armed = 0, Stopped = 1, Held = 2 };
// Which clicks fire the click trap.
enum class TrapKind : int32_t { Left = 0, LeftRight = 1, Right = 2 };

// Pending traps (click and timer traps turn input into jumps) and the
// `lr_trap_value` slot that the next click fills.
struct TrapState {
  std::string trapLabel;           // empty: no click trap
  TrapArm trapState = TrapArm::Armed;
  TrapKind trapKind = TrapKind::Left;
  int32_t trapSkip = 0;            // `trap2`: skip mode fires the trap too
  std::string timerTrapLabel;
  int32_t timerTrapOn = 0;
  uint32_t timerTrapDeadline = 0;
  TrapArm timerTrapState = TrapArm::Armed;
  int32_t clickValueVar = 0;       // `lr_trap_value`: the variable the next click fills
  int32_t clickValueOn = 0;
};

// Waits for a click (or automatic mode, `autoclick`, skipping, --auto). The
// cursor of `cursor` is animated beside the next text cell. Returns false
// when the wait was cut short by a requested reset: the caller stops.
bool waitClick(Engine& e, CursorKind cursor);
// Stores a click in the `lr_trap_value` variable once: 1 left, -1 right.
void storeClickValue(Engine& e, int32_t value);
// Fires a pending trap: called by the interpreter before every statement.
void checkTraps(Engine& e);
