// The text window: its geometry and fonts, the text layer over the scene, and
// the state of text output and click waits that the text subsystem owns.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/surface.h"

struct Engine;

constexpr int32_t kColourTableSize = 256;    // `setcolor` / `&n`
constexpr int32_t kMaxFaceBytes = 255;       // a face name
constexpr int32_t kMaxTextButtons = 512;     // text buttons on one page; later `<` tags are plain text
constexpr int32_t kMaxTextButtonBytes = 255; // the text kept for one text button
constexpr int32_t kCursorSlots = 2;          // 0 for `@`, 1 for `\`
constexpr int32_t kMaxCursorTagBytes = 255;
constexpr int32_t kGlyphCacheLimit = 4096;   // reduced glyph cells kept before the cache starts over

// Geometry, speed and look of the text window. Coordinates in screen pixels,
// rectangles inclusive.
struct TextWindow {
  int32_t textX = 21, textY = 16;           // top-left corner of the first character cell
  int32_t columns = 23;                     // cells per line (vertical writing: lines per page)
  int32_t rows = 16;                        // lines per page (vertical writing: cells per line)
  int32_t glyphWidth = 26, glyphHeight = 26;
  int32_t pitchX = 26, pitchY = 28;         // glyph size + spacing
  int32_t speed = 20;                       // ms per character; -1 the menu speed; 0 instant
  int32_t bold = 1, shadow = 1;
  int32_t windowColour = 0x999999;          // tint 0xRRGGBB, or -1 when windowImage is used
  std::string windowImage;                  // image tag of the window picture (CP932)
  int32_t left = 0, top = 0, right = 640, bottom = 480;
  int32_t column = 0, line = 0;             // the next cell on the page
};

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
  bool defineWindowTaken = false;
  Surface windowSurface;         // the window picture (windowColour == -1)
  int32_t textMode = 1;          // 0: no text output, the window is not drawn
  int32_t windowVisible = 0;     // the window background is on the screen
  int32_t eraseMode = 1, eraseModeKeep = 0;  // `erasetextwindow`
  int32_t textHidden = 0;        // `texthide`: background without the text
  int32_t vertical = 0, verticalRequested = 0;  // `tateyoko`
  int32_t shadowOffsetSet = 0, shadowDx = 0, shadowDy = 0;  // `shadedistance`
  std::vector<int32_t> windowChips;  // sprites hidden and shown with the window
  int32_t noEraseMan = 0;        // `noteraseman`
  int32_t underline = 480;       // baseline of standing characters
  std::string defaultFace, selectedFace, activeFace;  // CP932
  SpriteFont spriteFont;

  // Text output.
  uint32_t textColour = 0xFFFFFF;                  // 0xRRGGBB
  std::array<uint32_t, kColourTableSize> colourTable{};
  std::vector<TextButton> textButtons;             // this page's, in order
  int32_t nextTextButton = -2000;                  // -2000: unset
  int32_t textButtonBase = 1, textButtonsOn = 0;
  uint32_t linkColour = 0xFFFF00, linkActiveColour = 0x88FFFF;
  int32_t clickSkipPage = 0, pageSkip = 0;
  int32_t lastWaitKind = 0;                        // 0 `@`, 1 `\`
  std::string textgosubLabel;
  int32_t inTextgosub = 0, textgosubWaitKind = 0;  // the hook is running; the mark that ran it
  int32_t textgosubLineEnded = 0;                  // the mark ended its script line
  std::string clickChars;                          // `clickstr` (CP932 two-byte characters)
  int32_t clickMargin = 0;
  int32_t mojiType = 0;                            // how choices are drawn
  std::vector<std::string> pageLines;              // the characters on the page, one string a line (CP932)
  std::unordered_map<std::string, std::vector<uint8_t>> glyphCache;  // reduced cells by font and character

  // Click waits.
  ClickCursor cursors[kCursorSlots];
  ClickCursor defineCursors[kCursorSlots];         // as the define block left them
  Surface cursorSaveSurface;                       // the pixels under the cursor
  int32_t lastLineChars = 0;                       // characters of the last display line
  int32_t autoclickOn = 0, autoclickTime = 0;
  int32_t clickValueVar = 0, clickValueOn = 0;     // `lr_trap_value`
  int32_t persistentSaved = 0;                     // this wait already wrote the persistent data
};

// Adds the "text" section of the state dump (a `"text": {...}` member,
// preceded by a comma) to `json`.
void appendTextJson(const Engine& e, std::string& json);

// Draws the text window (its back and the text layer) into sceneSurface over
// the dirty rectangle; called by composeScene when the window is shown.
void drawTextWindow(Engine& e);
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
// The window rectangle limited to the screen; false when nothing of it is on screen.
bool windowOnScreen(const Engine& e, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);
// Copies the window rectangle of the display surface to the screen.
void presentTextWindow(Engine& e);
