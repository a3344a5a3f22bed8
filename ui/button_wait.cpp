// The button wait: lights the button under the pointer, follows the mouse,
// the keys the switches ask for, the wheel and the timers, and returns what
// the player did. One request to the wait primitive; everything it watches
// is its turn function.
#include <algorithm>

#include "engine/engine.h"
#include "engine/wait.h"
#include "graphics/blit.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "sound/sound.h"
#include "platform/platform.h"
#include "text/environment.h"
#include "text/text_window.h"
#include "ui/buttons.h"

namespace {

constexpr uint32_t kButtonWaitSliceMs = 5;    // the wait looks at the input this often
constexpr uint32_t kPersistentSaveMs = 1000;  // a wait this long writes the persistent data once
constexpr uint32_t kKeyHoldMs = 125;          // a reported key waits this long for its release
constexpr uint32_t kArrowRepeatMs = 125;      // Up and Down move the pointer at most this often

// Result codes of a button wait besides button numbers.
constexpr int32_t kResultNothing = 0;
constexpr int32_t kResultRightClick = -1;
constexpr int32_t kResultWheelUp = -2;        // also a timeout without `usewheel`
constexpr int32_t kResultWheelDown = -3;
constexpr int32_t kResultLeftArea = -4;
constexpr int32_t kResultTimeout = -5;        // with `usewheel`
constexpr int32_t kResultEsc = -10;
constexpr int32_t kResultSpace = -11;
constexpr int32_t kResultSkipChanged = -60;
constexpr int32_t kResultAutoChanged = -61;

// A key a switch turns into a result, in the order they are tested.
struct KeyReport {
  int32_t key;
  int32_t code;
  int32_t ButtonSwitches::*on;     // the switch that reports it
  int32_t ButtonSwitches::*alsoOn; // a second switch that does too (or the same)
};

constexpr KeyReport kKeyReports[] = {
    {plat::KeyPageUp, -12, &ButtonSwitches::pageUp, &ButtonSwitches::page},
    {plat::KeyPageDown, -13, &ButtonSwitches::page, &ButtonSwitches::page},
    {plat::KeyInsert, -50, &ButtonSwitches::insert, &ButtonSwitches::insert},
    {'z', -51, &ButtonSwitches::zxc, &ButtonSwitches::zxc},
    {'x', -52, &ButtonSwitches::zxc, &ButtonSwitches::zxc},
    {'c', -53, &ButtonSwitches::zxc, &ButtonSwitches::zxc},
    {plat::KeyReturn, -19, &ButtonSwitches::enter, &ButtonSwitches::enter},
    {plat::KeyTab, -20, &ButtonSwitches::tab, &ButtonSwitches::tab},
    {plat::KeyF1, -21, &ButtonSwitches::function, &ButtonSwitches::function},
    {plat::KeyF2, -22, &ButtonSwitches::function, &ButtonSwitches::function},
    {plat::KeyF3, -23, &ButtonSwitches::function, &ButtonSwitches::function},
    {plat::KeyF4, -24, &ButtonSwitches::function, &ButtonSwitches::function},
    {plat::KeyF5, -25, &ButtonSwitches::function, &ButtonSwitches::function},
    {plat::KeyF6, -26, &ButtonSwitches::function, &ButtonSwitches::function},
    {plat::KeyF7, -27, &ButtonSwitches::function, &ButtonSwitches::function},
    {plat::KeyF8, -28, &ButtonSwitches::function, &ButtonSwitches::function},
    {plat::KeyF9, -29, &ButtonSwitches::function, &ButtonSwitches::function},
    {plat::KeyF10, -30, &ButtonSwitches::function, &ButtonSwitches::function},
    {plat::KeyF11, -31, &ButtonSwitches::function, &ButtonSwitches::function},
    {plat::KeyF12, -32, &ButtonSwitches::function, &ButtonSwitches::function},
    {plat::KeyUp, -40, &ButtonSwitches::cursor, &ButtonSwitches::cursor},
    {plat::KeyRight, -41, &ButtonSwitches::cursor, &ButtonSwitches::cursor},
    {plat::KeyDown, -42, &ButtonSwitches::cursor, &ButtonSwitches::cursor},
    {plat::KeyLeft, -43, &ButtonSwitches::cursor, &ButtonSwitches::cursor},
};

// A key that ended the wait, held until its release.
struct HeldKey {
  int32_t key = plat::KeyNone;
  int32_t code = 0;
  uint32_t since = 0;
  bool timeLimited = true;  // the release is waited for at most kKeyHoldMs
  bool goesOn = false;      // the wait goes on after the release (Esc under `escoutcursor`)
};

// One button wait in progress.
struct ButtonWaitRun {
  ButtonWaitKind kind = ButtonWaitKind::Plain;
  uint32_t start = 0;
  int32_t skipAtEntry = 0, autoAtEntry = 0;
  bool savedPersistent = false;
  bool stringButtons = false;           // string buttons were drawn: their page is cleared at the end
  int32_t pointerX = 0, pointerY = 0;   // where the last turn saw the pointer
  uint32_t wheelCount = 0;
  bool enterSeenUp = false;
  HeldKey held;
  bool arrowMoved = false;
  uint32_t lastArrowMove = 0;
  int32_t result = kResultNothing;
};

bool isTextWait(const ButtonWaitRun& run) { return run.kind == ButtonWaitKind::Text; }
uint32_t elapsed(const ButtonWaitRun& run) { return plat::nowMs() - run.start; }

bool finish(ButtonWaitRun& run, int32_t result) {
  run.result = result;
  return true;
}

// The end of a wait by click, wheel, right click or leaving the area: a
// page of string buttons is cleared (selections leave theirs).
bool finishTimed(Engine& e, ButtonWaitRun& run, int32_t result) {
  // Backlog: the cleared page is logged once the backlog exists.
  if (run.stringButtons && run.kind != ButtonWaitKind::Selection) clearTextPage(e);
  e.buttons.lastWaitTime = int32_t(elapsed(run));
  return finish(run, result);
}

// ---- steps before the input of a turn

bool modeChecks(Engine& e, ButtonWaitRun& run) {
  const InputState& in = e.input;
  if (e.buttons.switches.skipOff) {
    if (in.skipMode != run.skipAtEntry) return finish(run, kResultSkipChanged);
    if (in.autoMode != run.autoAtEntry) return finish(run, kResultAutoChanged);
  }
  if (isTextWait(run) && ((in.skipMode && !e.text.autoclickOn) || skipKeyHeld(in))) return finish(run, kResultNothing);
  return false;
}

bool timeChecks(Engine& e, ButtonWaitRun& run) {
  ButtonState& bs = e.buttons;
  if (!run.savedPersistent && elapsed(run) > kPersistentSaveMs) {
    savePersistentData(e);
    run.savedPersistent = true;
  }
  bool timedOut = bs.buttonTimeout >= 0 && elapsed(run) > uint32_t(bs.buttonTimeout);
  if (timedOut && !(bs.timeoutWaitsVoice && voiceChannelPlaying(e))) {
    savePersistentData(e);
    bs.lastWaitTime = bs.buttonTimeout;
    return finish(run, e.input.useWheel ? kResultTimeout : kResultWheelUp);
  }
  if (!isTextWait(run)) return false;
  const TextState& t = e.text;
  int64_t autoTime = t.reading.automodeTime;
  int64_t autoDelay = autoTime >= 0 ? autoTime : -autoTime * int64_t(t.lastLineChars);
  if (e.input.autoMode && int64_t(elapsed(run)) >= autoDelay && !anyVoicePlaying(e)) return finish(run, kResultNothing);
  if (t.autoclickOn && int64_t(elapsed(run)) >= int64_t(t.autoclickTime)) return finish(run, kResultNothing);
  return false;
}

// ---- the pointer

bool leftArea(const Engine& e, int32_t y) {
  int32_t area = e.buttons.switches.area;
  return (area > 0 && y < area) || (area < 0 && y > -area);
}

bool pointerChecks(Engine& e, ButtonWaitRun& run) {
  const InputState& in = e.input;
  if (in.mouseX == run.pointerX && in.mouseY == run.pointerY) return false;
  run.pointerX = in.mouseX;
  run.pointerY = in.mouseY;
  if (leftArea(e, in.mouseY)) {
    if (!e.buttons.noWindowErase) {
      const Surface& scene = e.screen.sceneSurface;
      copyBlock(e.screen.displaySurface, 0, 0, e.screen.width, e.screen.height, scene, 0, 0);
      presentDisplay(e);
    }
    return finishTimed(e, run, kResultLeftArea);
  }
  changeHover(e, hitButton(e, in.mouseX, in.mouseY));
  return false;
}

// Where the pointer goes to show entry i: its top-left corner, or under
// `transbtn` the first pixel of its sprite's cell that shows, in row order.
void pointAtEntry(Engine& e, int32_t i) {
  const Button& b = e.buttons.table[size_t(i)];
  int32_t x = b.left, y = b.top;
  const int32_t sprite = buttonSprite(b);
  if (e.buttons.switches.transparent && sprite >= 0 && sprite < kMaxSprites) {
    const Surface& s = e.scene.sprites[size_t(sprite)].surface;
    const int64_t rows = std::min<int64_t>(s.bitmap.height, int64_t(b.bottom) - b.top + 1);
    const int64_t columns = std::min<int64_t>(visibleCellWidth(s), int64_t(b.right) - b.left + 1);
    bool found = false;
    for (int32_t py = 0; py < rows && !found; ++py)
      for (int32_t px = 0; px < columns && !found; ++px)
        if (pixelShows(s, px, py)) x = b.left + px, y = b.top + py, found = true;
  }
  plat::warpMouse(x, y);
  e.input.mouseX = x;
  e.input.mouseY = y;
}

bool reachable(const Button& b) { return b.left > 0 && b.top > 0; }

// Up and Down step the pointer through the table; past either end they come
// round to the last or first entry that lies inside the screen's edges.
void arrowSteps(Engine& e, ButtonWaitRun& run) {
  ButtonState& bs = e.buttons;
  bool up = plat::keyHeld(plat::KeyUp), down = plat::keyHeld(plat::KeyDown);
  if (bs.switches.cursor || (!up && !down) || bs.buttonCount == 0) return;
  if (run.arrowMoved && plat::nowMs() - run.lastArrowMove < kArrowRepeatMs) return;
  int32_t current = bs.hovered < bs.buttonCount ? bs.hovered : -1;
  int32_t target = current < 0 ? (up ? -1 : bs.buttonCount) : current + (up ? -1 : 1);
  if (target < 0 || target >= bs.buttonCount) {
    target = -1;
    for (int32_t i = 0; i < bs.buttonCount; ++i) {
      if (!reachable(bs.table[size_t(i)])) continue;
      target = i;
      if (!up) break;
    }
  }
  run.arrowMoved = true;
  run.lastArrowMove = plat::nowMs();
  if (target >= 0) pointAtEntry(e, target);
}

// ---- keys

// A key held from before ends the wait (or lets it go on) once released or,
// for the switch keys, once kKeyHoldMs have passed.
bool heldKeyEnds(Engine& e, ButtonWaitRun& run) {
  HeldKey& h = run.held;
  bool released = !plat::keyHeld(h.key);
  if (!released && !(h.timeLimited && plat::nowMs() - h.since >= kKeyHoldMs)) return false;
  h.key = plat::KeyNone;
  // The key typed a character on its way down; it is not a click.
  e.input.clicked = 0;
  if (h.goesOn) return false;
  return finish(run, h.code);
}

void holdKey(ButtonWaitRun& run, int32_t key, int32_t code, bool timeLimited, bool goesOn) {
  run.held = HeldKey{key, code, plat::nowMs(), timeLimited, goesOn};
}

bool switchKeys(Engine& e, ButtonWaitRun& run) {
  const ButtonSwitches& sw = e.buttons.switches;
  bool enterDown = plat::keyHeld(plat::KeyReturn);
  bool enterCounts = run.enterSeenUp;
  run.enterSeenUp |= !enterDown;
  for (const KeyReport& k : kKeyReports) {
    if (!(sw.*k.on) && !(sw.*k.alsoOn)) continue;
    if (!plat::keyHeld(k.key)) continue;
    if (k.key == plat::KeyReturn && !enterCounts) continue;
    holdKey(run, k.key, k.code, true, false);
    return true;
  }
  return false;
}

bool escAndSpace(Engine& e, ButtonWaitRun& run) {
  const ButtonSwitches& sw = e.buttons.switches;
  if (!e.input.useEscSpc) return false;
  if (!sw.spaceClick && plat::keyHeld(plat::KeySpace)) {
    holdKey(run, plat::KeySpace, kResultSpace, false, false);
    return true;
  }
  if (!plat::keyHeld(plat::KeyEscape)) return false;
  if (sw.escOutCursor && e.buttons.hovered >= 0) {
    plat::warpMouse(sw.escX, sw.escY);
    e.input.mouseX = sw.escX;
    e.input.mouseY = sw.escY;
    holdKey(run, plat::KeyEscape, 0, false, true);
    return true;
  }
  holdKey(run, plat::KeyEscape, kResultEsc, false, false);
  return true;
}

// ---- clicks, the wheel and hovering

int32_t clickResult(Engine& e) {
  ButtonState& bs = e.buttons;
  if (bs.hovered < 0) return kResultNothing;
  if (bs.hovered >= bs.buttonCount) bs.chosenTextButton = bs.hovered - bs.buttonCount;
  return hitNumber(e, bs.hovered);
}

bool clickChecks(Engine& e, ButtonWaitRun& run) {
  InputState& in = e.input;
  if (e.buttons.switches.buttonDown && in.leftHeld) return finishTimed(e, run, clickResult(e));
  if (in.clicked) {
    in.clicked = 0;
    return finishTimed(e, run, clickResult(e));
  }
  if (in.useWheel && in.wheelCount != run.wheelCount) {
    return finishTimed(e, run, in.wheel > 0 ? kResultWheelUp : kResultWheelDown);
  }
  run.wheelCount = in.wheelCount;
  if (in.rightClicked) {
    in.rightClicked = 0;
    return finishTimed(e, run, kResultRightClick);
  }
  const ButtonState& bs = e.buttons;
  if (bs.hoverReturnLow > 0 && bs.hovered >= 0) {
    int32_t n = hitNumber(e, bs.hovered);
    if (n >= bs.hoverReturnLow && n <= bs.hoverReturnHigh) return finish(run, n);
  }
  return false;
}

// A turn of the wait, after its event: the steps in their order.
bool buttonWaitTurn(Engine& e, void* context) {
  ButtonWaitRun& run = *static_cast<ButtonWaitRun*>(context);
  if (run.held.key != plat::KeyNone) return heldKeyEnds(e, run);
  if (modeChecks(e, run) || timeChecks(e, run)) return true;
  if (pointerChecks(e, run)) return true;
  arrowSteps(e, run);
  if (switchKeys(e, run) || escAndSpace(e, run)) return heldKeyEnds(e, run);
  return clickChecks(e, run);
}

// ---- entry

// Input left over from before the wait belongs to what came before it.
void dropEarlierInput(Engine& e, ButtonWaitRun& run) {
  InputState& in = e.input;
  if (run.kind == ButtonWaitKind::Selection) {
    plat::InputEvent menu;
    plat::takeEvent(plat::EventType::Menu, 0, menu);
  }
  plat::InputEvent release;
  bool pending = false;
  for (int32_t button : {1, 3}) {
    while (plat::takeEvent(plat::EventType::ButtonUp, button, release)) {
      in.mouseX = release.x;
      in.mouseY = release.y;
      pending = true;
    }
  }
  if (pending && isTextWait(run)) in.autoMode = in.skipMode = 0;
  in.clicked = in.rightClicked = 0;
}

bool anyStringButtons(const ButtonState& bs) {
  for (int32_t i = 0; i < bs.buttonCount; ++i)
    if (bs.table[size_t(i)].kind == ButtonKind::String) return true;
  return false;
}

// The steps on entry; true when the wait ends before it starts.
bool enterWait(Engine& e, ButtonWaitRun& run) {
  InputState& in = e.input;
  ButtonState& bs = e.buttons;
  run.skipAtEntry = in.skipMode;
  run.autoAtEntry = in.autoMode;
  if (run.kind == ButtonWaitKind::Plain && !bs.noWindowErase) hideTextWindow(e);
  if (!isTextWait(run)) in.skipMode = 0;
  bs.chosenTextButton = -1;
  dropEarlierInput(e, run);
  forgetHover(e);
  showButtonsNormal(e);
  if (isTextWait(run) && ((in.skipMode && !e.text.autoclickOn) || skipKeyHeld(in))) return true;
  // Selections: string buttons are drawn in selectcolor's normal colour here.
  run.stringButtons = anyStringButtons(bs);
  run.pointerX = in.mouseX;
  run.pointerY = in.mouseY;
  run.wheelCount = in.wheelCount;
  run.enterSeenUp = !plat::keyHeld(plat::KeyReturn);
  run.start = plat::nowMs();
  // The button under the pointer lights up at once.
  if (!in.modeMerilo) changeHover(e, hitButton(e, in.mouseX, in.mouseY));
  return false;
}

}  // namespace

int32_t buttonWait(Engine& e, ButtonWaitKind kind) {
  ButtonState& bs = e.buttons;
  ButtonWaitRun run;
  run.kind = kind;
  bs.waiting = 1;
  if (!enterWait(e, run)) {
    WaitRequest r;
    r.reasons = kWaitTurn;
    r.sliceMs = kButtonWaitSliceMs;
    r.turn = buttonWaitTurn;
    r.context = &run;
    if (waitFor(e, r) == WaitEnd::Reset) run.result = kResultNothing;
  }
  bs.waiting = 0;
  bs.lastResult = run.result;
  return run.result;
}
