// The right-click actions: the system menu over the darkened screen and its
// actions (save and load slot menus, the yes/no question, hiding the text
// window, skip, reset, end), the right-click subroutine, and the commands
// that set them up or call them from the script.
#include <algorithm>
#include <cstdio>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/error.h"
#include "engine/labels.h"
#include "engine/values.h"
#include "engine/wait.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/encoding.h"
#include "platform/platform.h"
#include "save/save_files.h"
#include "save/save_state.h"
#include "sound/sound.h"
#include "text/backlog.h"
#include "text/text_window.h"
#include "ui/choice_list.h"
#include "ui/choices.h"
#include "ui/save_game.h"

namespace {

// runList's result maps onto these in yesNo: item 0 gives kYes, item 1 gives kNo, and anything
// else (a right click or escape, for instance) gives kCancelled.
constexpr int32_t kYes = 1, kNo = 0, kCancelled = -1;
// The hit box of an answer spans this many menu pitches from its x. With pitchX 24, each answer is
// 72 pixels wide.
constexpr int32_t kAnswerPitches = 3;     // an answer of the question is this many menu pitches wide
// With ten or more slots, the numbers 1 to 9 get a leading full-width space so the columns line
// up. slotMenu then keeps 4 bytes of number after the save name instead of 2.
constexpr int32_t kWideSlotCount = 9;     // more slots than this pad the numbers below 10
constexpr const char* kFullWidthSpace = "\x81\x40";
constexpr const char* kEmptySlotMark = "\x81\x7c";  // －
constexpr int32_t kEmptySlotMarks = 12;

// ---- the page under the menu

struct TextLayerBackup {
  // Copies of the text layer's pixels and its coverage mask, taken before a menu draws over the
  // page.
  std::vector<uint8_t> layer, coverage;
};

TextLayerBackup saveTextLayer(const Engine& e) {
  return {e.screen.textLayerSurface.bitmap.pixels, e.screen.textCoverage};
}

// Each buffer is written back only when its size still matches the backup. A buffer that was
// recreated at another size since then is left as it is.
void restoreTextLayer(Engine& e, const TextLayerBackup& b) {
  if (e.screen.textLayerSurface.bitmap.pixels.size() == b.layer.size()) e.screen.textLayerSurface.bitmap.pixels = b.layer;
  if (e.screen.textCoverage.size() == b.coverage.size()) e.screen.textCoverage = b.coverage;
}

void clearTextLayer(Engine& e) {
  std::fill(e.screen.textLayerSurface.bitmap.pixels.begin(), e.screen.textLayerSurface.bitmap.pixels.end(), uint8_t(0));
  std::fill(e.screen.textCoverage.begin(), e.screen.textCoverage.end(), uint8_t(0));
}

// An empty page to draw a question or a slot list on: the darkened screen
// when the system menu is open, else the text window.
void freshBackground(Engine& e, bool darkened) {
  // The old page is wiped in both modes, so the question or slot list is drawn alone.
  clearTextLayer(e);
  if (darkened) {
    darkenForMenu(e);
    return;
  }
  // Outside the system menu, the text window is shown and the whole screen recomposed, so the
  // question appears on the window.
  e.scene.window.windowVisible = 1;
  recomposeWhole(e);
}

// Clamps to 1..kMaxCoordinate. The int64 input lets callers compute centred positions without
// overflow, and the result is never 0 or negative.
int32_t atLeastOne(int64_t v) { return int32_t(std::clamp<int64_t>(v, 1, kMaxCoordinate)); }

// Text in the menu form's glyphs at absolute pixels.
void drawAt(Engine& e, const std::string& text, int32_t x, int32_t y, uint32_t colour) {
  MenuFontScope font(e, true);
  // Negated, as in answerItem and slotMenu: here a negative column and row carry absolute pixels.
  // atLeastOne keeps x and y at 1 or more, so both values are always below zero.
  int32_t column = -x, row = -y;
  drawItemText(e, text, column, row, colour, true);
}

// The UTF-8 literals in this file become the CP932 bytes that the menus draw and compare lengths
// in.
std::string cp932(const char* utf8) { return plat::utf8ToCp932(utf8); }

// ---- the yes/no question

ListItem answerItem(const Engine& e, const char* utf8, int32_t x, int32_t y, int32_t voice) {
  const MenuFont& f = e.choices.menuFont;
  ListItem item;
  item.text = cp932(utf8);
  // Drawn at the clamped position, while the hit box below uses the raw x and y.
  item.column = -atLeastOne(x);
  item.row = -atLeastOne(y);
  item.hitLeft = x;
  item.hitRight = x + kAnswerPitches * f.pitchX;
  item.hitTop = y;
  // One text-window pitch tall: the menu font's pitchY is not used for the height.
  item.hitBottom = y + e.text.window.pitchY;
  item.pointX = x;
  item.pointY = y;
  item.offColour = e.choices.menuOffColour;
  item.chosenVoice = e.sound.menuVoices[voice];
  return item;
}

// Asks `question` (CP932); 1 yes, 0 no, -1 cancelled.
int32_t yesNo(Engine& e, const std::string& question, bool darkened) {
  const MenuFont& f = e.choices.menuFont;
  freshBackground(e, darkened);
  // Skip mode is turned off before the question waits.
  e.input.skipMode = 0;
  playSystemVoice(e, e.sound.menuVoices[kMenuShownVoice]);
  const int32_t midX = e.screen.width / 2, midY = e.screen.height / 2;
  // Centred on half the question's width, taking bytes × pitchX / 4 as that half. Example: a
  // 20-byte question, pitchX 24, screen width 640: x = 320 − 120 = 200.
  drawAt(e, question, atLeastOne(midX - int64_t(question.size()) * f.pitchX / 4), atLeastOne(midY - f.pitchY),
         e.text.textColour);
  ListRun run;
  run.menuFont = true;
  run.pairKeys = true;
  run.onColour = e.choices.menuOnColour;
  run.overVoice = e.sound.menuVoices[kMenuOverVoice];
  run.cancelVoice = e.sound.menuVoices[kMenuCancelVoice];
  // "Yes" spans from midX − 4 pitches to midX − 1 pitch, and "no" from midX + 2 to midX + 5, so a
  // gap of three pitches lies between them.
  run.items.push_back(answerItem(e, "はい　", midX - 4 * f.pitchX, midY + f.pitchY, kMenuYesVoice));
  run.items.push_back(answerItem(e, "いいえ", midX + 2 * f.pitchX, midY + f.pitchY, kMenuNoVoice));
  drawList(e, run);
  int32_t chosen = runList(e, run);
  return chosen == 0 ? kYes : chosen == 1 ? kNo : kCancelled;
}

// ---- the slot menus

std::string fullWidthDigits(const std::string& ascii) {
  std::string out;
  for (char ch : ascii) {
    // Each ASCII digit becomes 0x82 followed by 0x4F plus its value; '3' gives 0x82 0x52. CP932
    // lead and trail bytes lie at 0x40 and above, so the date's two-byte characters pass through
    // unchanged.
    if (ch >= '0' && ch <= '9') out += {'\x82', char(0x4F + (ch - '0'))};
    else if (ch == ' ') out += kFullWidthSpace;
    else out += ch;
  }
  return out;
}

// "しおり１　１２月　３日１４時０５分", or the empty-slot marks.
std::string slotLabel(const Engine& e, int32_t slot, int32_t slots, bool& used) {
  std::string label = e.save.saveNames[0];
  if (slots > kWideSlotCount && slot < 10) label += kFullWidthSpace;
  label += fullWidthDigits(std::to_string(slot)) + kFullWidthSpace;
  // slotTime fills t. The label uses t[1] to t[4] as month, day, hour and minute.
  int32_t t[6];
  used = slotTime(e, slot, t);
  if (!used) {
    for (int32_t i = 0; i < kEmptySlotMarks; ++i) label += kEmptySlotMark;
    return label;
  }
  char date[64];
  // %2d pads with an ASCII space, which fullWidthDigits turns into a full-width space. A 3rd day
  // thus becomes a full-width space and a full-width 3. Minutes keep their leading zero.
  std::snprintf(date, sizeof date, "%2d%s%2d%s%2d%s%02d%s", t[1], cp932("月").c_str(), t[2], cp932("日").c_str(), t[3],
                cp932("時").c_str(), t[4], cp932("分").c_str());
  return label + fullWidthDigits(date);
}

// Lists the slots under the save or load title; returns the slot index
// from 0 (its name in `name`), or -1.
int32_t slotMenu(Engine& e, bool saving, bool darkened, std::string& name) {
  const ChoiceState& c = e.choices;
  const MenuFont& f = c.menuFont;
  // At least one slot is listed, and no more than kMaxSlotMenuSlots, whatever the script set.
  const int32_t slots = std::clamp(e.save.saveSlots, 1, kMaxSlotMenuSlots);
  const int32_t midX = e.screen.width / 2, midY = e.screen.height / 2;
  freshBackground(e, darkened);
  const std::string& title = e.save.saveNames[saving ? 1 : 2];
  // The title sits slots/2 + 1 pitches above the middle and the first row slots/2 − 1 pitches
  // above it, two pitches lower. Example: 10 slots, pitchY 30, midY 240: title at 60, rows at 120,
  // 150, … 390.
  drawAt(e, title, atLeastOne(midX - int64_t(title.size()) * f.pitchX / 4),
         atLeastOne(midY - int64_t(slots / 2 + 1) * f.pitchY), e.text.textColour);
  playSystemVoice(e, e.sound.menuVoices[kMenuShownVoice]);
  ListRun run = menuFormRun(e);
  run.refusedVoice = e.sound.menuVoices[kMenuRefusedVoice];
  int32_t left = 1, right = 1;
  const int32_t top = atLeastOne(midY - int64_t(slots / 2 - 1) * f.pitchY);
  for (int32_t slot = 1; slot <= slots; ++slot) {
    ListItem item;
    bool used = false;
    item.text = slotLabel(e, slot, slots, used);
    // The hit box's left and right come from slot 1's label and serve every row.
    if (slot == 1) {
      left = atLeastOne(midX - int64_t(item.text.size()) * f.pitchX / 4);
      right = midX + int32_t(int64_t(item.text.size()) * f.pitchX / 4);
    }
    item.hitLeft = item.pointX = left;
    item.hitRight = right;
    item.hitTop = item.pointY = top + (slot - 1) * f.pitchY;
    item.hitBottom = item.hitTop + f.pitchY;
    item.column = -left;
    item.row = -item.hitTop;
    item.offColour = used ? c.menuOffColour : c.menuThirdColour;
    // An unused slot is drawn in menuThirdColour and can be picked only when saving. Loading it is
    // refused with refusedVoice.
    item.usable = saving || used;
    run.items.push_back(item);
  }
  drawList(e, run);
  int32_t chosen = runList(e, run);
  if (chosen >= 0) {
    // The name keeps the save name and the number: 2 bytes for one full-width digit, or 4 when
    // padded or two digits. With 12 slots, slot "３" is kept with its pad, and slot "１２" whole.
    size_t keep = e.save.saveNames[0].size() + (slots > kWideSlotCount ? 4 : 2);
    name = run.items[size_t(chosen)].text.substr(0, keep);
  }
  return chosen;
}

// Save or load through the slot menu and the question; back to the slot
// menu when the answer is no.
void slotAction(Engine& e, bool saving, bool darkened) {
  ChoiceState& c = e.choices;
  std::string name;
  for (;;) {
    int32_t slot = slotMenu(e, saving, darkened, name);
    // Returning on -1 ends the action with nothing saved or loaded.
    if (slot < 0) return;
    std::string question = name + cp932(saving ? "にセーブします。よろしいですか？" : "をロードします。よろしいですか？");
    int32_t answer = yesNo(e, question, darkened);
    if (answer == kCancelled) return;
    // "No" lists the slots again.
    if (answer == kNo) continue;
    // The menu counts from 0 and slot files from 1. saveSlot sets getret itself.
    if (saving) saveSlot(e, slot + 1);
    // gameLoaded is set only on a successful load. runSystemMenu then leaves the loaded page in
    // place.
    if (!saving && loadSlot(e, slot + 1)) c.gameLoaded = 1;
    return;
  }
}

// ---- the actions

void requestReset(Engine& e) {
  stopAllSound(e, true);
  // The reset is only flagged here, after all sound has stopped; rightClickDuringWait reports it
  // so the wait ends.
  e.loop.resetPending = 1;
}

[[noreturn]] void endProgram(Engine& e) {
  // The finalisation of every layer plug-in is called here once plug-ins exist.
  e.loop.quitRequested = 1;
  throw ProgramExit{0, ExitReason::Quit};
}

// Runs one action; true when the player answered no to a question that
// came from the menu, which then opens again.
bool runAction(Engine& e, int32_t action, bool fromMenu, const TextLayerBackup& page) {
  switch (action) {
    case kActionLookback:
    case kActionLookback2:
      // From the menu, the game's page is put back and recomposed first, so the backlog or the
      // erased window starts from the game's screen rather than the menu.
      if (fromMenu) restoreTextLayer(e, page);
      recomposeWhole(e);
      backlogViewer(e);
      return false;
    case kActionWindowErase:
      if (fromMenu) restoreTextLayer(e, page);
      recomposeWhole(e);
      windowErase(e);
      return false;
    // The slot actions return false: "no" in their question already loops inside slotAction.
    case kActionLoad: slotAction(e, false, fromMenu); return false;
    case kActionSave: slotAction(e, true, fromMenu); return false;
    case kActionReset: {
      int32_t answer = yesNo(e, cp932("リセットします。よろしいですか？"), fromMenu);
      if (answer == kYes) requestReset(e);
      // From the menu, "no" or a cancel reopens the menu. Called by systemcall, it just returns.
      return answer != kYes && fromMenu;
    }
    case kActionSkip: e.input.skipMode = 1; return false;
    case kActionAutoMode: e.input.autoMode = 1; return false;
    // Only a message box; its answer is not used.
    case kActionSaveDialog: plat::messageBox("セーブメニュー", "", plat::Buttons::OkCancel); return false;
    case kActionLoadDialog: plat::messageBox("ロードメニュー", "", plat::Buttons::OkCancel); return false;
    case kActionResetDialog:
      if (plat::messageBox("タイトルに戻る", "タイトルに戻ります。よろしいですか？", plat::Buttons::YesNo,
                           plat::Icon::Question) == plat::Answer::Yes) {
        requestReset(e);
      }
      return false;
    case kActionEnd: {
      int32_t answer = yesNo(e, cp932("終了します。よろしいですか？"), fromMenu);
      // endProgram throws, so the return below runs only when the answer was not yes.
      if (answer == kYes) endProgram(e);
      return fromMenu;
    }
    default: return false;
  }
}

// The system menu (a right click) or one action (`systemcall`), with the
// page put back afterwards.
void runSystemMenu(Engine& e, int32_t action) {
  ChoiceState& c = e.choices;
  // Only a right click shows the item list; any other action runs once.
  const bool fromMenu = action == kActionRightClick;
  c.menuMode = 1;
  // Backed up before anything is drawn, so the page and the window's visibility can be put back on
  // every exit but a load.
  const TextLayerBackup page = saveTextLayer(e);
  const int32_t windowShown = e.scene.window.windowVisible;
  for (bool again = true; again;) {
    int32_t code = action;
    if (fromMenu) {
      clearTextLayer(e);
      std::vector<std::string> texts;
      for (const MenuItem& item : c.menuItems) texts.push_back(item.text);
      int32_t chosen = chooseItem(e, texts, 0, 0);
      // A cancelled list ends the loop with no action run.
      if (chosen < 0) break;
      code = c.menuItems[size_t(chosen)].action;
    }
    again = runAction(e, code, fromMenu, page);
  }
  c.menuMode = 0;
  // After a load, the old page and window state must not cover the loaded game.
  if (c.gameLoaded) return;  // the loaded game's page and screen stand
  e.scene.window.windowVisible = windowShown;
  restoreTextLayer(e, page);
  recomposeWhole(e);
}

// The right-click routine: called like a subroutine from where the game waited.
void startRgosub(Engine& e, bool fromChooser) {
  ChoiceState& c = e.choices;
  LoopState& L = e.loop;
  // A choice interrupted is offered again when the routine returns; a
  // click wait is shown again by the return itself.
  int32_t back = fromChooser ? L.commandStart : L.scriptPos;
  pushReturn(e, back, "rgosub処理のせいでスタックが溢れました。");
  // Recorded after the push, so the depth includes this routine's return entry.
  L.rgosubDepth = L.callDepth;
  // Only a click wait is shown again when the routine returns; a chooser is restarted from
  // commandStart instead.
  L.rgosubReshowsWait = fromChooser ? 0 : 1;
  c.rgosubStarted = 1;
  jumpToLabel(e, c.rgosubLabel);
}

// rmodeOn is part of the save file, so a loaded game can turn right clicks off as well.
bool rightClickOff(const Engine& e) { return e.choices.rmenuMode == kRightClickOff || !e.save.rmodeOn; }

void rightClickAction(Engine& e, bool fromChooser) {
  ChoiceState& c = e.choices;
  // menuMode blocks a second menu from opening while one runs.
  if (rightClickOff(e) || c.menuMode) return;
  switch (c.rmenuMode) {
    case kRightClickGosub: startRgosub(e, fromChooser); return;
    case kRightClickBacklog: backlogViewer(e); return;
    case kRightClickErase:
      if (e.scene.window.windowVisible) windowErase(e);
      return;
    // Any mode not handled above, rmenu's included, opens the system menu.
    default: runSystemMenu(e, kActionRightClick); return;
  }
}

// ---- hiding the window

struct ChipSprite {
  // Index of a window chip sprite and its visibility before the window was hidden, so it can be
  // restored exactly.
  int32_t sprite;
  int32_t visible;
};

bool spaceOrEscapeDown(Engine&, void*) { return plat::keyHeld(plat::KeySpace) || plat::keyHeld(plat::KeyEscape); }
// Ends the second wait only when both keys are up, so the press that showed the window again does
// not reach the next wait.
bool spaceAndEscapeUp(Engine&, void*) { return !plat::keyHeld(plat::KeySpace) && !plat::keyHeld(plat::KeyEscape); }

void showWindowAgain(Engine& e, int32_t shown, const std::vector<ChipSprite>& chips) {
  e.scene.window.windowVisible = shown;
  e.scene.windowErased = 0;
  for (const ChipSprite& chip : chips) e.scene.sprites[size_t(chip.sprite)].visible = chip.visible;
  addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1);
  composeScene(e);
  presentScene(e, e.effects.windowEffect);
}

}  // namespace

