// The platform layer: the only code that talks to SDL2, iconv, the file system
// and the clock. Every call dispatches on the backend chosen at start-up
// (a real SDL window, or headless with a virtual clock for tests and servers).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/encoding.h"

namespace plat {

enum class Backend { Headless, Sdl };

struct Options {
  Backend backend = Backend::Headless;
  std::string gameDir = ".";   // host folder of the game
  std::string saveDir;         // host folder for saves; empty = the game folder (or, read-only, the user's data folder)
  std::string inputFile;       // headless: scripted events
  std::string framesDir;       // a PNG at every presentation, when set
  int scale = 0;               // 0 = fit; N = integer scale of the window
  bool fullscreen = false;
  bool traceToStderr = false;  // headless: the debug window's texts go to stderr (--trace)
};

// Starts the chosen backend. On failure returns false with a reason.
bool init(const Options& options, std::string& error);
void shutdown();
// Begins another run in this process (tests, fuzzing run many games in one)
// without restarting the backend: everything a run changes is as init() left
// it (clock, events, pointer, keys, caption, frame, menu bar, full screen,
// sound channels, directory listings, --input events), and the temporary
// folder is emptied. False with a reason when the --input file cannot be read.
bool beginRun(std::string& error);
Backend backend();
// True when a display server is reachable (the SDL backend can open a window).
bool displayAvailable();

// The signal number of an interrupt from outside (Ctrl+C: SIGINT, SIGTERM)
// once one arrived, else 0. The engine ends the program when it sees one.
int interruptSignal();

// ---- clock: milliseconds; virtual in headless runs (sleep advances it at once)
uint32_t nowMs();
void sleepMs(uint32_t ms);

// ---- window
// A view of a picture in the engine's layout: bottom-up rows of blue, green, red.
struct FrameView {
  const uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0, stride = 0;
};
void openWindow(int32_t width, int32_t height);
void resizeWindow(int32_t width, int32_t height);
void setWindowCaption(std::string_view utf8);
const std::string& windowCaption();
void minimizeWindow();
// Shows a frame in the window (headless: keeps it, and dumps it when frames are on).
void presentFrame(const FrameView& frame);
// The picture the window shows: the last frame presented (no pixels before
// the first one). Valid until the next presentFrame.
FrameView shownFrame();
// Frames presented so far: a caller that keeps its own copy of the window's
// picture can tell whether anything was shown since it took it.
uint64_t presentCount();
// Writes a frame as PNG (or BMP when the name ends in ".bmp"). False on failure.
bool writeImageFile(const std::string& hostPath, const FrameView& frame);

// ---- input
enum Key : int32_t {
  KeyNone = 0,
  // letters and digits use their lower-case ASCII codes
  KeyReturn = 256, KeySpace, KeyEscape, KeyUp, KeyDown, KeyLeft, KeyRight, KeyPageUp, KeyPageDown,
  KeyTab, KeyInsert, KeyDelete, KeyBackspace, KeyHome, KeyEnd, KeyCtrl, KeyAlt, KeyShift,
  KeyF1, KeyF2, KeyF3, KeyF4, KeyF5, KeyF6, KeyF7, KeyF8, KeyF9, KeyF10, KeyF11, KeyF12,
};

enum class EventType { Close, ButtonDown, ButtonUp, MouseMove, Wheel, KeyDown, KeyUp, Text, Menu };

struct InputEvent {
  EventType type = EventType::Close;
  int32_t button = 0;        // 1 left, 3 right
  int32_t x = 0, y = 0;      // screen pixels
  int32_t key = KeyNone;     // Key
  int32_t wheel = 0;         // +1 away from the user, -1 towards
  int32_t menuId = 0;
  std::string text;          // UTF-8 for Text events
  int32_t windowY = 0;       // pointer row in window pixels (the full-screen menu strip)
};

// Takes the next pending event; false when there is none.
bool pollEvent(InputEvent& event);
// Puts an event back at the front of the queue (used by checks that only peek).
void pushBackEvent(const InputEvent& event);
// Removes the first pending event of that type and button (0 for events
// without one) from the queue, keeping the order of the others.
bool takeEvent(EventType type, int32_t button, InputEvent& taken);
// Whether a key is held now.
bool keyHeld(int32_t key);
// Last known pointer position in screen pixels.
void mousePosition(int32_t& x, int32_t& y);
// Moves the pointer to a screen pixel of the picture.
void warpMouse(int32_t x, int32_t y);
// The pointer's picture over the window: straight RGBA rows from the top,
// with its hot spot. An empty picture restores the standard arrow.
void setMouseCursor(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, int32_t hotX, int32_t hotY);

// ---- message boxes (texts in UTF-8)
enum class Buttons { Ok, YesNo, OkCancel };
enum class Answer { Ok, Cancel, Yes, No };
enum class Icon { None, Error, Question, Information };
Answer messageBox(std::string_view title, std::string_view body, Buttons buttons, Icon icon = Icon::None);

// ---- menu bar, full screen and dialogs
// One item of the menu bar as the window draws it (the app keeps the model).
struct MenuItem {
  std::string caption;          // UTF-8
  int32_t id = 0;               // command id posted when chosen (not for a popup)
  bool checked = false;
  bool popup = false;           // opens `items`
  std::vector<MenuItem> items;  // a popup's entries, top first
};
// Gives the window its menu bar. `attached` false takes the bar off: in a
// window only the picture remains, in full screen the bar is not shown.
// Choosing an item delivers a Menu event with its id.
void setMenuBar(const std::vector<MenuItem>& bar, bool attached);
// Rows at the top of the window that reveal the bar in full screen.
constexpr int32_t kMenuRevealRows = 20;
// Switches between the window and desktop full screen (no display-mode
// change, the picture letterboxed). False when the switch failed.
bool setFullScreen(bool on);
bool fullScreen();

// A slider of a settings dialog.
struct Slider {
  std::string label;            // UTF-8
  int32_t min = 0, max = 100, value = 0;
  bool enabled = true;
};
// A modal dialog of sliders. `onChange` sees the values after every move;
// the dialog ends with its close button (headless: at once, values kept).
void sliderDialog(std::string_view title, std::vector<Slider>& sliders,
                  const std::function<void(const std::vector<Slider>&)>& onChange);
// A modal dialog with a drop-down list and OK / Cancel: the chosen index, or
// -1 for Cancel (headless: an `answer` event decides, OK by default).
int32_t choiceDialog(std::string_view title, std::string_view label, const std::vector<std::string>& choices,
                     int32_t selected);
// CD-ROM drives of the system (device paths).
std::vector<std::string> cdDrives();

// ---- text entry: a dialog or an edit field over the picture, open while
// the engine waits. Typing goes through SDL text input, so an input method
// can compose; headless, `text "..."` events type and `key Return` confirms
// (Backspace, Tab and Escape work too; `answer ok|cancel` press Enter or
// Escape).
struct TextEntry {
  bool dialog = true;            // a modal dialog (prompt, edit, OK button); false: a bare field
  std::string title;             // dialog caption (UTF-8)
  std::string prompt;            // dialog prompt (UTF-8)
  std::string okLabel;           // dialog button (UTF-8)
  int32_t width = 0, height = 0;             // dialog size in window pixels; 0: as its content needs
  int32_t fieldWidth = 0, fieldHeight = 0;   // the dialog's edit; 0: its usual size
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // field: its rectangle in screen pixels (inclusive)
  int32_t glyphWidth = 0, glyphHeight = 0;   // field: character size in screen pixels
};
// The keys that end typing.
enum class EntryKey { None, Enter, Tab, Escape };
// Opens the entry holding `textUtf8` with the keyboard focus in its edit.
// While a dialog is open the game sees no input; while a field is open it
// sees the clicks outside the field.
void openTextEntry(const TextEntry& entry, std::string_view textUtf8);
// The ending key typed since the last call (Enter also for the OK button).
// In a field, Escape empties a field that holds text and is reported only
// when the field is already empty.
EntryKey takeTextEntryKey();
// What the edit holds (UTF-8).
std::string textEntryText();
// Gives the keyboard focus back to the edit (after a message box).
void focusTextEntry();
void closeTextEntry();
bool textEntryOpen();

// ---- fonts known to fontconfig
// Japanese fixed-pitch faces (dual- or single-width), sorted, at most `limit`;
// each face by its Japanese family name when it has one (UTF-8).
std::vector<std::string> japaneseFixedPitchFaces(size_t limit);
// File of the face the menu bar and dialogs are drawn with ("" when none).
std::string menuFontFile();

// ---- the debug window: a panel over the game's picture with the trace text
// and the step-execution box (SDL); headless, its texts go to stderr when
// the run asked for them, and "step on|off" input events tick the box.
void openDebugWindow();
bool debugWindowOpen();
// Replaces the window's text; `addedUtf8` is the part of it that is new
// (what headless --trace writes to stderr, line ends as "\n").
void setDebugText(std::string_view utf8, std::string_view addedUtf8);
// Whether the step-execution box is ticked (headless: after the step events due now).
bool debugStepChecked();

// ---- files. Game names are CP932 bytes; '\' and '/' both separate, every
// component is matched case-insensitively, and CP932 names are also tried as UTF-8.
// Returns the host path of an existing file below `base` (the game folder when
// empty), or "" when there is none.
std::string findFile(std::string_view cp932Name, const std::string& base = {});
bool fileExists(std::string_view cp932Name);
// Host path for a file to be written below `base` (the game folder when empty):
// an existing file of that name when there is one, else the name as UTF-8.
std::string pathForWriting(std::string_view cp932Name, const std::string& base = {});
// The safe form of every script file read and write. Puts a game file name in
// normal form (a\.\b\..\c -> a/c: components joined by '/', two-byte
// characters kept whole) or refuses it with a reason: empty, a NUL byte,
// absolute (/x or \x), a drive letter ("C:x"), or ".." climbing above the
// folder the name is relative to.
bool normaliseGameName(std::string_view cp932Name, std::string& normalised, std::string& error);
enum class FileAccess { Read, Write };
// Resolves a game file name below `base` (the game folder when empty; pass
// saveDir() for saves) after normaliseGameName. Read: the host path of an
// existing file. Write: the host path to create or replace, in a folder that
// exists and is no link to outside `base` (folderInside). False with a reason
// when the name is refused or there is no such file or folder.
bool resolveGameFile(std::string_view cp932Name, FileAccess access, std::string& hostPath, std::string& error,
                     const std::string& base = {});
// Whether the folder holding `hostPath` lies within `base` (the game folder
// when empty) once every link in either is followed: a folder linked from
// inside the game to elsewhere is outside. False when either is missing.
bool folderInside(const std::string& hostPath, const std::string& base = {});
const std::string& gameDir();
// Where saves and the files that outlive a run go: --save-dir when given,
// else the game folder, else (a game folder that cannot be written) a folder
// of this game's own under the user's data directory.
const std::string& saveDir();
bool readFile(const std::string& hostPath, std::vector<uint8_t>& out);
// Appends a whole file to `out`; false when it cannot be read.
bool readFileAppend(const std::string& hostPath, std::string& out);
// Writes through a temporary file and a rename, so a crash leaves the old file.
bool writeFileAtomic(const std::string& hostPath, const void* data, size_t size);
// Appends bytes to a file (created when missing). A write cut short (a full
// disk, a size limit) is taken back, so the file always ends where a whole
// append ended. False when nothing was appended.
bool appendToFile(const std::string& hostPath, const void* data, size_t size);
bool removeFile(const std::string& hostPath);
// The names of the regular files in a host folder, sorted (uncached).
std::vector<std::string> filesIn(const std::string& hostDir);
// A file's modification time in local time (year, month 1-12, day, hour,
// minute, second); false when there is no such file.
bool fileModifiedTime(const std::string& hostPath, int32_t out[6]);
// True when files can be created in the host folder.
bool folderWritable(const std::string& hostDir);
bool makeDirectory(const std::string& hostPath);
// Forget cached directory listings (after files were created or removed).
void invalidateDirectoryCache();
// Whether a file or folder came or went through the platform (made, replaced
// or removed; or the listings were dropped) since this run began: a host
// that empties folders between runs has nothing to do when not.
bool foldersChangedThisRun();

// The private temporary folder of this run (mode 0700), removed by shutdown().
const std::string& tempFolder();

// Single instance: an advisory lock on a file in the save folder.
bool acquireInstanceLock();
void releaseInstanceLock();

// Wall-clock local date and time (year, month 1-12, day, hour, minute, second).
void localDateTime(int32_t out[6]);

}  // namespace plat
