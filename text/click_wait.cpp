// Click waits: the wait behind `@` and `\` with its animated cursor,
// automatic mode and `autoclick`, the click commands, the cursor slots and
// the traps that turn clicks into jumps.
#include "text/click_wait.h"

#include "text/backlog.h"

#include <cstdio>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/values.h"
#include "engine/wait.h"
#include "graphics/blit.h"
#include "graphics/cursor.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "text/environment.h"
#include "text/text_commands.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace {

constexpr uint32_t kPersistentSaveMs = 1000;  // a wait this long writes the persistent data once

// The cursor being shown during one wait.
struct CursorRun {
  ClickCursor* slot = nullptr;
  int32_t x = 0, y = 0;     // where the cell is drawn
  int32_t w = 0, h = 0;     // saved area
  bool drawn = false;
};

// Loads the slot's picture the first time it is needed; a missing default
// cursor file becomes a 2 x 2 black picture without a report.
void loadCursor(Engine& e, ClickCursor& c) {
  if (c.loaded) return;
  int32_t before = e.images.dummyOnMissing;
  e.images.dummyOnMissing = 1;
  loadImageTag(e, c.surface, c.tag);
  e.images.dummyOnMissing = before;
  c.loaded = true;
  c.surface.cell = 0;
  c.surface.cellStep = 1;
}

void restoreUnderCursor(Engine& e, CursorRun& run) {
  if (!run.drawn) return;
  copyBlock(e.screen.displaySurface, run.x, run.y, run.w, run.h, e.text.cursorSaveSurface, 0, 0);
}

void drawCursorCell(Engine& e, CursorRun& run) {
  restoreUnderCursor(e, run);
  blitSprite(run.slot->surface, e.screen.displaySurface, nullptr, run.x, run.y);
  run.drawn = true;
  presentDisplay(e);
}

// Saves the display under the cursor and shows its first cell. Only
// animated cursors (more than one cell) are drawn.
void startCursor(Engine& e, CursorKind kind, CursorRun& run) {
  if (kind == CursorKind::None) return;
  TextState& t = e.text;
  ClickCursor& c = t.cursors[kind == CursorKind::Click ? 0 : 1];
  loadCursor(e, c);
  if (!c.surface.hasImage || c.surface.cellCount <= 1) return;
  run.slot = &c;
  int32_t x = c.x, y = c.y;
  if (c.relative) {
    int32_t cx, cy;
    textCellPosition(e, cx, cy);
    x += cx;
    y += cy;
  }
  run.x = x;
  run.y = y;
  run.w = visibleCellWidth(c.surface) + 1;
  run.h = c.surface.bitmap.height + 1;
  createSurface(t.cursorSaveSurface, run.w, run.h);
  copyBlock(t.cursorSaveSurface, 0, 0, run.w, run.h, e.screen.displaySurface, x, y);
  c.surface.cell = 0;
  c.surface.cellStep = 1;
  c.surface.lastCellTime = plat::nowMs();
  drawCursorCell(e, run);
}

// Advances the cursor cell when its interval has passed.
void animateCursor(Engine& e, CursorRun& run) {
  if (run.slot == nullptr) return;
  Surface& s = run.slot->surface;
  uint32_t now = plat::nowMs();
  uint32_t interval = uint32_t(std::max(s.cellInterval, 1));
  if (uint32_t(now - s.lastCellTime) < interval) return;
  s.lastCellTime = now;
  int32_t next = s.cell + s.cellStep;
  if (next >= s.cellCount || next < 0) {
    if (s.loopMode == 1) return;
    if (s.loopMode == 2) {
      s.cellStep = -s.cellStep;
      next = s.cell + s.cellStep;
    } else {
      next = 0;
    }
  }
  if (next < 0 || next >= s.cellCount) next = 0;
  s.cell = next;
  drawCursorCell(e, run);
}

void endCursor(Engine& e, CursorRun& run) {
  if (!run.drawn) return;
  restoreUnderCursor(e, run);
  run.drawn = false;
  presentDisplay(e);
}

