// The window procedure: mouse, keys and the close box become the engine's
// click, key and skip flags, menu commands and the quit question; the menu
// commands themselves, and the switch between window and full screen.
#include "app/events.h"

#include <initializer_list>
#include <vector>

#include "app/app.h"
#include "app/dialogs.h"
#include "app/menu.h"
#include "engine/engine.h"
#include "engine/trace.h"
#include "save/save_state.h"
#include "sound/sound.h"
#include "text/click_wait.h"
#include "text/text_window.h"

namespace {

constexpr int32_t kWheelDelta = 120;  // one notch of the wheel, as `lastKey` reports it

// A character typed: every character ends skip mode and becomes `lastKey`.
void handleCharacter(Engine& e, int32_t ch) {
  InputState& in = e.input;
  in.skipMode = 0;
  in.lastKey = ch;
  if (ch == 'n') runMenuCommand(e, kMenuSkip);
  // Authors of a game kept as text files open the debug window with "d".
  if (ch == 'd' && e.script.fromTextFiles) openDebugWindow(e);
  if (ch == ' ' || ch == '\r') {
    in.clicked = 1;
    ++in.clickCount;
    storeClickValue(e, 1);
  }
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
  if (!plat::fullScreen() || m.menuBarRemoved) return;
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
  if (plat::fullScreen() || !plat::setFullScreen(true)) return;
  e.app.menu.menuHidden = 1;
  syncMenu(e);
}

void leaveFullScreen(Engine& e) {
  if (!plat::fullScreen() || !plat::setFullScreen(false)) return;
  e.app.menu.menuHidden = 0;
  syncMenu(e);
}

void checkDisplayMode(Engine& e) {
  checkOne(e, plat::fullScreen() ? kMenuFullScreen : kMenuWindow, {kMenuFullScreen, kMenuWindow});
}

// What button waits read besides the flags: whether the left button is
// down now, and how many wheel notches have been handled.
void noteButtonAndWheel(InputState& in, const plat::InputEvent& ev) {
  if ((ev.type == plat::EventType::ButtonDown || ev.type == plat::EventType::ButtonUp) && ev.button == 1) {
    in.leftHeld = ev.type == plat::EventType::ButtonDown;
  }
  if (ev.type == plat::EventType::Wheel) ++in.wheelCount;
}

// Skip to the next choice, only from text already read.
void startSkip(Engine& e) {
  const SaveState& sv = e.save;
  if (sv.readTextMarkingOn && !sv.readText.empty()) {
    uint32_t pos = uint32_t(e.loop.scriptPos);
    if (pos / 8 >= sv.readText.size() || !(sv.readText[pos / 8] & (1u << (pos % 8)))) return;
  }
  e.input.skipMode = 1;
}

void askReset(Engine& e) {
  if (plat::messageBox("リセット確認", "リセットしますか？", plat::Buttons::YesNo, plat::Icon::Question) ==
      plat::Answer::Yes) {
    e.loop.resetPending = 1;
  }
}

// Alt+Enter toggles the display, except for a caption that asks not to.
void toggleDisplay(Engine& e) {
  if (plat::windowCaption().compare(0, 4, "QRX7") == 0) return;
  runMenuCommand(e, plat::fullScreen() ? kMenuWindow : kMenuFullScreen);
}

// Sets one of a group of menu choices and moves the check mark to it.
void choose(Engine& e, int32_t& field, int32_t value, int32_t id, std::initializer_list<int32_t> group) {
  field = value;
  checkOne(e, id, group);
}

}  // namespace

void requestQuit(Engine& e) {
  plat::Answer a = plat::messageBox("終了確認", "終了しますか？", plat::Buttons::YesNo, plat::Icon::Question);
  if (a != plat::Answer::Yes) return;
  e.loop.quitRequested = 1;
  throw ProgramExit{0, ExitReason::Quit};
}