void windowErase(Engine& e) {
  InputState& in = e.input;
  const int32_t shown = e.scene.window.windowVisible;
  std::vector<ChipSprite> chips;
  for (int32_t n : e.text.windowChips) {
    // Chip numbers outside the sprite table are skipped.
    if (n < 0 || n >= kMaxSprites) continue;
    chips.push_back({n, e.scene.sprites[size_t(n)].visible});
    e.scene.sprites[size_t(n)].visible = 0;
  }
  e.scene.window.windowVisible = 0;
  e.scene.windowErased = 1;
  addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1);
  composeScene(e);
  presentScene(e, e.effects.windowEffect);
  // Clicks still pending from the right click that led here are dropped, so they cannot end the
  // wait at once.
  discardPendingReleases(in);
  in.rightClicked = 0;
  WaitRequest r;
  r.reasons = kWaitClick | kWaitRightClick | kWaitTurn;
  r.turn = spaceOrEscapeDown;
  WaitEnd end = waitFor(e, r);
  // After a reset there is no wait for the keys to come up.
  if (end != WaitEnd::Reset) {
    WaitRequest release;
    release.reasons = kWaitTurn;
    release.turn = spaceAndEscapeUp;
    waitFor(e, release);
  }
  // The click that ended the wait is consumed, not passed on to the script.
  in.clicked = in.rightClicked = 0;
  discardPendingReleases(in);
  showWindowAgain(e, shown, chips);
}

