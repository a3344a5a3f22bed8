// The headless backend: a virtual clock, events read from an --input file,
// message boxes printed to stderr, frames kept in memory (and dumped on request).
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/platform_state.h"

namespace plat {
namespace headless {
namespace {

// Matching ignores case. Named keys are tried first, then "f1" to "f12", then a single letter or
// digit, which returns its lower-cased character code. Anything else gives KeyNone. For example,
// "F10" becomes "f10", atoi gives 10 and the result is KeyF1 + 9, so the twelve F-key codes must
// run on from KeyF1. A lone "f" is one character and so becomes 'f'.
int32_t keyFromName(const std::string& name) {
  static const struct { const char* name; int32_t key; } kNames[] = {
      {"return", KeyReturn}, {"enter", KeyReturn}, {"space", KeySpace}, {"escape", KeyEscape},
      {"up", KeyUp}, {"down", KeyDown}, {"left", KeyLeft}, {"right", KeyRight},
      {"pageup", KeyPageUp}, {"pagedown", KeyPageDown}, {"tab", KeyTab}, {"insert", KeyInsert},
      {"delete", KeyDelete}, {"backspace", KeyBackspace}, {"home", KeyHome}, {"end", KeyEnd},
      {"ctrl", KeyCtrl}, {"alt", KeyAlt}, {"shift", KeyShift},
  };
  std::string lower;
  for (char c : name) lower += char(std::tolower((unsigned char)c));
  for (const auto& k : kNames) if (lower == k.name) return k.key;
  if (lower.size() >= 2 && lower[0] == 'f') {
    int n = std::atoi(lower.c_str() + 1);
    if (n >= 1 && n <= 12) return KeyF1 + n - 1;
  }
  if (lower.size() == 1 && std::isalnum((unsigned char)lower[0])) return lower[0];
  return KeyNone;
}

// Setting atPointer makes pollEvent replace x and y with the pointer position at the moment of
// delivery, not at parse time.
void addEvent(std::deque<ScriptedEvent>& out, EventType type, int32_t button, int32_t x, int32_t y,
              bool atPointer = false) {
  ScriptedEvent se;
  se.event.type = type;
  se.event.button = button;
  se.event.x = x;
  se.event.y = y;
  se.event.windowY = y;  // the headless window is the picture alone
  se.atPointer = atPointer;
  out.push_back(se);
}

// Parses one line of an --input file; false when it is not understood.
bool parseLine(const std::string& line, std::deque<ScriptedEvent>& out) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  PlatformState& s = state();
  // These default to the pointer position as it stands while the file is parsed; move with no
  // coordinates is rejected below.
  int32_t x = s.mouseX, y = s.mouseY;
  if (verb == "click" || verb == "rclick") {
    int32_t button = verb == "click" ? 1 : 3;
    // Without a position the click is where the pointer is by then.
    bool placed = bool(in >> x);
    if (placed) in >> y;
    // A click with a position first moves the pointer there, then presses and releases at the same
    // point.
    if (placed) addEvent(out, EventType::MouseMove, 0, x, y);
    addEvent(out, EventType::ButtonDown, button, x, y, !placed);
    addEvent(out, EventType::ButtonUp, button, x, y, !placed);
  } else if (verb == "move") {
    if (!(in >> x >> y)) return false;
    addEvent(out, EventType::MouseMove, 0, x, y);
  } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
    // `key` presses and releases; `keydown` holds the key until a `keyup`.
    std::string name;
    in >> name;
    int32_t key = keyFromName(name);
    if (key == KeyNone) return false;
    ScriptedEvent se;
    se.event.key = key;
    se.event.type = EventType::KeyDown;
    // key pushes down then up, keydown pushes only the down event, and keyup pushes only the up
    // event.
    if (verb != "keyup") out.push_back(se);
    se.event.type = EventType::KeyUp;
    if (verb != "keydown") out.push_back(se);
  } else if (verb == "wheel") {
    int32_t w = 0;
    if (!(in >> w)) return false;
    ScriptedEvent se;
    se.event.type = EventType::Wheel;
    // Only the sign counts: any positive amount scrolls one step one way, and zero or a negative
    // amount scrolls one step the other way.
    se.event.wheel = w > 0 ? 1 : -1;
    out.push_back(se);
  } else if (verb == "wait") {
    ScriptedEvent se;
    se.isWait = true;
    int64_t ms = 0;
    // A missing or negative duration makes the line invalid.
    if (!(in >> ms) || ms < 0) return false;
    se.waitMs = uint32_t(ms);
    out.push_back(se);
  } else if (verb == "answer") {
    std::string a;
    in >> a;
    ScriptedEvent se;
    se.isAnswer = true;
    if (a == "yes") se.answer = Answer::Yes;
    else if (a == "no") se.answer = Answer::No;
    else if (a == "ok") se.answer = Answer::Ok;
    else if (a == "cancel") se.answer = Answer::Cancel;
    else return false;
    out.push_back(se);
  } else if (verb == "text") {
    // The text runs from the first quote to the last, so quotes inside it are kept: text "a"b"
    // gives a"b.
    size_t q1 = line.find('"'), q2 = line.rfind('"');
    if (q1 == std::string::npos || q2 <= q1) return false;
    ScriptedEvent se;
    se.event.type = EventType::Text;
    se.event.text = line.substr(q1 + 1, q2 - q1 - 1);
    out.push_back(se);
  } else if (verb == "menu") {
    ScriptedEvent se;
    se.event.type = EventType::Menu;
    if (!(in >> se.event.menuId)) return false;
    out.push_back(se);
  } else if (verb == "step") {
    std::string onOff;
    in >> onOff;
    if (onOff != "on" && onOff != "off") return false;
    ScriptedEvent se;
    se.isStep = true;
    se.stepOn = onOff == "on";
    out.push_back(se);
  } else if (verb == "close") {
    ScriptedEvent se;
    se.event.type = EventType::Close;
    out.push_back(se);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool init(std::string& error) {
  PlatformState& s = state();
  // A run starts afresh even when an earlier one ran in this process.
  s.virtualMs = 0;
  s.nextEventAt = 0;
  s.mouseX = s.mouseY = 0;
  std::fill(std::begin(s.keys), std::end(s.keys), false);
  s.script.clear();
  // With no input file the script stays empty and pollEvent never delivers anything.
  if (s.options.inputFile.empty()) return true;
  std::ifstream in(s.options.inputFile);
  if (!in) {
    error = "cannot read the input file " + s.options.inputFile;
    return false;
  }
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    size_t hash = line.find('#');
    // A '#' starts a comment only on lines with no double quote, so a '#' inside a text string
    // survives. A trailing comment on such a line is kept too.
    if (hash != std::string::npos && line.find('"') == std::string::npos) line.erase(hash);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    // The first line that cannot be parsed stops init and reports file:line.
    if (!parseLine(line.substr(first), s.script)) {
      error = s.options.inputFile + ":" + std::to_string(lineNo) + ": unknown event: " + line;
      return false;
    }
  }
  return true;
}

void shutdown() {}

bool pollEvent(InputEvent& event) {
  PlatformState& s = state();
  while (!s.script.empty()) {
    // Events are held back until the virtual clock reaches the end of the last wait.
    if (s.virtualMs < s.nextEventAt) return false;
    ScriptedEvent& front = s.script.front();
    if (front.isWait) {
      // The delay counts from the current virtual time. For example, at virtualMs 100 a wait of 50
      // holds every later event until the clock reaches 150.
      s.nextEventAt = s.virtualMs + front.waitMs;
      s.script.pop_front();
      continue;
    }
    if (front.isStep) {
      s.debug.stepChecked = front.stepOn;
      s.script.pop_front();
      continue;
    }
    // An answer at the head blocks every event behind it until messageBox takes it.
    if (front.isAnswer) return false;  // waits for the question it answers
    event = front.event;
    if (front.atPointer) {
      event.x = s.mouseX;
      event.y = event.windowY = s.mouseY;
    }
    s.script.pop_front();
    return true;
  }
  return false;
}

Answer messageBox(std::string_view title, std::string_view body, Buttons buttons) {
  PlatformState& s = state();
  std::fprintf(stderr, "[%.*s] %.*s\n", int(title.size()), title.data(), int(body.size()), body.data());
  // The default is Yes for YesNo and Ok for both Ok and OkCancel.
  Answer answer = buttons == Buttons::Ok ? Answer::Ok : buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
  if (!s.script.empty() && s.script.front().isAnswer) {
    Answer given = s.script.front().answer;
    // A scripted answer is consumed even when it does not fit these buttons; the default is then
    // used.
    s.script.pop_front();
    bool fits = (buttons == Buttons::YesNo && (given == Answer::Yes || given == Answer::No)) ||
                (buttons == Buttons::OkCancel && (given == Answer::Ok || given == Answer::Cancel)) ||
                (buttons == Buttons::Ok && given == Answer::Ok);
    if (fits) answer = given;
  }
  const char* names[] = {"ok", "cancel", "yes", "no"};
  // Indexing names by int(answer) requires Answer to be ordered Ok, Cancel, Yes, No.
  if (buttons != Buttons::Ok) std::fprintf(stderr, "  -> %s\n", names[int(answer)]);
  return answer;
}

void presentFrame(const FrameView& frame) {
  PlatformState& s = state();
  s.frameWidth = frame.width;
  s.frameHeight = frame.height;
  s.frameStride = frame.stride;
  // The copy covers stride × height bytes, so padding at the end of each row is kept.
  s.frame.assign(frame.pixels, frame.pixels + size_t(frame.stride) * size_t(frame.height));
  if (!s.options.framesDir.empty()) {
    char name[64];
    // Files are numbered in presentation order with five digits, for example frame-00003.png.
    std::snprintf(name, sizeof name, "/frame-%05d.png", s.frameCounter++);
    makeDirectory(s.options.framesDir);
    writeImageFile(s.options.framesDir + name, frame);
  }
}

}  // namespace headless

// Only step entries at the head are applied, and only once any pending wait has run out. The loop
// stops at the first other entry and leaves it for pollEvent.
void headlessApplyStepEvents() {
  PlatformState& s = state();
  while (!s.script.empty() && s.virtualMs >= s.nextEventAt && s.script.front().isStep) {
    s.debug.stepChecked = s.script.front().stepOn;
    s.script.pop_front();
  }
}

}  // namespace plat
