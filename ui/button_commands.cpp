// The button commands: `btndef` and the commands that fill the table, the
// switches and timers, the waits that store their result, `spstr`,
// `erasetextbtn`, and the "buttons" section of the state dump.
#include <algorithm>
#include <climits>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/error.h"
#include "engine/values.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "platform/platform.h"
#include "text/text_window.h"
#include "ui/buttons.h"

namespace {

// Longer tags are cut to this length rather than rejected.
constexpr int32_t kMaxButtonImageName = 255;  // bytes kept of the btndef picture's tag

// A sprite number argument (0..999).
int32_t readSprite(Engine& e) {
  const int32_t n = evalExpression(e);
  if (n < 0 || n >= kMaxSprites) reportErrorf(e, "エラー", "スプライト番号%dは使えません。（0～999）", n);
  return n;
}

// A numeric variable to store a result into; anything else reports `message`.
int32_t& readResultVariable(Engine& e, const char* message) {
  // skipSpaces leaves the position on the '%', so it is stepped over by hand before the variable
  // number is read; the returned reference lets callers assign after a wait has run.
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", message);
  ++e.loop.scriptPos;
  return e.vars.numVars[readVariableNumber(e)];
}

// Right or bottom edge of a span, kept inside int32 however large the span.
int32_t lastPixel(int32_t start, int32_t length) {
  // The sum is done in 64 bits: start 2147483000 with length 1000 gives 2147483999, clamped to
  // INT32_MAX; a length of 0 gives start-1, so the right edge falls left of the left edge and
  // hitsEntry never matches.
  return int32_t(std::clamp<int64_t>(int64_t(start) + length - 1, INT32_MIN, INT32_MAX));
}

// Keeps both the size, used when image looks are copied, and the inclusive far edges used by the
// hit test: x 10 with w 20 gives right 29.
Button spanning(int32_t number, int32_t x, int32_t y, int32_t w, int32_t h) {
  Button b;
  b.number = number;
  b.left = x;
  b.top = y;
  b.width = w;
  b.height = h;
  b.right = lastPixel(x, w);
  b.bottom = lastPixel(y, h);
  return b;
}

// An entry over sprite n where it stands now: one cell wide, the picture's height.
Button overSprite(const Engine& e, int32_t sprite, int32_t number, ButtonKind kind) {
  // The sprite's position and size are read once, so moving the sprite later does not move the
  // entry.
  const SpriteSlot& s = e.scene.sprites[size_t(sprite)];
  Button b = spanning(number, s.x, s.y, cellWidth(s.surface), s.surface.bitmap.height);
  b.kind = kind;
  // The sprite number is carried in srcY and decoded by buttonSprite: a sprite entry over sprite 5
  // stores -6, an extended one stores kExtendedSrcY - 5.
  b.srcY = kind == ButtonKind::Extended ? kExtendedSrcY - sprite : -1 - sprite;
  return b;
}

// A sprite with an empty tag counts as holding no picture.
bool holdsPicture(const Engine& e, int32_t sprite) { return !e.scene.sprites[size_t(sprite)].tag.empty(); }
int32_t cellsOf(const Engine& e, int32_t sprite) { return e.scene.sprites[size_t(sprite)].surface.cellCount; }

// ---- btndef and the table

void resetButtons(Engine& e) {
  // Empties the table and hover and restores every switch and timeout; the btndef picture is left
  // to the caller. A mask of -1 lets any entry numbered 0 or more be hit.
  ButtonState& bs = e.buttons;
  e.text.textButtonsOn = 1;
  bs.hoverReturnLow = bs.hoverReturnHigh = -1;
  bs.switches = ButtonSwitches{};
  bs.buttonTimeout = -1;
  bs.buttonCount = 0;
  bs.hovered = -1;
  bs.exbtnDefault.clear();
  bs.buttonMask = -1;
}

// btndef "image" | "" | clear
void cmdBtndef(Engine& e) {
  const int32_t start = e.loop.scriptPos;
  std::string word;
  bool clear = false;
  // A first letter in either case may start the word clear; any other word is rewound to the start
  // and read again as a string expression.
  if (char c = char(skipSpaces(e) | 0x20); c >= 'a' && c <= 'z') {
    readToken(e, word);
    clear = word == "clear";
  }
  std::string tag;
  if (!clear) {
    e.loop.scriptPos = start;
    readString(e, tag);
  }
  // All three forms reset the table, but clear returns before the picture is touched, so it keeps
  // the previous btndef picture.
  resetButtons(e);
  if (clear) return;
  ImageState& im = e.images;
  resetSurface(im.buttonImage);
  im.buttonImageName.clear();
  if (tag.empty()) return;
  im.buttonImageName = tag.substr(0, size_t(kMaxButtonImageName));
  loadImageTagJpegFallback(e, im.buttonImage, im.buttonImageName);
}

// btn num, x, y, w, h, srcx, srcy
void cmdBtn(Engine& e) {
  // srcx and srcy locate the active look inside the btndef picture.
  int32_t v[7];
  for (int32_t i = 0; i < 7; ++i) {
    if (i > 0) expectComma(e);
    v[i] = evalExpression(e);
  }
  Button b = spanning(v[0], v[1], v[2], v[3], v[4]);
  b.srcX = v[5];
  b.srcY = v[6];
  appendButton(e, b);
}

// sprite, num: the two arguments of the sprite-button commands.
void readSpriteAndNumber(Engine& e, int32_t& sprite, int32_t& number) {
  sprite = readSprite(e);
  expectComma(e);
  number = evalExpression(e);
}

void spriteButton(Engine& e, bool needsCells) {
  int32_t sprite, number;
  readSpriteAndNumber(e, sprite, number);
  // cellcheckspbtn skips only sprites of exactly one cell, while cellcheckexbtn skips any below
  // two, so a cell count of 0 passes here but not there.
  if (!holdsPicture(e, sprite) || (needsCells && cellsOf(e, sprite) == 1)) return;
  appendButton(e, overSprite(e, sprite, number, ButtonKind::Sprite));
}

void cmdSpbtn(Engine& e) { spriteButton(e, false); }
void cmdCellcheckspbtn(Engine& e) { spriteButton(e, true); }

// spbtn2: no picture needed; an entry with the same number is replaced.
void cmdSpbtn2(Engine& e) {
  int32_t sprite, number;
  readSpriteAndNumber(e, sprite, number);
  ButtonState& bs = e.buttons;
  // No picture check here, and only the first entry with the same number is replaced, keeping its
  // place in the table.
  Button b = overSprite(e, sprite, number, ButtonKind::Sprite);
  for (int32_t i = 0; i < bs.buttonCount; ++i) {
    if (bs.table[size_t(i)].number != number) continue;
    bs.table[size_t(i)] = b;
    return;
  }
  appendButton(e, b);
}

void extendedButton(Engine& e, bool needsCells) {
  int32_t sprite, number;
  readSpriteAndNumber(e, sprite, number);
  // Every argument is parsed before the picture check, so the script position moves past the
  // string even when no entry is added.
  expectComma(e);
  std::string exbtn;
  readString(e, exbtn);
  if (!holdsPicture(e, sprite) || (needsCells && cellsOf(e, sprite) < 2)) return;
  Button b = overSprite(e, sprite, number, ButtonKind::Extended);
  b.exbtnString = exbtn;
  appendButton(e, b);
}

void cmdExbtn(Engine& e) { extendedButton(e, false); }
void cmdCellcheckexbtn(Engine& e) { extendedButton(e, true); }
// The default string is applied before an entry's own string on hover, and alone when hovering
// stops.
void cmdExbtnD(Engine& e) { readString(e, e.buttons.exbtnDefault); }

void cmdTextexbtn(Engine& e) {
  const int32_t number = evalExpression(e);
  expectComma(e);
  std::string exbtn;
  readString(e, exbtn);
  // Every text button with this number gets the string; when none matches, nothing happens.
  for (TextButton& t : e.text.textButtons)
    if (t.number == number) t.exbtn = exbtn;
}

void cmdDelbtn(Engine& e) {
  const int32_t number = evalExpression(e);
  ButtonState& bs = e.buttons;
  // Entries are marked, not removed: buttonCount stays the same, so later entries and the text
  // buttons numbered after the table keep their indexes.
  for (int32_t i = 0; i < bs.buttonCount; ++i)
    if (bs.table[size_t(i)].number == number) bs.table[size_t(i)].left = kDeletedButtonLeft;
}

// ---- switches and timers

void cmdGetmouseover(Engine& e) {
  ButtonState& bs = e.buttons;
  bs.hoverReturnLow = evalExpression(e);
  expectComma(e);
  bs.hoverReturnHigh = evalExpression(e);
}

void cmdBtnarea(Engine& e) { e.buttons.switches.area = evalExpression(e); }
// Any non-zero value turns the switch on.
void cmdBtndown(Engine& e) { e.buttons.switches.buttonDown = evalExpression(e) != 0; }

void cmdEscoutcursor(Engine& e) {
  ButtonSwitches& sw = e.buttons.switches;
  sw.escX = evalExpression(e);
  expectComma(e);
  sw.escY = evalExpression(e);
  // Setting the position also turns the switch on.
  sw.escOutCursor = 1;
}

// The timeout is stored unchecked; resetButtons puts it back to -1.
void setTimeout(Engine& e, int32_t waitsVoice) {
  e.buttons.buttonTimeout = evalExpression(e);
  e.buttons.timeoutWaitsVoice = waitsVoice;
}

void cmdBtntime(Engine& e) { setTimeout(e, 0); }
void cmdBtntime2(Engine& e) { setTimeout(e, 1); }

void cmdGetbtntimer(Engine& e) {
  // Reads whatever time the last wait left in lastWaitTime.
  readResultVariable(e, "getbtntimerの第一引数は数字変数です。") = e.buttons.lastWaitTime;
}

// isdown: the left button is held (the window has the input whenever it
// receives events).
void cmdIsdown(Engine& e) { readResultVariable(e, "isdownの引数は数字変数です。") = e.input.leftHeld ? 1 : 0; }

// The commands that only turn a switch on.
template <int32_t ButtonSwitches::*Field>
void switchOn(Engine& e) {
  e.buttons.switches.*Field = 1;
}

void cmdBtnnowindowerase(Engine& e) { e.buttons.noWindowErase = 1; }

// ---- the waits

// Stores a wait's result with the variable limits applied.
void storeResult(Engine& e, int32_t& variable, int32_t result) {
  variable = result;
  // The limits are applied after the store, so they see the new value.
  applyNumericLimits(e);
}

void plainWait(Engine& e, const char* message, bool keepsTable) {
  int32_t& variable = readResultVariable(e, message);
  const int32_t result = buttonWait(e, ButtonWaitKind::Plain);
  storeResult(e, variable, result);
  // Only btnwait with a positive result clears the picture, table and hover: a result of 0 or
  // below keeps them, as btnwait2 always does.
  if (keepsTable || result <= 0) return;
  destroySurface(e.images.buttonImage);
  e.buttons.buttonCount = 0;
  e.buttons.hovered = -1;
}

void cmdBtnwait(Engine& e) { plainWait(e, "btnwaitの第一引数は数字変数です。", false); }
void cmdBtnwait2(Engine& e) { plainWait(e, "btnwait2の第一引数は数字変数です。", true); }

void cmdTextbtnwait(Engine& e) {
  int32_t& variable = readResultVariable(e, "textbtnwaitの第一引数は数字変数です。");
  storeResult(e, variable, buttonWait(e, ButtonWaitKind::Text));
}

void cmdSelectbtnwait(Engine& e) {
  int32_t& variable = readResultVariable(e, "selectbtnwaitの第一引数は数字変数です。");
  storeResult(e, variable, buttonWait(e, ButtonWaitKind::Selection));
}

void cmdTbtnwait(Engine& e) {
  int32_t& variable = readResultVariable(e, "tbtnwaitの第一引数は数字変数です。");
  // Nothing is waited for: the variable gets 0 and the page's text buttons are dropped.
  storeResult(e, variable, 0);
  e.text.textButtons.clear();
}

// ---- sprites and text buttons outside a wait

void cmdSpstr(Engine& e) {
  std::string s;
  readString(e, s);
  // Runs an exbtn string straight away, without any button being hovered.
  applyExbtnString(e, s);
}

// erasetextbtn: the lit text button back in the link colour.
void cmdErasetextbtn(Engine& e) {
  ButtonState& bs = e.buttons;
  // Hover indexes put the table first and text buttons after it, so an index below buttonCount,
  // including -1, is no lit text button; with 3 entries, hovered 4 is text button 1.
  if (e.text.textButtons.empty() || bs.hovered < bs.buttonCount) return;
  recolourTextButton(e, size_t(bs.hovered - bs.buttonCount), e.text.linkColour);
  bs.hovered = -1;
  // Composes with an instant effect so the recolouring shows at once.
  showMarkedAreas(e);
}

// existspbtn runs the same code as spbtn, and btntimer the same as btntime.
const CommandDef defs[] = {
    {"btndef", cmdBtndef},
    {"btn", cmdBtn},
    {"spbtn", cmdSpbtn},
    {"existspbtn", cmdSpbtn},
    {"cellcheckspbtn", cmdCellcheckspbtn},
    {"spbtn2", cmdSpbtn2},
    {"exbtn", cmdExbtn},
    {"cellcheckexbtn", cmdCellcheckexbtn},
    {"exbtn_d", cmdExbtnD},
    {"textexbtn", cmdTextexbtn},
    {"delbtn", cmdDelbtn},
    {"btnarea", cmdBtnarea},
    {"btndown", cmdBtndown},
    {"transbtn", switchOn<&ButtonSwitches::transparent>},
    {"getmouseover", cmdGetmouseover},
    {"spclclk", switchOn<&ButtonSwitches::spaceClick>},
    {"escoutcursor", cmdEscoutcursor},
    {"getpageup", switchOn<&ButtonSwitches::pageUp>},
    {"getpage", switchOn<&ButtonSwitches::page>},
    {"getinsert", switchOn<&ButtonSwitches::insert>},
    {"getzxc", switchOn<&ButtonSwitches::zxc>},
    {"getcursor", switchOn<&ButtonSwitches::cursor>},
    {"getfunction", switchOn<&ButtonSwitches::function>},
    {"gettab", switchOn<&ButtonSwitches::tab>},
    {"getenter", switchOn<&ButtonSwitches::enter>},
    {"getskipoff", switchOn<&ButtonSwitches::skipOff>},
    {"btnnowindowerase", cmdBtnnowindowerase},
    {"btntime", cmdBtntime},
    {"btntimer", cmdBtntime},
    {"btntime2", cmdBtntime2},
    {"getbtntimer", cmdGetbtntimer},
    {"isdown", cmdIsdown},
    {"btnwait", cmdBtnwait},
    {"btnwait2", cmdBtnwait2},
    {"textbtnwait", cmdTextbtnwait},
    {"selectbtnwait", cmdSelectbtnwait},
    {"tbtnwait", cmdTbtnwait},
    {"spstr", cmdSpstr},
    {"erasetextbtn", cmdErasetextbtn},
};

const char* kindName(ButtonKind kind) {
  static const char* const kNames[] = {"image", "string", "sprite", "extended"};
  // Indexed by the enum value, so the order must follow ButtonKind's declaration.
  return kNames[int(kind)];
}

}  // namespace