// The automatic-mode delay of the last line.
int64_t automaticDelay(const Engine& e) {
  int64_t time = e.text.reading.automodeTime;
  return time >= 0 ? time : -time * int64_t(e.text.lastLineChars);
}

// One click wait in progress: what its turns keep up.
struct ClickWaitRun {
  CursorKind kind = CursorKind::None;
  CursorRun cursor;
  uint32_t start = 0;
  bool savedPersistent = false;
  uint32_t wheels = 0;        // wheel notches when this wait began
  bool openBacklog = false;   // the wheel turned forward: the backlog viewer opens
};

// A turn of a click wait: the persistent data written once after a second,
// a right click consumed (the wait primitive has run its action), the
// cursor animated.
bool clickWaitTurn(Engine& e, void* context) {
  ClickWaitRun& run = *static_cast<ClickWaitRun*>(context);
  if (!run.savedPersistent && plat::nowMs() - run.start > kPersistentSaveMs) {
    savePersistentData(e);
    run.savedPersistent = true;
  }
  if (run.kind != CursorKind::None && !e.text.autoclickOn && e.input.rightClicked) e.input.rightClicked = 0;
  if (run.kind != CursorKind::None && e.input.wheelCount != run.wheels) {
    run.wheels = e.input.wheelCount;
    if (e.input.wheel > 0) return run.openBacklog = true;
  }
  animateCursor(e, run.cursor);
  return false;
}

}  // namespace

void storeClickValue(Engine& e, int32_t value) {
  TrapState& T = e.traps;
  if (!T.clickValueOn) return;
  e.vars.numVars[T.clickValueVar] = value;
  T.clickValueOn = 0;
}

bool waitClick(Engine& e, CursorKind kind) {
  TextState& t = e.text;
  InputState& in = e.input;
  in.clicked = in.rightClicked = 0;
  if (in.answerClicks) {
    WaitRequest r;
    r.clickWait = true;
    return waitFor(e, r) != WaitEnd::Reset;
  }
  if (!t.autoclickOn && skipping(in)) return true;
  ClickWaitRun run;
  run.kind = kind;
  run.start = plat::nowMs();
  startCursor(e, kind, run.cursor);
  WaitRequest r;
  r.turn = clickWaitTurn;
  r.context = &run;
  if (t.autoclickOn) {
    // `autoclick`: every click wait lasts exactly its time.
    r.reasons = kWaitTime;
    r.deadline = run.start + uint32_t(std::max(t.autoclickTime, 0));
  } else {
    r.reasons = kWaitClick | kWaitSkip | kWaitAuto | kWaitTurn;
    r.autoDelayMs = automaticDelay(e);
    r.rightClickAction = kind != CursorKind::None;
  }
  run.wheels = in.wheelCount;
  WaitEnd end = waitFor(e, r);
  // The backlog viewer opens from the wait; the wait starts again when it
  // closes, so the click that closed it is not also this wait's click.
  while (end == WaitEnd::Turn) {
    run.openBacklog = false;
    endCursor(e, run.cursor);
    backlogViewer(e);
    in.clicked = in.rightClicked = 0;
    startCursor(e, kind, run.cursor);
    run.wheels = in.wheelCount;
    end = waitFor(e, r);
  }
  if (end == WaitEnd::Click) in.clicked = 0;
  // The click sound: the second `clickvoice` for a page wait, the first otherwise.
  if (end != WaitEnd::Reset && !in.skipMode) playSystemVoice(e, e.sound.clickVoices[kind == CursorKind::Page ? 1 : 0]);
  endCursor(e, run.cursor);
  return end != WaitEnd::Reset;
}

// ---- commands

// click: a wait without cursor and without the right-click action.
void cmdClick(Engine& e) {
  waitClick(e, CursorKind::None);
  e.input.rightClicked = 0;
}

