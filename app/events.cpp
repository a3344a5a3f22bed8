// The window procedure: mouse, keys and the close box become the engine's
// click, key and skip flags, menu commands and the quit question.
#include "app/events.h"

#include <vector>

#include "engine/engine.h"

namespace {

// A character typed (space, Enter and letters count as characters).
void handleCharacter(Engine& e, int32_t ch) {
  InputState& in = e.input;
  in.skipMode = 0;
  in.lastKey = ch;
  if (ch == 'n') runMenuCommand(e, 40006);
  if (ch == ' ' || ch == '\r') in.clicked = 1;
}

// A button release ends skip and auto mode without counting as a click.
bool endsMode(Engine& e) {
  InputState& in = e.input;
  if (!in.autoMode && !in.skipMode) return false;
  in.autoMode = 0;
  in.skipMode = 0;
  return true;
}

}  // namespace

void requestQuit(Engine& e) {
  plat::Answer a = plat::messageBox("終了確認", "終了しますか？", plat::Buttons::YesNo, plat::Icon::Question);
  if (a != plat::Answer::Yes) return;
  e.loop.quitRequested = 1;
  throw ProgramExit{0, "quit"};
}

void runMenuCommand(Engine& e, int32_t id) {
  switch (id) {
    case 40001:
      requestQuit(e);
      break;
    case 40006:
      // Skip to the next choice: only from text already read.
      if (e.readTextMarkingOn && !e.readText.empty()) {
        uint32_t pos = uint32_t(e.loop.scriptPos);
        if (pos / 8 >= e.readText.size() || !(e.readText[pos / 8] & (1u << (pos % 8)))) break;
      }
      e.input.skipMode = 1;
      break;
    case 40028:
      if (plat::messageBox("リセット確認", "リセットしますか？", plat::Buttons::YesNo, plat::Icon::Question) ==
          plat::Answer::Yes) {
        e.loop.resetPending = 1;
      }
      break;
    default:
      break;
  }
}

void handleEvent(Engine& e, const plat::InputEvent& ev) {
  InputState& in = e.input;
  switch (ev.type) {
    case plat::EventType::Close:
      requestQuit(e);
      break;
    case plat::EventType::ButtonDown:
    case plat::EventType::MouseMove:
      in.mouseX = ev.x;
      in.mouseY = ev.y;
      break;
    case plat::EventType::ButtonUp:
      in.mouseX = ev.x;
      in.mouseY = ev.y;
      if (endsMode(e)) break;
      if (ev.button == 1) in.clicked = 1;
      else in.rightClicked = 1;
      break;
    case plat::EventType::Wheel:
      in.lastKey = ev.wheel * 120;
      in.wheel = ev.wheel;
      break;
    case plat::EventType::KeyDown:
      if (ev.key == plat::KeyReturn) { in.enterHeld = 1; handleCharacter(e, '\r'); }
      else if (ev.key == plat::KeySpace) handleCharacter(e, ' ');
      else if (ev.key > 0 && ev.key < 128) handleCharacter(e, ev.key);
      break;
    case plat::EventType::KeyUp:
      if (ev.key == plat::KeyReturn) in.enterHeld = 0;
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