const CommandGroup kButtonCommands = makeCommandGroup(defs);

void appendButtonsJson(const Engine& e, std::string& json) {
  const ButtonState& bs = e.buttons;
  // The leading comma joins this section onto the ones already in the dump.
  json += ",\n  \"buttons\": {\"count\": " + std::to_string(bs.buttonCount) + ", \"hovered\": " +
          std::to_string(bs.hovered) + ", \"lastResult\": " + std::to_string(bs.lastResult) +
          ", \"lastWaitTime\": " + std::to_string(bs.lastWaitTime) + ",\n    \"table\": [";
  for (int32_t i = 0; i < bs.buttonCount; ++i) {
    const Button& b = bs.table[size_t(i)];
    // A comma goes before every entry but the first; rect gives the inclusive right and bottom
    // edges, not width and height.
    json += std::string(i ? "," : "") + "\n      {\"number\": " + std::to_string(b.number) + ", \"rect\": [" +
            std::to_string(b.left) + ", " + std::to_string(b.top) + ", " + std::to_string(b.right) + ", " +
            std::to_string(b.bottom) + "], \"kind\": \"" + kindName(b.kind) + "\"";
    // Only sprite and extended entries get a sprite field; buttonSprite gives -1 for the other
    // kinds.
    if (buttonSprite(b) >= 0) json += ", \"sprite\": " + std::to_string(buttonSprite(b));
    json += "}";
  }
  json += "]}";
}
