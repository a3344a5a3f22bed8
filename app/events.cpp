// The window procedure: mouse, keys and the close box become the engine's
// click, key and skip flags, menu commands and the quit question; the menu
// commands themselves, and the switch between window and full screen.
#include "app/events.h"

#include <vector>

#include "app/dialogs.h"
#include "app/menu.h"
#include "engine/engine.h"

namespace {

constexpr int32_t kWheelDelta = 120;  // one notch of the wheel, as `lastKey` reports it

// A character typed: every character ends skip mode and becomes `lastKey`.
void handleCharacter(Engine& e, int32_t ch) {
  InputState& in = e.input;
  in.skipMode = 0;
  in.lastKey = ch;
  if (ch == 'n') runMenuCommand(e, 40006);
  if (ch == ' ' || ch == '\r') in.clicked = 1;
}

// The character a key types, or 0 for keys that type none.
int32_t characterOf(int32_t key) {
  bool shift = plat::keyHeld(plat::KeyShift);
  bool ctrl = plat::keyHeld(plat::KeyCtrl);
  if (key >= 'a' && key <= 'z') {
    if (ctrl) return key & 0x1F;
    return shift ? key - 'a' + 'A' : key;
  }
  if (key >= '0' && key <= '9') return key;
  switch (key) {
    case plat::KeyReturn: return '\r';
    case plat::KeySpace: return ' ';
    case plat::KeyEscape: return 27;
    case plat::KeyTab: return '\t';
    case plat::KeyBackspace: return 8;
    default: return 0;
  }
}

// A button release ends skip and auto mode without counting as a click.
bool endsMode(Engine& e) {
  InputState& in = e.input;
  if (!in.autoMode && !in.skipMode) return false;
  in.autoMode = 0;
  in.skipMode = 0;
  return true;
}

// In full screen the bar shows while the pointer is in the top rows.
void followPointer(Engine& e, int32_t windowY) {
  MenuState& m = e.app.menu;
  if (!e.app.fullScreen || m.menuBarRemoved) return;
  bool nearTop = windowY < plat::kMenuRevealRows;
  if (nearTop && m.menuHidden) {
    m.menuHidden = 0;
    syncMenu(e);
  } else if (!nearTop && !m.menuHidden) {
    m.menuHidden = 1;
    syncMenu(e);
  }
}

// Full screen: the bar comes off (it returns near the top), the picture fills
// the display. Nothing changes when the display cannot switch.
void enterFullScreen(Engine& e) {
  if (e.app.fullScreen || !plat::setFullScreen(true)) return;
  e.app.fullScreen = 1;
  e.app.menu.menuHidden = 1;
  syncMenu(e);
}

void leaveFullScreen(Engine& e) {
  if (!e.app.fullScreen || !plat::setFullScreen(false)) return;
  e.app.fullScreen = 0;
  e.app.menu.menuHidden = 0;
  syncMenu(e);
}

void checkDisplayMode(Engine& e) {
  checkOne(e, e.app.fullScreen ? 40002 : 40003, {40002, 40003});
}

// 40006: skip to the next choice, only from text already read.
void startSkip(Engine& e) {
  if (e.readTextMarkingOn && !e.readText.empty()) {
    uint32_t pos = uint32_t(e.loop.scriptPos);
    if (pos / 8 >= e.readText.size() || !(e.readText[pos / 8] & (1u << (pos % 8)))) return;
  }
  e.input.skipMode = 1;
}

void askReset(Engine& e) {
  if (plat::messageBox("リセット確認", "リセットしますか？", plat::Buttons::YesNo, plat::Icon::Question) ==
      plat::Answer::Yes) {
    e.loop.resetPending = 1;
  }
}

// 40029 (Alt+Enter) toggles the display, except for a caption that asks not to.
void toggleDisplay(Engine& e) {
  if (e.app.caption.compare(0, 4, "QRX7") == 0) return;
  runMenuCommand(e, e.app.fullScreen ? 40003 : 40002);
}

}  // namespace

void requestQuit(Engine& e) {
  plat::Answer a = plat::messageBox("終了確認", "終了しますか？", plat::Buttons::YesNo, plat::Icon::Question);
  if (a != plat::Answer::Yes) return;
  e.loop.quitRequested = 1;
  throw ProgramExit{0, "quit"};
}

