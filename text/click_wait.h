// Click waits with the animated cursors, timed waits, automatic mode and
// `autoclick`, and the input-flag helpers the waits share.
#pragma once
#include <cstdint>

struct Engine;

constexpr int32_t kNoCursor = 0;      // a wait without cursor (`click`)
constexpr int32_t kClickCursor = 1;   // the `@` cursor (slot 0)
constexpr int32_t kPageCursor = 2;    // the `\` cursor (slot 1)

// Waits for a click (or automatic mode, `autoclick`, skipping, --auto). The
// cursor of `cursorKind` is animated beside the next text cell. Returns false
// when the wait was cut short by a requested reset: the caller stops.
bool waitClick(Engine& e, int32_t cursorKind);
// Waits `ms` milliseconds; a clickable wait ends early on a click, the skip
// key or skip mode; Enter pressed and released ends either kind.
void timedWait(Engine& e, int32_t ms, bool clickable);
// The skip key (Ctrl, or Ctrl and Alt after `ctrlalt`) is held.
bool skipKeyHeld(const Engine& e);
