// Choices and the right-click menu: the chooser that shows a list of choices
// in the text window or as a centred menu over the darkened screen, the
// selection commands, and the right-click actions with their system menu,
// yes/no question, save and load slot menus and window hiding.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Engine;

constexpr int32_t kMaxMenuItems = 50;         // items of the right-click system menu
constexpr int32_t kMaxChoices = 1000;         // choices of one selection; more is a script fault
constexpr int32_t kMaxMenuGlyph = 256;        // glyph size and spacing limits of `menusetwindow`
constexpr int32_t kMaxSlotMenuSlots = 100;    // slots the slot menu lists

// What a right click does while the game waits for the player.
enum RightClickMode : int32_t {
  kRightClickOff = -2,     // `roff`
  kRightClickBacklog = -1, // `rlookback`
  kRightClickErase = 0,    // hide the text window until the next click (after a reset)
  kRightClickMenu = 1,     // `rmenu`: the system menu
  kRightClickGosub = 2,    // `rgosub`
};

// The actions of the system menu and of `systemcall`.
enum SystemAction : int32_t {
  kActionRightClick = -1,  // whatever the right-click mode says
  kActionLookback = 0,
  kActionWindowErase = 1,
  kActionLoad = 2,
  kActionSave = 3,
  kActionReset = 4,
  kActionSkip = 5,
  kActionSaveDialog = 6,
  kActionLoadDialog = 7,
  kActionLookback2 = 8,
  kActionResetDialog = 9,
  kActionEnd = 10,
  kActionAutoMode = 11,    // `systemcall automode`
};

// One item of the system menu.
struct MenuItem {
  std::string text;        // CP932
  int32_t action = 0;      // SystemAction
};

// The glyphs of the menu form (`menusetwindow`).
struct MenuFont {
  int32_t glyphWidth = 26, glyphHeight = 26;
  int32_t pitchX = 26, pitchY = 28;
  int32_t bold = 0, shadow = 0;
};

// The chooser's last run, for the state dump.
struct ChoiceRecord {
  std::vector<std::string> offered;  // CP932
  int32_t taken = -1;                // index, -1 cancelled or interrupted
  bool menuForm = false;
  int32_t selections = 0;            // choosers run so far
};

// Engine state of choices and the right-click menu.
struct ChoiceState {
  std::vector<std::string> choiceTexts;   // the current choices (CP932)
  std::vector<std::string> choiceLabels;
  uint32_t selectOnColour = 0xFFFFFF, selectOffColour = 0xAAAAAA;  // choices in the window
  uint32_t menuOnColour = 0xFFFFFF, menuOffColour = 0xAAAAAA, menuThirdColour = 0x555599;
  uint32_t menuWindowColour = 0x999999;   // multiplied over the screen behind the menu
  MenuFont menuFont;
  int32_t menuMode = 0;                   // a system action is running: the menu form, no second right click
  std::vector<std::string> customTexts;   // `csel` (CP932)
  std::vector<std::string> customLabels;
  int32_t rmenuMode = kRightClickErase;
  std::vector<MenuItem> menuItems;        // `rmenu`
  std::string rgosubLabel;
  int32_t rgosubStarted = 0;              // a right click started the `rgosub` routine during this wait
  int32_t gameLoaded = 0;                 // the slot menu loaded a game during this wait
  std::vector<int32_t> answers;           // --choices: 1-based items for successive selections
  size_t nextAnswer = 0;
  ChoiceRecord last;
};

// Shows `texts` and lets the player choose; returns the index, or -1 when
// the menu form was cancelled or a right-click action took the game
// elsewhere (subroutine, reset, loaded game). The window form starts at
// (column, line) of the text window; the menu form (menuMode set) is
// centred over the darkened screen.
int32_t chooseItem(Engine& e, const std::vector<std::string>& texts, int32_t column, int32_t line);

// The right-click action, or a `systemcall` action (code >= 0).
void systemCall(Engine& e, int32_t action);
// Hides the text window until a click, right click, Space or Escape.
void windowErase(Engine& e);
// A right click seen by a wait that offers the right-click action (a click
// wait, or a chooser when `fromChooser`): runs it. True when the action took
// the game elsewhere (subroutine, reset, loaded game) and the wait must stop.
bool rightClickDuringWait(Engine& e, bool fromChooser);
// The settings of a new start-up cycle; the command line's answers and the
// program's bindings stay.
void startChoiceCycle(Engine& e);

// Adds the "choices" section of the state dump (preceded by a comma).
void appendChoicesJson(const Engine& e, std::string& json);

struct CommandGroup;
extern const CommandGroup kChoiceCommands;
extern const CommandGroup kSystemMenuCommands;