void runMenuCommand(Engine& e, int32_t id) {
  PlayerSettings& st = e.app.settings;
  if (id >= 0 && id < int32_t(e.app.menu.fontNames.size())) {
    st.fontFace = e.app.menu.fontNames[size_t(id)];
    checkFontItem(e, id);
    return;
  }
  switch (id) {
    case 40001: requestQuit(e); break;
    case 40002:
      enterFullScreen(e);
      checkDisplayMode(e);
      break;
    case 40003:
      if (e.app.menu.menuHidden) {
        e.app.menu.menuHidden = 0;
        syncMenu(e);
      }
      leaveFullScreen(e);
      checkDisplayMode(e);
      break;
    case 40004:
      st.fontFace.clear();
      checkFontItem(e, 40004);
      break;
    case 40005: aboutBox(e); break;
    case 40006: startSkip(e); break;
    case 40007:
      st.pageMode = 1;
      checkOne(e, 40007, {40007, 40008});
      break;
    case 40008:
      st.pageMode = 0;
      checkOne(e, 40008, {40007, 40008});
      break;
    case 40014: case 40015: case 40016:
      st.textSpeedChoice = id - 40014;
      checkOne(e, id, {40014, 40015, 40016});
      break;
    case 40017: case 40018:
      st.soundOn = id == 40017;
      checkOne(e, id, {40017, 40018});
      break;
    case 40019: e.input.autoMode = 1; break;
    case 40020: cdDriveDialog(e); break;
    case 40021:
      st.cdAudioOn = 1;
      checkOne(e, 40021, {40021, 40022});
      break;
    case 40022:
      st.cdAudioOn = 0;
      checkOne(e, 40022, {40021, 40022});
      break;
    case 40024: volumeDialog(e); break;
    case 40025: case 40026:
      e.readTextMarkingOn = id == 40025;
      checkOne(e, id, {40025, 40026});
      break;
    case 40028: askReset(e); break;
    case 40029: toggleDisplay(e); break;
    case 40030: textSpeedDialog(e); break;
    case 40031: autoSpeedDialog(e); break;
    default: break;
  }
}

void handleEvent(Engine& e, const plat::InputEvent& ev) {
  InputState& in = e.input;
  switch (ev.type) {
    case plat::EventType::Close:
      requestQuit(e);
      break;
    case plat::EventType::MouseMove:
      in.mouseX = ev.x;
      in.mouseY = ev.y;
      followPointer(e, ev.windowY);
      break;
    case plat::EventType::ButtonDown:
      in.mouseX = ev.x;
      in.mouseY = ev.y;
      break;
    case plat::EventType::ButtonUp:
      in.mouseX = ev.x;
      in.mouseY = ev.y;
      if (endsMode(e)) break;
      if (ev.button == 1) {
        in.clicked = 1;
        e.app.lastClickX = ev.x;
        e.app.lastClickY = ev.y;
      } else {
        in.rightClicked = 1;
      }
      break;
    case plat::EventType::Wheel:
      in.lastKey = ev.wheel * kWheelDelta;
      in.wheel = ev.wheel;
      break;
    case plat::EventType::KeyDown:
      if (ev.key == plat::KeyReturn) in.enterHeld = 1;
      // Alt+Enter is the accelerator of 40029, not a character.
      if (ev.key == plat::KeyReturn && plat::keyHeld(plat::KeyAlt)) {
        runMenuCommand(e, 40029);
        break;
      }
      if (int32_t ch = characterOf(ev.key); ch != 0) handleCharacter(e, ch);
      break;
    case plat::EventType::KeyUp:
      if (ev.key == plat::KeyReturn) in.enterHeld = 0;
      // Releasing Alt shows a hidden full-screen bar.
      if (ev.key == plat::KeyAlt && e.app.fullScreen && e.app.menu.menuHidden && !e.app.menu.menuBarRemoved) {
        e.app.menu.menuHidden = 0;
        syncMenu(e);
      }
      break;
    case plat::EventType::Menu:
      runMenuCommand(e, ev.menuId);
      break;
    case plat::EventType::Text:
      break;
  }
}

bool pumpOneEvent(Engine& e, plat::InputEvent* handled) {
  plat::InputEvent ev;
  if (!plat::pollEvent(ev)) return false;
  if (handled) *handled = ev;
  handleEvent(e, ev);
  return true;
}

void pumpEvents(Engine& e) {
  // Bounded, so a flood of events cannot starve the wait that pumps them.
  for (int i = 0; i < 64 && pumpOneEvent(e); ++i) {}
}

bool takeQueuedLeftRelease(Engine& e) {
  // Looks through the whole queue, like a filtered peek, and keeps the order
  // of everything else.
  std::vector<plat::InputEvent> pending;
  plat::InputEvent ev;
  bool found = false;
  while (pending.size() < 256 && plat::pollEvent(ev)) {
    if (!found && ev.type == plat::EventType::ButtonUp && ev.button == 1) {
      found = true;
      e.input.mouseX = ev.x;
      e.input.mouseY = ev.y;
      continue;
    }
    pending.push_back(ev);
  }
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) plat::pushBackEvent(*it);
  return found;
}
