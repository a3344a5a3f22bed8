// State shared by the platform layer's own files (never seen by the engine).
#pragma once
#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

// A scripted headless event, or an answer for the next question box.
struct ScriptedEvent {
  InputEvent event;
  bool isAnswer = false;
  Answer answer = Answer::Yes;
  uint32_t waitMs = 0;  // "wait MS": virtual time passes before the next event
  bool isWait = false;
  bool atPointer = false;  // a click without a position: where the pointer is when it is delivered
  bool isStep = false;     // "step on|off": ticks or clears the debug window's step box
  bool stepOn = false;
};

// The debug window, shared by both backends.
struct DebugWindowState {
  bool open = false;
  std::string text;        // UTF-8
  bool stepChecked = false;
};

constexpr size_t kEntryBufferBytes = 1024;  // UTF-8 bytes an edit holds

// The open text entry (dialog or field), shared by both backends.
struct TextEntryState {
  bool open = false;
  TextEntry form;
  char text[kEntryBufferBytes] = {};  // UTF-8, NUL-terminated; the SDL edit writes here
  int32_t generation = 0;             // a new edit widget after the field is emptied
  bool focusPending = false;          // the edit takes the keyboard focus at its next frame
  EntryKey key = EntryKey::None;      // the ending key not yet taken
};

struct PlatformState {
  Options options;
  Backend backend = Backend::Headless;
  std::string gameDir;
  std::string saveDir;
  std::string tempFolder;
  std::string caption;                  // the window's caption (UTF-8)
  int lockFd = -1;
  std::string lockPath;
  // headless
  uint64_t virtualMs = 0;
  std::deque<ScriptedEvent> script;     // remaining --input events
  uint64_t nextEventAt = 0;             // virtual time before which no event is delivered
  std::vector<uint8_t> frame;           // last presented frame (bottom-up BGR)
  int32_t frameWidth = 0, frameHeight = 0, frameStride = 0;
  int32_t frameCounter = 0;
  uint64_t presentCount = 0;            // frames presented (both backends)
  // both
  std::deque<InputEvent> pushedBack;
  int32_t mouseX = 0, mouseY = 0;
  bool keys[512] = {};
  std::map<std::string, std::vector<std::string>> dirCache;  // host dir -> entry names
  bool foldersChanged = false;          // the listings were dropped this run: a file or folder came or went
  std::vector<int32_t> children;        // started programs not waited for, reaped later
  TextEntryState entry;
  DebugWindowState debug;
  uint64_t runNumber = 0;               // counts init() and beginRun(): state kept per run compares it
};

PlatformState& state();
// Year, month, day, hour, minute and second of a moment in local time.
void localTimeFields(std::time_t when, int32_t out[6]);
// Removes a folder and everything in it.
void removeTree(const std::string& hostPath);
// Removes everything in a folder, keeping the folder.
void removeContents(const std::string& hostPath);

// Backend entry points (platform/headless/headless.cpp, platform/sdl/sdl_backend.cpp).
// Text entry: an ending key pressed in the open entry; Escape empties a
// field that holds text instead (platform/text_entry.cpp).
void entryKey(EntryKey key);
// Headless: whether an event belongs to the open entry (it is then used up).
bool headlessEntryTakes(const InputEvent& event);
// Headless: applies the step events at the front of the --input queue that are due.
void headlessApplyStepEvents();

namespace headless {
bool init(std::string& error);
void shutdown();
bool pollEvent(InputEvent& event);
Answer messageBox(std::string_view title, std::string_view body, Buttons buttons);
void presentFrame(const FrameView& frame);
}  // namespace headless

namespace sdl {
bool available();
void warpMouse(int32_t x, int32_t y);
void setMouseCursor(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, int32_t hotX, int32_t hotY);
bool init(std::string& error);
void shutdown();
uint32_t nowMs();
void sleepMs(uint32_t ms);
void openWindow(int32_t width, int32_t height);
void resizeWindow(int32_t width, int32_t height);
void setWindowCaption(std::string_view utf8);
void minimizeWindow();
void presentFrame(const FrameView& frame);
bool pollEvent(InputEvent& event);
Answer messageBox(std::string_view title, std::string_view body, Buttons buttons, Icon icon);
}  // namespace sdl

}  // namespace plat
