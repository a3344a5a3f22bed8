// Text entry: the dialog or edit field the player types into while the
// engine waits. The state is shared by both backends; the SDL backend draws
// it with Dear ImGui, the headless one types scripted `text` events into it.
#include <algorithm>
#include <cstring>

#include "platform/platform_state.h"
#include "platform/sdl/sdl_window.h"

namespace plat {
namespace {

TextEntryState& entry() { return state().entry; }

void setText(std::string_view utf8) {
  char* text = entry().text;
  size_t n = std::min(utf8.size(), kEntryBufferBytes - 1);
  // Never cut a UTF-8 sequence: step back over continuation bytes.
  while (n > 0 && n < utf8.size() && (uint8_t(utf8[n]) & 0xC0) == 0x80) --n;
  std::memcpy(text, utf8.data(), n);
  text[n] = '\0';
}

void appendText(std::string_view utf8) {
  std::string joined = std::string(entry().text) + std::string(utf8);
  setText(joined);
}

// Backspace: the last character goes, all of its bytes.
void eraseLastCharacter() {
  char* text = entry().text;
  size_t n = std::strlen(text);
  while (n > 0 && (uint8_t(text[n - 1]) & 0xC0) == 0x80) --n;
  if (n > 0) --n;
  text[n] = '\0';
}

bool insideField(int32_t x, int32_t y) {
  const TextEntry& f = entry().form;
  return !f.dialog && x >= f.left && x <= f.right && y >= f.top && y <= f.bottom;
}

// The ending key of a headless key event, or None.
EntryKey endingKey(int32_t key) {
  switch (key) {
    case KeyReturn: return EntryKey::Enter;
    case KeyTab: return EntryKey::Tab;
    case KeyEscape: return EntryKey::Escape;
    default: return EntryKey::None;
  }
}

}  // namespace

void entryKey(EntryKey key) {
  TextEntryState& t = entry();
  if (key == EntryKey::Escape && !t.form.dialog && t.text[0] != '\0') {
    t.text[0] = '\0';
    ++t.generation;
    t.focusPending = true;
    return;
  }
  t.key = key;
}

bool headlessEntryTakes(const InputEvent& ev) {
  TextEntryState& t = entry();
  if (!t.open) return false;
  switch (ev.type) {
    case EventType::Text: appendText(ev.text); return true;
    case EventType::KeyDown:
      if (ev.key == KeyBackspace) eraseLastCharacter();
      else if (endingKey(ev.key) != EntryKey::None) entryKey(endingKey(ev.key));
      return true;
    case EventType::KeyUp: return true;
    case EventType::ButtonDown: case EventType::ButtonUp: case EventType::MouseMove: case EventType::Wheel:
      return t.form.dialog || insideField(ev.x, ev.y);
    default: return false;  // the close box and the menu still reach the game
  }
}

void openTextEntry(const TextEntry& form, std::string_view textUtf8) {
  TextEntryState& t = entry();
  t.open = true;
  t.form = form;
  setText(textUtf8);
  ++t.generation;
  t.focusPending = true;
  t.key = EntryKey::None;
  if (state().backend == Backend::Sdl) sdl::openTextEntry();
}

EntryKey takeTextEntryKey() {
  TextEntryState& t = entry();
  PlatformState& s = state();
  // Headless: a scripted answer meant for a question presses Enter or Escape.
  if (t.open && s.backend == Backend::Headless && !s.script.empty() && s.script.front().isAnswer &&
      s.virtualMs >= s.nextEventAt) {
    Answer a = s.script.front().answer;
    s.script.pop_front();
    entryKey(a == Answer::Yes || a == Answer::Ok ? EntryKey::Enter : EntryKey::Escape);
  }
  EntryKey key = t.key;
  t.key = EntryKey::None;
  return key;
}

std::string textEntryText() { return entry().text; }

void focusTextEntry() { entry().focusPending = true; }

void closeTextEntry() {
  TextEntryState& t = entry();
  if (!t.open) return;
  t.open = false;
  t.key = EntryKey::None;
  if (state().backend == Backend::Sdl) sdl::closeTextEntry();
}

bool textEntryOpen() { return entry().open; }

}  // namespace plat
