// The text window: its geometry and fonts, the text layer over the scene, and
// the state of text output and click waits that the text subsystem owns.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "text/backlog.h"

struct Engine;

constexpr int32_t kColourTableSize = 256;    // `setcolor` / `&n`
constexpr int32_t kMaxFaceBytes = 255;       // a face name
constexpr int32_t kMaxTextButtons = 512;     // text buttons on one page; later `<` tags are plain text
constexpr int32_t kMaxTextButtonBytes = 255; // the text kept for one text button
constexpr int32_t kCursorSlots = 2;          // 0 for `@`, 1 for `\`
constexpr int32_t kMaxCursorTagBytes = 255;
// Bounds of the text window's layout, kept by `setwindow`, `locate` and a
// loaded save: no cell beyond them is on any screen, and within them every
// position the layout computes (cells times pitch from the window's corner)
// fits an int.
constexpr int32_t kMaxWindowCells = 4096;     // columns and rows; the cursor's column and line, either way
constexpr int32_t kMaxWindowGlyph = 4096;     // glyph size and spacing, pixels, either way
constexpr int32_t kMaxWindowCorner = 1 << 24; // the text's corner, pixels, either way

// Where the characters of the text window go, how fast and how bold.
// Coordinates in screen pixels. (The window's rectangle, back and shadow are
// the compositor's: WindowLayer, e.scene.window.)
struct TextWindow {
  int32_t textX = 21, textY = 16;           // top-left corner of the first character cell
  int32_t columns = 23;                     // cells per line (vertical writing: lines per page)
  int32_t rows = 16;                        // lines per page (vertical writing: cells per line)
  int32_t glyphWidth = 26, glyphHeight = 26;
  int32_t pitchX = 26, pitchY = 28;         // glyph size + spacing
  int32_t speed = 20;                       // ms per character; -1 the menu speed; 0 instant
  int32_t bold = 1;
  int32_t column = 0, line = 0;             // the next cell on the page
  int32_t half = 0;                         // 1: the next cell begins half a cell on (single-byte text)
};

// The text cursor stands past the first cell of its line.
inline bool lineStarted(const TextWindow& w) { return w.column > 0 || w.half > 0; }

// The window's frame as the define block left it (its place in WindowLayer).
struct WindowFrame {
  int32_t left = 0, top = 0, right = 640, bottom = 480;
  int32_t windowColour = 0x999999;
  std::string windowImage;
  int32_t shadow = 1;
};

// The player's text-speed and reading choices (menu bar, dialogs) and the
// ranges the script gives them.
struct ReadingSettings {
  int32_t pageMode = 0;                 // page at a time: `@` waits are ignored
  int32_t textSpeedChoice = 1;          // menu speed: slow 0, normal 1, fast 2
  int32_t menuSpeeds[3] = {40, 10, 0};  // ms per character of the three choices (`defaultspeed`)
  int32_t textSpeedMin = 0, textSpeedMax = 100;  // the text-speed dialog's range (`settextspeed`)
  int32_t speedItemRemoved = 0;         // the script's menu bar has no text-speed item
  int32_t automodeTime = 1000;          // automatic-mode wait in ms, or ms per character when negative
  int32_t automodeMin = 0, automodeMax = 10000;  // the auto-speed dialog's range (`automode_time2`)
};

// Ruby (`rubyon`): sizes of -1 are half the window's glyph size; an empty
// face is the window's.
struct RubySettings {
  int32_t rubyOn = 0;
  int32_t rubyWidth = -1, rubyHeight = -1;
  std::string rubyFace;  // CP932
};

// Line breaking: characters that may not start or end a line (CP932
// two-byte characters only), and the indent of wrapped lines.
struct KinsokuSettings {
  int32_t kinsokuOff = 0;        // `kinsoku off`: every character may break anywhere
  std::string noLineStart;       // `setkinsoku` / `addkinsoku`, first argument
  std::string noLineEnd;         // second argument
  int32_t indent = 0;            // cells a wrapped line starts in (`indent`)
};
// The tables a game starts with.
void setDefaultKinsoku(KinsokuSettings& k);

// The font of text drawn into sprites (`spfont`); glyphWidth -1 = the window's.
struct SpriteFont {
  std::string face;
  int32_t glyphWidth = -1, glyphHeight = -1, pitchX = 0, pitchY = 0, bold = 0, shadow = 0;
};

