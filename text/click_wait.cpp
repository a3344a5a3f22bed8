// Click waits: the wait behind `@` and `\` with its animated cursor,
// automatic mode and `autoclick`, timed waits, the click commands, the
// cursor slots and the trap commands that turn clicks into jumps.
#include "text/click_wait.h"

#include <cstdio>
#include <string>

#include "app/startup.h"
#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/values.h"
#include "archive/archive.h"
#include "graphics/blit.h"
#include "graphics/cursor.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "platform/platform.h"
#include "save/persistent.h"
#include "text/text_commands.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace {

constexpr uint32_t kWaitPollMs = 5;       // click waits check input this often
constexpr uint32_t kTimedPollMs = 2;      // timed waits likewise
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
void startCursor(Engine& e, int32_t kind, CursorRun& run) {
  if (kind == kNoCursor) return;
  TextState& t = e.text;
  ClickCursor& c = t.cursors[kind == kClickCursor ? 0 : 1];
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

// `lr_trap_value`: the click that ended a wait is stored once.
void storeClickValue(Engine& e, int32_t value) {
  TextState& t = e.text;
  if (!t.clickValueOn) return;
  e.vars.numVars[t.clickValueVar] = value;
  t.clickValueOn = 0;
}

// The automatic-mode delay of the last line.
int64_t automaticDelay(const Engine& e) {
  int64_t time = e.app.settings.automodeTime;
  return time >= 0 ? time : -time * int64_t(e.text.lastLineChars);
}

}  // namespace

bool skipKeyHeld(const Engine& e) {
  if (!plat::keyHeld(plat::KeyCtrl)) return false;
  return !e.app.modes.ctrlAlt || plat::keyHeld(plat::KeyAlt);
}

bool waitClick(Engine& e, int32_t cursorKind) {
  TextState& t = e.text;
  InputState& in = e.input;
  in.clicked = in.rightClicked = 0;
  if (e.options.autoClick) return true;
  if (!t.autoclickOn && (skipKeyHeld(e) || in.skipMode)) return true;
  CursorRun cursor;
  startCursor(e, cursorKind, cursor);
  uint32_t start = plat::nowMs();
  bool savedPersistent = false;
  while (!e.loop.resetPending) {
    uint32_t elapsed = plat::nowMs() - start;
    if (!savedPersistent && elapsed > kPersistentSaveMs) {
      savePersistentData(e);
      savedPersistent = true;
    }
    if (in.autoMode && int64_t(elapsed) >= automaticDelay(e)) break;
    if (t.autoclickOn && int64_t(elapsed) >= int64_t(t.autoclickTime)) break;
    plat::sleepMs(kWaitPollMs);
    pollWait(e);
    if (!t.autoclickOn) {
      if (in.clicked || skipKeyHeld(e)) {
        if (in.clicked) storeClickValue(e, 1);
        in.clicked = 0;
        break;
      }
      if (in.skipMode) break;
      if (cursorKind != kNoCursor && in.rightClicked) {
        // The right-click menu is not there yet: the click is only consumed.
        storeClickValue(e, -1);
        in.rightClicked = 0;
      }
    }
    animateCursor(e, cursor);
  }
  endCursor(e, cursor);
  return !e.loop.resetPending;
}

void timedWait(Engine& e, int32_t ms, bool clickable) {
  uint32_t start = plat::nowMs();
  bool enterDown = false;
  while (int64_t(plat::nowMs() - start) < int64_t(ms)) {
    if (e.loop.resetPending) return;
    plat::sleepMs(kTimedPollMs);
    plat::InputEvent ev;
    bool got = pollWait(e, &ev);
    if (got && ev.type == plat::EventType::KeyDown && ev.key == plat::KeyReturn) enterDown = true;
    if (got && ev.type == plat::EventType::KeyUp && ev.key == plat::KeyReturn && enterDown) return;
    if (!clickable) continue;
    if (got && ev.type == plat::EventType::ButtonUp && ev.button == 1) {
      e.input.clicked = 0;
      return;
    }
    if (skipKeyHeld(e) || e.input.skipMode) return;
  }
}

// ---- commands

