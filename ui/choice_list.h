// The list runner under every chooser of this folder (choices, the system
// menu, the yes/no question, the slot menus): items drawn as text, the one
// under the pointer lit, arrows, clicks and cancelling. Internal to ui/.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_window.h"

struct Engine;

// `menuselectvoice` sounds, in the order the command takes them.
constexpr int32_t kMenuShownVoice = 0, kMenuCancelVoice = 1, kMenuOverVoice = 2, kMenuChosenVoice = 3,
                  kMenuRefusedVoice = 4, kMenuYesVoice = 5, kMenuNoVoice = 6;

// One item: where its text is drawn (cells of the text window, or negative
// absolute pixels as drawItemText takes them), the rectangle that hits it
// ([left, right) × [top, bottom)), and where the arrow keys put the pointer.
struct ListItem {
  std::string text;                 // CP932
  int32_t column = 0, row = 0;
  int32_t hitLeft = 0, hitTop = 0, hitRight = 0, hitBottom = 0;
  int32_t pointX = 0, pointY = 0;
  uint32_t offColour = 0xAAAAAA;
  bool usable = true;               // false: choosing it plays the refusal sound and goes on
  std::string chosenVoice;          // played when it is chosen; empty: the list's
};

// One list being chosen from.
struct ListRun {
  std::vector<ListItem> items;
  bool menuFont = false;            // drawn with the menu form's glyphs, clipped to the screen
  uint32_t onColour = 0xFFFFFF;
  bool pairKeys = false;            // two answers: every arrow goes to the other one
  bool rightClickAction = false;    // a right click runs the right-click action instead of cancelling
  std::string overVoice, chosenVoice, cancelVoice, refusedVoice;
  // Progress.
  int32_t current = -1;
  int32_t pointerX = -1, pointerY = -1;
  uint32_t clicks = 0, rightClicks = 0, wheels = 0;
  bool escapeDown = false;
  bool arrowHeld = false;
  uint32_t lastArrowMs = 0;
  int32_t result = -1;
};

// Swaps the text window's glyph size, pitches, bold and shadow for the menu
// form's while it lives (when active).
class MenuFontScope {
 public:
  MenuFontScope(Engine& e, bool active);
  ~MenuFontScope();
  MenuFontScope(const MenuFontScope&) = delete;
  MenuFontScope& operator=(const MenuFontScope&) = delete;

 private:
  Engine& e_;
  bool active_;
  TextWindow saved_;
  int32_t savedShadow_ = 0;
};

// Draws one choice in `colour` and returns the cells it took (at most
// `columns`). Cell coordinates advance (a choice too long for the line
// goes on at column 0 of the next row; the end moves to the next row);
// negative coordinates are absolute pixels (−x, −y) and never wrap.
int32_t drawItemText(Engine& e, std::string_view text, int32_t& column, int32_t& row, uint32_t colour, bool menu);
// Recomposes the scene without the text window, multiplies it by the menu
// colour and shows it: the background of the menu form.
void darkenForMenu(Engine& e);
// Recomposes the whole scene (the text layer included) and shows it at once.
void recomposeWhole(Engine& e);
// A list in the menu font and colours, with the menu's pointer-over, chosen
// and cancel voices: the start of every menu-form list.
ListRun menuFormRun(const Engine& e);
// Draws every item in its off colour and shows them.
void drawList(Engine& e, const ListRun& run);
// Runs the list until an item is chosen (its index) or it is cancelled or
// interrupted (-1).
int32_t runList(Engine& e, ListRun& run);