// One `<`…`>` text button of the current page.
struct TextButton {
  int32_t number = 0;
  int32_t x = 0, y = 0;   // left and top of the first cell
  int32_t right = 0;      // right edge x
  std::string text;       // CP932, at most kMaxTextButtonBytes
  std::string exbtn;      // set by `textexbtn`
};

// A click-wait cursor slot.
struct ClickCursor {
  std::string tag;        // image tag (CP932)
  Surface surface;        // loaded from tag when first needed
  bool loaded = false;
  int32_t x = 0, y = 0;   // offset
  int32_t relative = 1;   // 1: offset from the next cell, 0: screen position
};

// Engine state of the text window, text output and click waits.
struct TextState {
  TextWindow window;
  TextWindow defineWindow;       // the window as the define block left it; resets return to it
  WindowFrame defineFrame;       // likewise its frame
  bool defineWindowTaken = false;
  int32_t vertical = 0, verticalRequested = 0;  // `tateyoko`
  std::vector<int32_t> windowChips;  // sprites hidden and shown with the window
  std::string defaultFace, selectedFace, activeFace;  // CP932
  ReadingSettings reading;       // the player's speed and reading choices
  int32_t singleByteGame = 0;    // every display line is single-byte text
  int32_t singleByteLine = 0;    // the display line being gathered and shown begins in single-byte text
  std::FILE* transcript = nullptr;  // --transcript: the story as the player reads it
  std::string transcriptLine;    // characters drawn since the transcript's last line end (CP932)
  bool transcriptPageUsed = false;  // the transcript's current page has a line
  SpriteFont spriteFont;
  RubySettings ruby;
  KinsokuSettings kinsoku;
  Backlog backlog;
  BacklogViewer lookback;        // how the backlog viewer looks

  // Text output.
  uint32_t textColour = 0xFFFFFF;                  // 0xRRGGBB
  std::array<uint32_t, kColourTableSize> colourTable{};
  std::vector<TextButton> textButtons;             // this page's, in order
  int32_t nextTextButton = -2000;                  // -2000: unset
  int32_t textButtonBase = 1, textButtonsOn = 0;
  uint32_t linkColour = 0xFFFF00, linkActiveColour = 0x88FFFF;
  int32_t clickSkipPage = 0, pageSkip = 0;
  int32_t textGosubOn = 0;                         // lines stop at '@' and '\\' (`textgosub`)
  int32_t linePageOn = 0, linePage2On = 0;         // every line ends with a page wait (`linepage`, `linepage2`)
  int32_t lastWaitKind = 0;                        // 0 `@`, 1 `\`
  std::string textgosubLabel;
  int32_t inTextgosub = 0, textgosubWaitKind = 0;  // the hook is running; the mark that ran it
  int32_t textgosubLineEnded = 0;                  // the mark ended its script line
  std::string clickChars;                          // `clickstr` (CP932 two-byte characters)
  int32_t clickMargin = 0;
  int32_t mojiType = 0;                            // how choices are drawn
  std::vector<std::string> pageLines;              // the characters on the page, one string a line (CP932)

  // Click waits.
  ClickCursor cursors[kCursorSlots];
  ClickCursor defineCursors[kCursorSlots];         // as the define block left them
  Surface cursorSaveSurface;                       // the pixels under the cursor
  int32_t lastLineChars = 0;                       // characters of the last display line
  int32_t autoclickOn = 0, autoclickTime = 0;
};

// Adds the "text" section of the state dump (a `"text": {...}` member,
// preceded by a comma) to `json`.
void appendTextJson(const Engine& e, std::string& json);

// Holds the window's corner, size, glyph sizes and pitches within the
// layout's bounds.
void boundTextWindow(TextWindow& w);
// Puts the text window on the screen with the window effect (when hidden).
void showTextWindow(Engine& e);
// Takes a shown text window off the screen with the window effect.
void hideTextWindow(Engine& e);
// Empties the page: position, text buttons, text layer and coverage; the
// selected face becomes active; a visible window is redrawn at once.
void clearTextPage(Engine& e);
// The text state of a new start-up cycle (window at the screen's size).
void startTextCycle(Engine& e);
// The reset to start: window, modes, colour and cursors as the define block left them.
void resetTextState(Engine& e);