void systemCall(Engine& e, int32_t action) {
  ChoiceState& c = e.choices;
  if (action == kActionRightClick) {
    rightClickAction(e, false);
    return;
  }
  // Ignored while a menu runs or when right clicks call rgosub. In rlookback mode, every keyword
  // opens the backlog.
  if (c.menuMode || c.rmenuMode == kRightClickGosub) return;
  if (c.rmenuMode == kRightClickBacklog) {
    backlogViewer(e);  // whatever the keyword
    return;
  }
  runSystemMenu(e, action);
}

bool rightClickDuringWait(Engine& e, bool fromChooser) {
  ChoiceState& c = e.choices;
  // Cleared first, so the result reflects only this right click.
  c.rgosubStarted = 0;
  c.gameLoaded = 0;
  rightClickAction(e, fromChooser);
  // True when the waiting command must not go on: a subroutine started, a game was loaded, or a
  // reset is pending.
  return c.rgosubStarted || c.gameLoaded || e.loop.resetPending;
}

namespace {

// ---- commands

struct Keyword {
  const char* name;
  int32_t action;
};

// rmenu accepts neither the dialog keywords nor automode; systemcall below has no end and no
// lookback2.
constexpr Keyword kRmenuKeywords[] = {
    {"lookback", kActionLookback}, {"windowerase", kActionWindowErase}, {"load", kActionLoad},
    {"save", kActionSave},         {"reset", kActionReset},             {"skip", kActionSkip},
    {"lookback2", kActionLookback2}, {"resetdlg", kActionResetDialog},  {"end", kActionEnd},
};

constexpr Keyword kSystemcallKeywords[] = {
    {"rmenu", kActionRightClick}, {"lookback", kActionLookback},      {"windowerase", kActionWindowErase},
    {"load", kActionLoad},        {"save", kActionSave},              {"reset", kActionReset},
    {"skip", kActionSkip},        {"savedlg", kActionSaveDialog},     {"loaddlg", kActionLoadDialog},
    {"resetdlg", kActionResetDialog}, {"automode", kActionAutoMode},
};

// Reads one token and returns the action of its exact match; an unknown word goes to reportError
// with `message`.
template <size_t N>
int32_t readKeyword(Engine& e, const Keyword (&table)[N], const char* message) {
  std::string word;
  readToken(e, word);
  for (const Keyword& k : table)
    if (word == k.name) return k.action;
  reportError(e, "エラー", message);
}

// A statement ends at a newline, CR, ':', ';' or NUL after the spaces.
bool atStatementEnd(Engine& e) {
  char c = skipSpaces(e);
  return c == '\n' || c == '\r' || c == ':' || c == ';' || c == '\0';
}

// rmenu "text", keyword [, "text", keyword …]: up to kMaxMenuItems are kept.
void cmdRmenu(Engine& e) {
  ChoiceState& c = e.choices;
  // Each rmenu replaces the whole list. Items beyond kMaxMenuItems are still parsed, so the line
  // is consumed, but they are dropped.
  c.menuItems.clear();
  do {
    MenuItem item;
    readDisplayString(e, item.text);
    expectComma(e);
    item.action = readKeyword(e, kRmenuKeywords, "rmenu命令へのパラメータが間違っています。");
    if (int32_t(c.menuItems.size()) < kMaxMenuItems) c.menuItems.push_back(item);
    if (atStatementEnd(e)) break;
    expectComma(e);
  } while (true);
  // Any rmenu also turns right clicks back to the menu, even after roff.
  c.rmenuMode = kRightClickMenu;
}

void cmdRoff(Engine& e) { e.choices.rmenuMode = kRightClickOff; }
void cmdRlookback(Engine& e) { e.choices.rmenuMode = kRightClickBacklog; }

void cmdRgosub(Engine& e) {
  readLabel(e, e.choices.rgosubLabel);
  e.choices.rmenuMode = kRightClickGosub;
}

// menusetwindow w, h, spacing x, spacing y, bold, shadow [, colour]: sizes
// are kept within kMaxMenuGlyph, pitches at least one pixel.
void cmdMenusetwindow(Engine& e) {
  MenuFont& f = e.choices.menuFont;
  int32_t v[6];
  for (int32_t i = 0; i < 6; ++i) {
    if (i > 0) expectComma(e);
    v[i] = evalExpression(e);
  }
  f.glyphWidth = std::clamp(v[0], 1, kMaxMenuGlyph);
  f.glyphHeight = std::clamp(v[1], 1, kMaxMenuGlyph);
  // Pitch is glyph size plus spacing, with the spacing clamped to ±kMaxMenuGlyph. Glyph 20 with
  // spacing 2 gives 22; a sum of zero or less gives 1.
  f.pitchX = std::max(f.glyphWidth + std::clamp(v[2], -kMaxMenuGlyph, kMaxMenuGlyph), 1);
  f.pitchY = std::max(f.glyphHeight + std::clamp(v[3], -kMaxMenuGlyph, kMaxMenuGlyph), 1);
  f.bold = v[4] != 0;
  f.shadow = v[5] != 0;
  if (atStatementEnd(e)) return;
  expectComma(e);
  // The colour is optional; without it, menuWindowColour keeps its value.
  e.choices.menuWindowColour = uint32_t(readColorArgument(e));
}

// systemcall keyword: the action; `savedlg` may carry a string nothing uses.
void cmdSystemcall(Engine& e) {
  int32_t action = readKeyword(e, kSystemcallKeywords, "systemcall命令へのパラメータが間違っています。");
  // The optional string after savedlg is read and discarded, so the statement is consumed.
  if (action == kActionSaveDialog && !atStatementEnd(e)) {
    expectComma(e);
    std::string unused;
    readString(e, unused);
  }
  systemCall(e, action);
  // Cleared after the call; gameLoaded only tells runSystemMenu and right-click waits about a
  // load.
  e.choices.gameLoaded = 0;
}

void cmdReset(Engine& e) { requestReset(e); }

const CommandDef kDefs[] = {
    {"rmenu", cmdRmenu},     {"roff", cmdRoff},   {"rlookback", cmdRlookback}, {"rgosub", cmdRgosub},
    {"menusetwindow", cmdMenusetwindow}, {"systemcall", cmdSystemcall}, {"reset", cmdReset},
};

}  // namespace

// The seven commands of kDefs, by their script names.
const CommandGroup kSystemMenuCommands = makeCommandGroup(kDefs);