void runMenuCommand(Engine& e, int32_t id) {
  if (id >= 0 && id < kMaxFontItems) listFontFaces(e);
  if (id >= 0 && id < int32_t(e.app.menu.fontNames.size())) {
    e.text.selectedFace = e.app.menu.fontNames[size_t(id)];
    checkFontItem(e, id);
    return;
  }
  ReadingSettings& reading = e.text.reading;
  SoundState& sound = e.sound;
  switch (id) {
    case kMenuQuit: requestQuit(e); break;
    case kMenuFullScreen:
      enterFullScreen(e);
      checkDisplayMode(e);
      break;
    case kMenuWindow:
      if (e.app.menu.menuHidden) {
        e.app.menu.menuHidden = 0;
        syncMenu(e);
      }
      leaveFullScreen(e);
      checkDisplayMode(e);
      break;
    case kMenuDefaultFont:
      e.text.selectedFace = e.text.defaultFace;
      checkFontItem(e, kMenuDefaultFont);
      break;
    case kMenuAbout: aboutBox(e); break;
    case kMenuSkip: startSkip(e); break;
    case kMenuPageAtATime:
      // Automatic clicking already turns the pages; the menu cannot take over.
      if (!e.text.autoclickOn) choose(e, reading.pageMode, 1, id, {kMenuPageAtATime, kMenuClickByClick});
      break;
    case kMenuClickByClick: choose(e, reading.pageMode, 0, id, {kMenuPageAtATime, kMenuClickByClick}); break;
    case kMenuSpeedSlow: case kMenuSpeedNormal: case kMenuSpeedFast:
      choose(e, reading.textSpeedChoice, id - kMenuSpeedSlow, id, {kMenuSpeedSlow, kMenuSpeedNormal, kMenuSpeedFast});
      break;
    case kMenuSoundOn: case kMenuSoundOff:
      choose(e, sound.soundOn, id == kMenuSoundOn, id, {kMenuSoundOn, kMenuSoundOff});
      break;
    case kMenuAutoMode: e.input.autoMode = 1; break;
    case kMenuCdDrive: cdDriveDialog(e); break;
    case kMenuCdOn: case kMenuCdOff:
      switchCdAudio(e, id == kMenuCdOn);
      checkOne(e, id, {kMenuCdOn, kMenuCdOff});
      break;
    case kMenuVolume: volumeDialog(e); break;
    case kMenuMarkRead: case kMenuMarkReadOff:
      choose(e, e.save.readTextMarkingOn, id == kMenuMarkRead, id, {kMenuMarkRead, kMenuMarkReadOff});
      break;
    case kMenuReset: askReset(e); break;
    case kMenuToggleDisplay: toggleDisplay(e); break;
    case kMenuTextSpeed: textSpeedDialog(e); break;
    case kMenuAutoSpeed: autoSpeedDialog(e); break;
    default: break;
  }
}

void handleEvent(Engine& e, const plat::InputEvent& ev) {
  InputState& in = e.input;
  noteButtonAndWheel(in, ev);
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
      // Either button's press is where `clickpos` says the player clicked.
      in.mouseX = in.lastClickX = ev.x;
      in.mouseY = in.lastClickY = ev.y;
      break;
    case plat::EventType::ButtonUp:
      in.mouseX = ev.x;
      in.mouseY = ev.y;
      if (endsMode(e)) break;
      // Every click completes a pending `lr_trap_value`, whoever waits for it.
      if (ev.button == 1) {
        in.clicked = 1;
        ++in.clickCount;
        in.lastClickX = ev.x;
        in.lastClickY = ev.y;
        stopVoiceOnClick(e);
        storeClickValue(e, 1);
      } else {
        in.rightClicked = 1;
        ++in.rightClickCount;
        storeClickValue(e, -1);
      }
      break;
    case plat::EventType::Wheel:
      in.lastKey = ev.wheel * kWheelDelta;
      in.wheel = ev.wheel;
      break;
    case plat::EventType::KeyDown:
      in.lastKeyDown = ev.key;
      ++in.keyDownCount;
      if (ev.key == plat::KeyReturn) in.enterHeld = 1;
      // Alt+Enter is the accelerator of 40029, not a character.
      if (ev.key == plat::KeyReturn && plat::keyHeld(plat::KeyAlt)) {
        runMenuCommand(e, kMenuToggleDisplay);
        break;
      }
      if (int32_t ch = characterOf(ev.key); ch != 0) handleCharacter(e, ch);
      break;
    case plat::EventType::KeyUp:
      if (ev.key == plat::KeyReturn) in.enterHeld = 0;
      // Releasing Alt shows a hidden full-screen bar.
      if (ev.key == plat::KeyAlt && plat::fullScreen() && e.app.menu.menuHidden && !e.app.menu.menuBarRemoved) {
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

bool pumpOneEvent(Engine& e) {
  plat::InputEvent ev;
  if (!plat::pollEvent(ev)) return false;
  handleEvent(e, ev);
  return true;
}

void pumpEvents(Engine& e) {
  // Bounded, so a flood of events cannot starve the wait that pumps them.
  for (int i = 0; i < 64 && pumpOneEvent(e); ++i) {}
}
