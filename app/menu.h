// The menu bar as data: the built-in bar, the Font menu, check marks, the
// script's own bar (`resetmenu`, `insertmenu`, `deletemenu`, `killmenu`) and
// the steps `game` takes on it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/platform.h"

struct Engine;

// Builds the built-in bar with its Font menu for a new start-up cycle and
// hands it to the window.
void startMenuCycle(Engine& e);
// The `game` command's menu steps: the bar comes off after `deletemenu`, a
// custom bar is attached and its check marks brought in line with the state,
// and without the extended mode the auto-mode and volume items go.
void applyGameMenu(Engine& e);
// Hands the bar to the window again after a change (or a show/hide).
void syncMenu(Engine& e);
// Checks `id` and unchecks the others of its group, wherever they are.
void checkOne(Engine& e, int32_t id, std::initializer_list<int32_t> group);
// Checks the Font-menu entry `id` (0-179 or 40004) alone.
void checkFontItem(Engine& e, int32_t id);
// Lists the faces in the Font menu, the first time it is needed (a window
// showing the bar, a Font-menu command, the state dump).
void listFontFaces(Engine& e);
// Every checked command id of the bar, ascending.
std::vector<int32_t> checkedMenuIds(const Engine& e);

// The menu-bar commands.
struct CommandGroup;
extern const CommandGroup kMenuCommands;
