// The platform entry points: each call goes to the backend chosen at start-up.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/audio_state.h"
#include "platform/platform_state.h"

namespace plat {

PlatformState& state() {
  // The platform's own state, like a driver's: one per process.
  static PlatformState s;
  return s;
}

namespace {

// The signal that asked the program to stop; 0 while none did.
volatile std::sig_atomic_t gInterrupt = 0;

void onInterrupt(int signal) { gInterrupt = signal; }

// The save folder of a game whose own folder cannot be written (installed
// read-only): $XDG_DATA_HOME/lumora/<folder name>-<hash of its full path>, so
// two copies of a game with the same folder name keep their saves apart.
std::string userSaveDir(const std::string& gameDir) {
  char resolved[PATH_MAX];
  std::string full = ::realpath(gameDir.c_str(), resolved) ? resolved : gameDir;
  std::string name = full.substr(full.find_last_of('/') + 1);
  if (name.empty()) name = "game";
  char hash[16];
  std::snprintf(hash, sizeof hash, "%08x", unsigned(hashName(full)));
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string base = data && *data ? data : std::string(home && *home ? home : ".") + "/.local/share";
  return base + "/lumora/" + name + "-" + hash;
}

std::string defaultSaveDir(const std::string& gameDir) {
  if (folderWritable(gameDir)) return gameDir;
  std::string dir = userSaveDir(gameDir);
  std::fprintf(stderr, "lumora: the game folder cannot be written; saves go to %s\n", dir.c_str());
  return dir;
}

}  // namespace

int interruptSignal() { return int(gInterrupt); }

namespace {

// Forgets the state of the last run, so that the next one finds the platform
// as a new process would: clock, events, pointer, keys, caption, frame,
// directory listings, the headless window. What belongs to the process stays:
// options, folders, the lock, started programs still to be reaped.
void clearRunState(PlatformState& s) {
  PlatformState fresh;
  fresh.options = std::move(s.options);
  fresh.backend = s.backend;
  fresh.gameDir = std::move(s.gameDir);
  fresh.saveDir = std::move(s.saveDir);
  fresh.tempFolder = std::move(s.tempFolder);
  fresh.lockFd = s.lockFd;
  fresh.lockPath = std::move(s.lockPath);
  fresh.children = std::move(s.children);
  fresh.frame = std::move(s.frame);  // its storage only: the size is zero again
  fresh.frame.clear();
  fresh.runNumber = s.runNumber + 1;
  s = std::move(fresh);
}

}  // namespace

bool init(const Options& options, std::string& error) {
  PlatformState& s = state();
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
  clearRunState(s);
  s.options = options;
  s.backend = options.backend;
  s.gameDir = options.gameDir.empty() ? "." : options.gameDir;
  s.saveDir = options.saveDir.empty() ? defaultSaveDir(s.gameDir) : options.saveDir;
  if (!makeDirectory(s.saveDir)) {
    error = "cannot create the save folder " + s.saveDir;
    return false;
  }
  char pattern[] = "/tmp/lumora-XXXXXX";
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/lumora-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  if (made == nullptr) made = mkdtemp(pattern);
  if (made == nullptr) {
    error = "cannot create a temporary folder";
    return false;
  }
  s.tempFolder = std::string(made) + "/";
  bool started = s.backend == Backend::Sdl ? sdl::init(error) : headless::init(error);
  if (started) audioInit();
  return started;
}

bool beginRun(std::string& error) {
  PlatformState& s = state();
  // Only the platform writes into the private temporary folder, so it holds
  // nothing when no folder changed.
  bool changed = s.foldersChanged;
  clearRunState(s);
  if (changed) removeContents(s.tempFolder);
  audioShutdown();
  bool started = s.backend == Backend::Sdl || headless::init(error);
  if (started) audioInit();
  return started;
}

void shutdown() {
  PlatformState& s = state();
  audioShutdown();
  if (s.backend == Backend::Sdl) sdl::shutdown();
  else headless::shutdown();
  releaseInstanceLock();
  if (!s.tempFolder.empty()) {
    removeTree(s.tempFolder);
    s.tempFolder.clear();
  }
}

Backend backend() { return state().backend; }

bool displayAvailable() { return sdl::available(); }

uint32_t nowMs() {
  PlatformState& s = state();
  if (s.backend == Backend::Sdl) return sdl::nowMs();
  return uint32_t(s.virtualMs);
}

void sleepMs(uint32_t ms) {
  PlatformState& s = state();
  if (s.backend == Backend::Sdl) sdl::sleepMs(ms);
  else s.virtualMs += ms;
}

const std::string& windowCaption() { return state().caption; }

void openWindow(int32_t width, int32_t height) {
  if (state().backend == Backend::Sdl) sdl::openWindow(width, height);
}

void resizeWindow(int32_t width, int32_t height) {
  if (state().backend == Backend::Sdl) sdl::resizeWindow(width, height);
}

void setWindowCaption(std::string_view utf8) {
  state().caption = std::string(utf8);
  if (state().backend == Backend::Sdl) sdl::setWindowCaption(utf8);
}

void minimizeWindow() {
  if (state().backend == Backend::Sdl) sdl::minimizeWindow();
}

void presentFrame(const FrameView& frame) {
  PlatformState& s = state();
  if (s.backend == Backend::Sdl) sdl::presentFrame(frame);
  headless::presentFrame(frame);  // keeps the frame and writes --frames dumps
  ++s.presentCount;
}

FrameView shownFrame() {
  const PlatformState& s = state();
  if (s.frame.empty()) return {};
  return {s.frame.data(), s.frameWidth, s.frameHeight, s.frameStride};
}

uint64_t presentCount() { return state().presentCount; }

bool pollEvent(InputEvent& event) {
  PlatformState& s = state();
  if (!s.pushedBack.empty()) {
    event = s.pushedBack.front();
    s.pushedBack.pop_front();
    return true;
  }
  bool got = s.backend == Backend::Sdl ? sdl::pollEvent(event) : headless::pollEvent(event);
  if (!got) return false;
  // Headless typing goes into an open text entry, one event a turn like the
  // window's (SDL hands it to the edit itself); the game sees none.
  if (s.backend == Backend::Headless && headlessEntryTakes(event)) return false;
  switch (event.type) {
    case EventType::ButtonDown: case EventType::ButtonUp: case EventType::MouseMove:
      s.mouseX = event.x;
      s.mouseY = event.y;
      break;
    case EventType::KeyDown:
      if (event.key >= 0 && event.key < 512) s.keys[event.key] = true;
      break;
    case EventType::KeyUp:
      if (event.key >= 0 && event.key < 512) s.keys[event.key] = false;
      break;
    default:
      break;
  }
  return true;
}

void pushBackEvent(const InputEvent& event) { state().pushedBack.push_front(event); }

bool takeEvent(EventType type, int32_t button, InputEvent& taken) {
  // Every event pending now is looked at, like a filtered peek; the others
  // go back in their order.
  constexpr size_t kMaxLookedAt = 256;
  std::vector<InputEvent> others;
  InputEvent ev;
  bool found = false;
  while (others.size() < kMaxLookedAt && pollEvent(ev)) {
    if (!found && ev.type == type && ev.button == button) {
      found = true;
      taken = ev;
      continue;
    }
    others.push_back(ev);
  }
  for (auto it = others.rbegin(); it != others.rend(); ++it) pushBackEvent(*it);
  return found;
}

bool keyHeld(int32_t key) { return key >= 0 && key < 512 && state().keys[key]; }

void mousePosition(int32_t& x, int32_t& y) {
  x = state().mouseX;
  y = state().mouseY;
}

void warpMouse(int32_t x, int32_t y) {
  state().mouseX = x;
  state().mouseY = y;
  if (state().backend == Backend::Sdl) sdl::warpMouse(x, y);
}

void setMouseCursor(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, int32_t hotX, int32_t hotY) {
  if (state().backend == Backend::Sdl) sdl::setMouseCursor(rgba, width, height, hotX, hotY);
}

Answer messageBox(std::string_view title, std::string_view body, Buttons buttons, Icon icon) {
  if (state().backend == Backend::Sdl) return sdl::messageBox(title, body, buttons, icon);
  return headless::messageBox(title, body, buttons);
}

void localTimeFields(std::time_t when, int32_t out[6]) {
  std::tm tmv{};
  localtime_r(&when, &tmv);
  out[0] = tmv.tm_year + 1900;
  out[1] = tmv.tm_mon + 1;
  out[2] = tmv.tm_mday;
  out[3] = tmv.tm_hour;
  out[4] = tmv.tm_min;
  out[5] = tmv.tm_sec;
}

void localDateTime(int32_t out[6]) { localTimeFields(std::time(nullptr), out); }

}  // namespace plat

// fontconfig loses a few hundred bytes while it parses its configuration
// (inside FcInit, nothing we hold); the leak checker of sanitized builds
// would otherwise fail every run that lists or draws fonts. This file is in
// every program, so the suppression is too.
#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_LEAK_CHECKED 1
#endif
#endif
#ifdef LUMORA_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