// lrclick: waits for either button; getret gives 1 for left, 0 for right.
// A click made before it (during a timed wait, say) answers it at once.
void cmdLrclick(Engine& e) {
  InputState& in = e.input;
  WaitEnd end = in.clicked ? WaitEnd::Click : WaitEnd::RightClick;
  if (in.answerClicks) {
    end = WaitEnd::Click;
    storeClickValue(e, 1);
  } else if (!in.clicked && !in.rightClicked) {
    WaitRequest r;
    r.reasons = kWaitClick | kWaitRightClick;
    end = waitFor(e, r);
  }
  e.vars.returnNumber = end == WaitEnd::Click ? 1 : 0;
  in.clicked = in.rightClicked = 0;
}

void cmdClickpos(Engine& e) {
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", "clickposの第一引数は数字変数です。");
  ++e.loop.scriptPos;
  int32_t vx = readVariableNumber(e);
  expectComma(e);
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", "clickposの第ニ引数は数字変数です。");
  ++e.loop.scriptPos;
  int32_t vy = readVariableNumber(e);
  cmdClick(e);
  e.vars.numVars[vx] = e.input.lastClickX;
  e.vars.numVars[vy] = e.input.lastClickY;
}

void cmdClickclear(Engine& e) { e.input.lastClickX = e.input.lastClickY = -1; }

void cmdGetmousepos(Engine& e) {
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", "getmouseposの第一引数は数字変数です。");
  ++e.loop.scriptPos;
  int32_t vx = readVariableNumber(e);
  expectComma(e);
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", "getmouseposの第ニ引数は数字変数です。");
  ++e.loop.scriptPos;
  int32_t vy = readVariableNumber(e);
  e.vars.numVars[vx] = e.input.mouseX;
  e.vars.numVars[vy] = e.input.mouseY;
}