// click: a wait without cursor and without the right-click action.
void cmdClick(Engine& e) {
  waitClick(e, kNoCursor);
  e.input.rightClicked = 0;
  if (e.loop.resetPending) {
    resetToStart(e);
    e.loop.resetPending = 0;
  }
}

// lrclick: waits for either button; getret gives 1 for left, 0 for right.
void cmdLrclick(Engine& e) {
  InputState& in = e.input;
  in.clicked = in.rightClicked = 0;
  if (e.options.autoClick) in.clicked = 1;
  while (!in.clicked && !in.rightClicked && !e.loop.resetPending) {
    plat::sleepMs(kWaitPollMs);
    pollWait(e);
  }
  e.pluginIntResult = in.clicked ? 1 : 0;
  storeClickValue(e, in.clicked ? 1 : -1);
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
  e.vars.numVars[vx] = e.app.lastClickX;
  e.vars.numVars[vy] = e.app.lastClickY;
}

void cmdClickclear(Engine& e) { e.app.lastClickX = e.app.lastClickY = -1; }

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

// trap and its kin; `kind` -1 keeps the kind, `skip` -1 keeps the skip flag.
void setTrap(Engine& e, int32_t kind, int32_t skip) {
  TrapState& T = e.traps;
  std::string label;
  std::string word =
      readTrapArgument(e, label, "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
  if (word.empty()) {
    T.trapLabel = label;
    T.trapState = 0;
    T.timerTrapOn = 0;
    if (kind >= 0) T.trapKind = kind;
    if (skip >= 0) T.trapSkip = skip;
    e.input.clicked = e.input.rightClicked = 0;
  } else if (word == "off") {
    T.trapLabel.clear();
  } else if (word == "stop") {
    T.trapState = 1;
  } else {
    bool fire = T.trapState == 2 && !T.trapLabel.empty();
    T.trapState = 0;
    if (fire) {
      std::string target = T.trapLabel;
      T.trapLabel.clear();
      jumpToLabel(e, target);
    }
  }
}

}  // namespace

void cmdSetcursor(Engine& e) { setCursor(e, 1); }
void cmdAbssetcursor(Engine& e) { setCursor(e, 0); }

void cmdTrap(Engine& e) { setTrap(e, 0, 0); }
void cmdLrTrap(Engine& e) { setTrap(e, 1, -1); }
void cmdRTrap(Engine& e) { setTrap(e, 2, -1); }
void cmdTrap2(Engine& e) { setTrap(e, -1, 1); }
void cmdLrTrap2(Engine& e) { setTrap(e, 1, 1); }

void cmdTimertrap(Engine& e) {
  TrapState& T = e.traps;
  std::string label;
  std::string word = readTrapArgument(
      e, label, "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
  if (word.empty()) {
    expectComma(e);
    int32_t ms = evalExpression(e);
    T.timerTrapLabel = label;
    T.timerTrapState = 0;
    T.timerTrapDeadline = plat::nowMs() + uint32_t(ms);
    T.timerTrapOn = 1;
  } else if (word == "off") {
    T.timerTrapLabel.clear();
    T.timerTrapOn = 0;
  } else if (word == "stop") {
    T.timerTrapState = 1;
  } else {
    bool fire = T.timerTrapState == 2 && !T.timerTrapLabel.empty();
    T.timerTrapState = 0;
    if (fire) {
      std::string target = T.timerTrapLabel;
      T.timerTrapLabel.clear();
      jumpToLabel(e, target);
    }
  }
}

// lr_trap_value %v | off: the next click of a wait stores 1 (left) or -1
// (right) into %v once.
void cmdLrTrapValue(Engine& e) {
  TextState& t = e.text;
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
  if (!extractToTemp(e.archives, name, plat::tempFolder(), temp, error)) {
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
  if (c != '"' && c != '$') {
    std::string word;
    readToken(e, word);
    if (word != "off") reportError(e, "エラー", "mousecursorのパラメータは、offかファイル名です。");
    e.input.mouseCursor.clear();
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
  e.input.mouseCursor = name;
  plat::setMouseCursor(cursor.rgba, cursor.width, cursor.height, cursor.hotX, cursor.hotY);
}
