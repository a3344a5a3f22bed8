// Buttons: the button table and its switches, the extended-button strings
// that change sprites on hover, the hit test and hover looks, and the button
// wait that writes what the player did into a variable.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct Engine;
struct Surface;

constexpr int32_t kMaxButtons = 512;         // entries of the button table
constexpr int32_t kButtonOverflowAt = 511;   // storing the entry at this index reports the overflow
constexpr int32_t kDeletedButtonLeft = 999;  // `delbtn` moves an entry's left edge here
constexpr int32_t kExtendedSrcY = -1000;     // srcY of an extended button: kExtendedSrcY - sprite

// What kind of button an entry is. (srcX and srcY say it too, but a sprite
// button on sprite 999 and an extended one on sprite 0 would share srcY
// -1000, so the kind is kept.)
enum class ButtonKind { Image, String, Sprite, Extended };

// One entry of the button table.
struct Button {
  int32_t number = 0;                   // what a click on it reports
  int32_t left = 0, top = 0;            // the hot rectangle, screen pixels
  int32_t width = 0, height = 0;
  int32_t right = 0, bottom = 0;        // left + width - 1, top + height - 1 when defined (inclusive)
  ButtonKind kind = ButtonKind::Image;
  int32_t srcX = 0, srcY = 0;           // image: the active look's corner in buttonImage;
                                        // string: -1 - its string variable; sprite: 0, -1 - sprite;
                                        // extended: 0, kExtendedSrcY - sprite
  std::string exbtnString;              // applied while this extended button is hovered (CP932)
  std::string text;                     // string button: the text it is drawn with (CP932)
};

// The sprite of a sprite or extended button; -1 for the other kinds.
int32_t buttonSprite(const Button& b);

// What a button wait reports besides clicks; `btndef` turns each off.
struct ButtonSwitches {
  int32_t pageUp = 0;        // `getpageup`: PageUp reports -12
  int32_t page = 0;          // `getpage`: PageUp -12, PageDown -13
  int32_t insert = 0;        // `getinsert`: -50
  int32_t zxc = 0;           // `getzxc`: Z, X, C report -51, -52, -53
  int32_t cursor = 0;        // `getcursor`: the arrows report -40..-43 instead of moving the pointer
  int32_t function = 0;      // `getfunction`: F1..F12 report -21..-32
  int32_t tab = 0;           // `gettab`: -20
  int32_t enter = 0;         // `getenter`: -19
  int32_t skipOff = 0;       // `getskipoff`: a change of skip or auto mode reports -60 / -61
  int32_t spaceClick = 0;    // `spclclk`: Space stays an ordinary click
  int32_t buttonDown = 0;    // `btndown`: pressing the left button is the click
  int32_t area = 0;          // `btnarea`: > 0 leaving above that row, < 0 below -area, reports -4
  int32_t transparent = 0;   // `transbtn`: transparent sprite pixels are no hit
  int32_t escOutCursor = 0;  // `escoutcursor`: Esc over a button moves the pointer to (escX, escY)
  int32_t escX = 0, escY = 0;
};

// The wait's flavour: `btnwait`/`btnwait2`, `textbtnwait`, `selectbtnwait`.
enum class ButtonWaitKind { Plain, Text, Selection };

// Engine state of the buttons (the picture of image buttons is ImageState's).
struct ButtonState {
  // In place like the sprite table: the engine's reset makes it again for
  // every short run, and a fresh heap block each time cost more.
  std::array<Button, kMaxButtons> table;
  int32_t buttonCount = 0;              // entries in use
  std::string exbtnDefault;             // `exbtn_d` (CP932)
  int32_t hoverReturnLow = -1, hoverReturnHigh = -1;  // `getmouseover`; -1 off
  int32_t buttonMask = -1;              // numbers up to this are not hovered (`maskbtn`)
  int32_t buttonTimeout = -1;           // ms (`btntime`); negative: none
  int32_t timeoutWaitsVoice = 0;        // `btntime2`: the timeout waits for the voice
  int32_t lastWaitTime = 0;             // ms the last wait took (`getbtntimer`)
  int32_t chosenTextButton = -1;        // index among the text buttons of the last click on one
  ButtonSwitches switches;
  int32_t noWindowErase = 0;            // `btnnowindowerase` (outlives `btndef`)
  int32_t hovered = -1;                 // lit entry: table index, then buttonCount + text button; -1 none
  int32_t waiting = 0;                  // a button wait is running
  int32_t lastResult = 0;               // what the last wait reported
};