namespace {

void setCursor(Engine& e, int32_t relative) {
  int32_t n = evalExpression(e);
  expectComma(e);
  std::string tag;
  readString(e, tag);
  expectComma(e);
  int32_t x = evalExpression(e);
  expectComma(e);
  int32_t y = evalExpression(e);
  if (n < 0 || n >= kCursorSlots) reportError(e, "エラー", "カーソルは０（通常）と１（クリック消去用）です。");
  if (tag.size() > size_t(kMaxCursorTagBytes)) tag.resize(size_t(kMaxCursorTagBytes));
  ClickCursor& c = e.text.cursors[n];
  c.tag = tag;
  resetSurface(c.surface);
  c.loaded = false;
  loadCursor(e, c);
  c.x = x;
  c.y = y;
  c.relative = relative;
}

// The argument of the trap commands: *label, off, stop or resume.
// Returns the keyword, or "" after a label was read into `label`.
std::string readTrapArgument(Engine& e, std::string& label, const char* message) {
  if (skipSpaces(e) == '*') {
    readLabel(e, label);
    return "";
  }
  std::string word;
  readToken(e, word);
  if (word != "off" && word != "stop" && word != "resume") reportError(e, "エラー", message);
  return word;
}

// `resume`: a trap that fired while stopped jumps now; either way it is armed again.
void resumeTrap(Engine& e, std::string& label, TrapArm& state) {
  bool fire = state == TrapArm::Held && !label.empty();
  state = TrapArm::Armed;
  if (!fire) return;
  std::string target = label;
  label.clear();
  jumpToLabel(e, target);
}

// trap and its kin: the kind and skip flag each command sets (none: kept).
void setTrap(Engine& e, std::optional<TrapKind> kind, std::optional<bool> skip) {
  TrapState& T = e.traps;
  std::string label;
  std::string word =
      readTrapArgument(e, label, "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
  if (word.empty()) {
    T.trapLabel = label;
    T.trapState = TrapArm::Armed;
    T.timerTrapOn = 0;
    if (kind) T.trapKind = *kind;
    if (skip) T.trapSkip = *skip;
    // Clicks still queued are dropped; a click already taken (during a
    // `wait` just before) fires the trap at the next statement.
    discardPendingReleases(e.input);
  } else if (word == "off") {
    T.trapLabel.clear();
  } else if (word == "stop") {
    T.trapState = TrapArm::Stopped;
  } else {
    resumeTrap(e, T.trapLabel, T.trapState);
  }
}

// Jumps to a trap's label, which fires once.
void fireTrap(Engine& e, std::string& label) {
  std::string target = label;
  label.clear();
  jumpToLabel(e, target);
}

}  // namespace

void checkTraps(Engine& e) {
  TrapState& T = e.traps;
  InputState& in = e.input;
  // While the timer trap is on, click traps are not tested.
  if (!T.timerTrapOn && !T.trapLabel.empty()) {
    plat::InputEvent release;
    bool queued = plat::takeEvent(plat::EventType::ButtonUp, 1, release);
    if (queued) {
      in.mouseX = release.x;
      in.mouseY = release.y;
      storeClickValue(e, 1);  // taken here, it never reaches the event handling
    }
    bool fires = queued || (T.trapSkip && in.skipMode) || in.clicked ||
                 (in.rightClicked && T.trapKind != TrapKind::Left);
    if (fires && T.trapState == TrapArm::Stopped) {
      T.trapState = TrapArm::Held;
      in.clicked = in.rightClicked = 0;
    } else if (fires && T.trapState == TrapArm::Armed) {
      fireTrap(e, T.trapLabel);
      if (!queued) in.clicked = in.rightClicked = 0;
    }
  }
  bool timeUp = int32_t(plat::nowMs() - T.timerTrapDeadline) >= 0;
  if (!T.timerTrapOn || T.timerTrapLabel.empty() || !timeUp || T.timerTrapState == TrapArm::Held) return;
  if (T.timerTrapState == TrapArm::Stopped) T.timerTrapState = TrapArm::Held;
  else fireTrap(e, T.timerTrapLabel);
}

void cmdSetcursor(Engine& e) { setCursor(e, 1); }
void cmdAbssetcursor(Engine& e) { setCursor(e, 0); }

void cmdTrap(Engine& e) { setTrap(e, TrapKind::Left, false); }
void cmdLrTrap(Engine& e) { setTrap(e, TrapKind::LeftRight, std::nullopt); }
void cmdRTrap(Engine& e) { setTrap(e, TrapKind::Right, std::nullopt); }
void cmdTrap2(Engine& e) { setTrap(e, std::nullopt, true); }
void cmdLrTrap2(Engine& e) { setTrap(e, TrapKind::LeftRight, true); }

void cmdTimertrap(Engine& e) {
  TrapState& T = e.traps;
  std::string label;
  std::string word = readTrapArgument(
      e, label, "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
  if (word.empty()) {
    expectComma(e);
    int32_t ms = evalExpression(e);
    T.timerTrapLabel = label;
    T.timerTrapState = TrapArm::Armed;
    T.timerTrapDeadline = plat::nowMs() + uint32_t(ms);
    T.timerTrapOn = 1;
  } else if (word == "off") {
    // Only the label goes: click traps stay untested until a click trap is
    // armed again.
    T.timerTrapLabel.clear();
  } else if (word == "stop") {
    T.timerTrapState = TrapArm::Stopped;
  } else {
    resumeTrap(e, T.timerTrapLabel, T.timerTrapState);
  }
}

// lr_trap_value %v | off: the next click of a wait stores 1 (left) or -1
// (right) into %v once.
void cmdLrTrapValue(Engine& e) {
  TrapState& t = e.traps;
  char c = skipSpaces(e);
  if (c == '%') {
    ++e.loop.scriptPos;
    t.clickValueVar = readVariableNumber(e);
    e.vars.numVars[t.clickValueVar] = 0;
    t.clickValueOn = 1;
    return;
  }
  std::string word;
  if (c >= 'a' && c <= 'z') readToken(e, word);
  if (word != "off") reportError(e, "エラー", "getclick命令の引数は数字変数です");
  t.clickValueOn = 0;
}

// ---- sprite animation waits and the pointer

namespace {

// The time the current cell of `s` is shown.
int32_t currentCellInterval(const Surface& s) {
  if (s.cellInterval >= 0) return s.cellInterval;
  if (s.cell >= 0 && size_t(s.cell) < s.cellIntervals.size()) return s.cellIntervals[size_t(s.cell)];
  return 0;
}

// Keeps the picture on its current cell for `ms`, then lets it run on.
void holdCell(Engine& e, Surface& s, int32_t ms) {
  int32_t interval = s.cellInterval;
  s.cellInterval = 99999;
  timedWait(e, ms, false);
  s.cellInterval = interval;
  s.lastCellTime = plat::nowMs();
}

}  // namespace

// spwait n: waits until sprite n's animation has shown its last cell (or,
// ping-pong, come back to the first). Pictures that never advance by
// themselves return at once.
void cmdSpwait(Engine& e) {
  int32_t n = evalExpression(e);
  if (n < 0 || n >= kMaxSprites) reportErrorf(e, "エラー", "スプライト番号%dは使えません。（0～999）", n);
  Surface& s = e.scene.sprites[size_t(n)].surface;
  if (!s.hasImage || s.cellCount <= 1 || s.loopMode == 3 || s.cellInterval == int32_t(kNeverAdvances)) return;
  int32_t last = s.cellCount - 1;
  while (s.loopMode != 1 && s.cell == 0) timedWait(e, 1, false);
  for (;;) {
    if (s.loopMode == 1 && s.cell == last) {
      timedWait(e, currentCellInterval(s), false);
      return;
    }
    if ((s.loopMode == 0 && s.cell == last) || (s.loopMode == 2 && s.cell == 0)) {
      holdCell(e, s, currentCellInterval(s));
      return;
    }
    timedWait(e, 1, false);
  }
}

// movemousecursor x, y: the pointer to that point of the picture.
void cmdMovemousecursor(Engine& e) {
  int32_t x = evalExpression(e);
  expectComma(e);
  int32_t y = evalExpression(e);
  plat::warpMouse(x, y);
  e.input.mouseX = x;
  e.input.mouseY = y;
}

namespace {

// The bytes of a cursor file: loose, else unpacked from the archives into the
// temporary folder and removed again.
bool readCursorFile(Engine& e, const std::string& name, std::vector<uint8_t>& bytes) {
  std::string path = plat::findFile(name);
  if (!path.empty()) return plat::readFile(path, bytes);
  if (!e.archives.archivesEnabled) return false;
  std::string temp, error;
  if (!extractToTemp(e.archives, name, plat::tempFolder(), temp, error, &e.libraries)) {
    if (!error.empty()) reportError(e, "エラー", error);
    return false;
  }
  bool ok = plat::readFile(temp, bytes);
  plat::removeFile(temp);
  return ok;
}

}  // namespace

// mousecursor "file" | off: the pointer's picture over the window.
void cmdMousecursor(Engine& e) {
  char c = skipSpaces(e);
  if (!isStringStart(c)) {
    std::string word;
    readToken(e, word);
    if (word != "off") reportError(e, "エラー", "mousecursorのパラメータは、offかファイル名です。");
    plat::setMouseCursor({}, 0, 0, 0, 0);
    return;
  }
  std::string name;
  readString(e, name);
  std::vector<uint8_t> bytes;
  if (!readCursorFile(e, name, bytes)) reportError(e, "エラー", "カーソルファイルが見つかりません。");
  CursorImage cursor;
  std::string reason;
  if (!decodeCursorFile(bytes.data(), bytes.size(), cursor, reason)) {
    std::fprintf(stderr, "lumora: %s: %s\n", plat::cp932ToUtf8(name).c_str(), reason.c_str());
    reportError(e, "エラー", "カーソルファイルが読めません。");
  }
  plat::setMouseCursor(cursor.rgba, cursor.width, cursor.height, cursor.hotX, cursor.hotY);
}
