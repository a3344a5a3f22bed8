// The input flags: set by the window's event handling, read by every wait and
// by the text, effect and interpreter code that behaves differently while the
// player skips or reads automatically.
#pragma once
#include <cstdint>

// Input flags and the pointer, as the event handling leaves them.
struct InputState {
  int32_t clicked = 0;            // a left release, space or Enter not yet taken
  int32_t rightClicked = 0;       // a right release not yet taken
  uint32_t clickCount = 0;        // left clicks handled so far (a wait compares counts)
  uint32_t rightClickCount = 0;   // right clicks handled so far
  int32_t skipMode = 0;           // skipping text (menu, `n` key)
  int32_t autoMode = 0;           // reading automatically
  int32_t skipNeedsAlt = 0;       // `ctrlalt`: the skip key is Ctrl and Alt together
  bool answerClicks = false;      // --auto: every wait for a click is answered at once
  int32_t lastKey = 0;            // the last character typed, or a wheel notch (±120)
  int32_t mouseX = 0, mouseY = 0; // pointer in screen pixels
  int32_t wheel = 0;              // the last wheel notch: +1 away from the player, -1 towards
  uint32_t wheelCount = 0;        // wheel notches handled so far (a wait compares counts)
  int32_t lastKeyDown = 0;        // the last key pressed (plat::Key), typing or not
  uint32_t keyDownCount = 0;      // key presses handled so far (a wait compares counts)
  int32_t leftHeld = 0;           // the left button is down (`isdown`, `btndown`)
  int32_t enterHeld = 0;          // Enter is down
  int32_t lastClickX = -1, lastClickY = -1;  // last button press or left release; -1 after `clickclear`
  // What the define block asks of the keys and the wheel.
  int32_t useWheel = 0;           // `usewheel`: waits report wheel turns
  int32_t useEscSpc = 0;          // `useescspc`: button waits report Esc and Space
  int32_t modeMerilo = 0;         // `mode_merilo`: a button wait does not light the button under the pointer at once
};

// The skip key is held: Ctrl, or Ctrl and Alt after `ctrlalt`.
bool skipKeyHeld(const InputState& in);
// Skip mode is on or the skip key is held.
bool skipping(const InputState& in);
// Takes the left-button releases still waiting in the queue away unseen (the
// pointer keeps their position): they belong to what came before a timed
// wait or a trap. The click flags already set stay as they are.
void discardPendingReleases(InputState& in);