// ---- the table

// Appends an entry at buttonCount; storing the entry at index 511 reports
// the overflow (the program ends there).
void appendButton(Engine& e, const Button& b);
// The entry the pointer at (x, y) hits: table entries in order (the last hit
// wins), then text buttons (a hit there wins); -1 when none. Text buttons
// take the indices buttonCount and on.
int32_t hitButton(Engine& e, int32_t x, int32_t y);
// The number of a hit index (table entry or text button).
int32_t hitNumber(const Engine& e, int32_t index);
// Moves the lit look from the hovered entry to `index` (-1: none): the old
// entry gets its normal look, the new one its active look, then the marked
// areas are shown.
void changeHover(Engine& e, int32_t index);
// Puts the lit entry back in its normal look and forgets it.
void forgetHover(Engine& e);
// Every sprite and extended button at cell 0 and visible, every text button
// in the link colour, the default exbtn string applied, the result shown.
void showButtonsNormal(Engine& e);
// Draws a string button's text at its corner in `colour` (0xRRGGBB) and marks it.
void drawStringButton(Engine& e, const Button& b, uint32_t colour);
// Redraws text button `i` of the page in `colour` (0xRRGGBB) and marks it.
void recolourTextButton(Engine& e, size_t i, uint32_t colour);
// Whether pixel (x, y) of the current cell of `s` shows: key modes compare
// with the key colour, alpha mode reads the mask (up to 240 shows), copy
// mode always shows. Pixels outside the drawn cell never show.
bool pixelShows(const Surface& s, int32_t x, int32_t y);
// Composes the marked areas and shows them.
void showMarkedAreas(Engine& e);

// ---- extended-button strings

enum class ExbtnOpKind {
  Hide,       // C n: hide sprite n when it holds an image and is shown
  HideRange,  // C n-m: hide sprites n..m
  Cell,       // P n[,c]: sprite n at cell c, shown
  Move,       // M n,x,y: sprite n shown at (x, y)
  Play,       // S n,(file): the file once on sound-effect channel n
  Stop,       // S n,(): channel n stops
};

struct ExbtnOp {
  ExbtnOpKind kind = ExbtnOpKind::Hide;
  int32_t sprite = 0;     // sprite, or the channel of Play / Stop
  int32_t a = 0, b = 0;   // HideRange: last sprite; Cell: cell; Move: x, y
  std::string file;       // Play (CP932)
};

// A string read into its operations.
struct ExbtnParse {
  std::vector<ExbtnOp> ops;
  bool malformed = false;     // a form was wrong; reading went on with the next character
  bool numberTooLong = false; // a run of 19 digits: reading stopped there
  std::string digits;         // the digits read of that run
};

// Reads an exbtn string. `holdsImage(n)` tells whether sprite n holds a
// picture: P and M take their arguments only then, so a comma or digit after
// the number of an empty sprite is read as a wrong form.
void parseExbtnString(std::string_view s, const std::function<bool(int32_t)>& holdsImage, ExbtnParse& out);
// Reads and applies an exbtn string to the sprites (marking what changes).
// A wrong form is shown once in a message box and the rest still applies;
// an overlong number is a script error.
void applyExbtnString(Engine& e, std::string_view s);

// ---- the wait

// Runs a button wait of that kind and returns its result: a button number,
// 0, or a negative code for a right click, key, wheel turn or timeout.
int32_t buttonWait(Engine& e, ButtonWaitKind kind);

// Adds the "buttons" section of the state dump (preceded by a comma).
void appendButtonsJson(const Engine& e, std::string& json);

// The button and text-entry commands.
struct CommandGroup;
extern const CommandGroup kButtonCommands;
extern const CommandGroup kTextEntryCommands;
