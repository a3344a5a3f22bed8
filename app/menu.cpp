// The menu bar as data: the built-in bar, the Font menu, check marks, the
// script's own bar and the menu commands of the script.
#include "app/menu.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "app/app.h"
#include "app/events.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "engine/wait.h"
#include "save/save_state.h"
#include "sound/sound.h"
#include "text/text_window.h"

namespace {

constexpr int32_t kExtendedCheckPositions = 10;  // bar positions `game` looks at

plat::MenuItem command(const char* caption, int32_t id, bool checked = false) {
  plat::MenuItem item;
  item.caption = caption;
  item.id = id;
  item.checked = checked;
  return item;
}

plat::MenuItem popup(const char* caption, std::vector<plat::MenuItem> items) {
  plat::MenuItem item;
  item.caption = caption;
  item.popup = true;
  item.items = std::move(items);
  return item;
}

// The faces of a Font menu: one entry per Japanese fixed-pitch face, ids
// from 0 in the order listed; their CP932 names go to fontNames.
std::vector<plat::MenuItem> listFaces(Engine& e) {
  MenuState& m = e.app.menu;
  m.fontNames.clear();
  std::vector<plat::MenuItem> faces;
  for (const std::string& face : plat::japaneseFixedPitchFaces(size_t(kMaxFontItems))) {
    faces.push_back(command(face.c_str(), int32_t(m.fontNames.size())));
    m.fontNames.push_back(plat::utf8ToCp932(face).substr(0, size_t(kMaxFaceNameBytes)));
  }
  m.fontsListed = 1;
  return faces;
}

// Fills a Font menu: the faces, then "デフォルト", checked.
void fillFontMenu(Engine& e, plat::MenuItem& fontMenu) {
  fontMenu.items = listFaces(e);
  fontMenu.items.push_back(command("デフォルト", kMenuDefaultFont, true));
}

// The popup holding the default-face entry, where the faces go.
plat::MenuItem* defaultFontPopup(std::vector<plat::MenuItem>& items) {
  for (plat::MenuItem& item : items) {
    if (!item.popup) continue;
    for (const plat::MenuItem& entry : item.items) {
      if (!entry.popup && entry.id == kMenuDefaultFont) return &item;
    }
    if (plat::MenuItem* inner = defaultFontPopup(item.items)) return inner;
  }
  return nullptr;
}

void setChecked(std::vector<plat::MenuItem>& items, int32_t id, bool checked) {
  for (plat::MenuItem& item : items) {
    if (item.popup) setChecked(item.items, id, checked);
    else if (item.id == id) item.checked = checked;
  }
}

// The built-in bar. Its Font menu holds the default entry until the faces
// are listed (listing them asks fontconfig to load its configuration, which
// would cost every start-up). Made once and copied: only the screen mode's
// check mark differs from one start to the next.
std::vector<plat::MenuItem> builtinBar(bool fullScreen) {
  static const std::vector<plat::MenuItem> kBar = {
      popup("画面", {command("フルスクリーン", kMenuFullScreen), command("ウィンドウ", kMenuWindow)}),
      popup("フォント", {command("デフォルト", kMenuDefaultFont, true)}),
      popup("表示形式", {command("デフォルト", kMenuClickByClick, true), command("一ページごと", kMenuPageAtATime)}),
      popup("文字速度", {command("低速", kMenuSpeedSlow), command("普通", kMenuSpeedNormal, true), command("高速", kMenuSpeedFast)}),
      popup("ボリューム", {command("オン", kMenuSoundOn, true), command("オフ", kMenuSoundOff), command("ボリューム", kMenuVolume)}),
      command("選択肢まで進む", kMenuSkip),
      command("オートモード", kMenuAutoMode),
      popup("CD-DA", {command("演奏ドライブ選択", kMenuCdDrive),
                      popup("CD-DA再生", {command("オン", kMenuCdOn, true), command("オフ", kMenuCdOff)})}),
      command("バージョン情報", kMenuAbout),
      command("終了", kMenuQuit),
  };
  std::vector<plat::MenuItem> bar = kBar;
  setChecked(bar, kMenuFullScreen, fullScreen);
  setChecked(bar, kMenuWindow, !fullScreen);
  return bar;
}

void collectChecked(const std::vector<plat::MenuItem>& items, std::vector<int32_t>& out) {
  for (const plat::MenuItem& item : items) {
    if (item.popup) collectChecked(item.items, out);
    else if (item.checked) out.push_back(item.id);
  }
}

// The menu bar after `game`, as the window shows it: not in full screen
// while hidden, not at all without a menu.
bool barShown(const Engine& e) {
  const MenuState& m = e.app.menu;
  return m.hasMenu && !(plat::fullScreen() && m.menuHidden);
}

// insertmenu keywords and their command ids.
struct MenuKeyword {
  const char* keyword;
  int32_t id;
};
constexpr MenuKeyword kMenuKeywords[] = {
    {"RESET", kMenuReset}, {"END", kMenuQuit}, {"FULL", kMenuFullScreen}, {"WINDOW", kMenuWindow}, {"VERSION", kMenuAbout},
    {"SKIP", kMenuSkip}, {"AUTO", kMenuAutoMode}, {"CDDRIVE", kMenuCdDrive}, {"DWAVEVOLUME", kMenuVolume}, {"WAVEON", kMenuSoundOn},
    {"WAVEOFF", kMenuSoundOff}, {"CDOFF", kMenuCdOff}, {"TEXTSLOW", kMenuSpeedSlow}, {"TEXTMIDDLE", kMenuSpeedNormal}, {"TEXTFAST", kMenuSpeedFast},
    {"CLICKDEF", kMenuClickByClick}, {"CLICKPAGE", kMenuPageAtATime}, {"KIDOKUON", kMenuMarkRead}, {"KIDOKUOFF", kMenuMarkReadOff}, {"TEXTSPEED", kMenuTextSpeed},
    {"AUTOSPEED", kMenuAutoSpeed}, {"CDON", kMenuCdOn},
};

// resetmenu: a new, empty bar of the script's own; only once.
void cmdResetmenu(Engine& e) {
  MenuState& m = e.app.menu;
  if (m.menuCustomised) reportError(e, "エラー", "resetmenuは一度だけしか使えません。");
  m.menuCustomised = 1;
  m.bar.clear();
  m.fontNames.clear();
  m.fontsListed = 1;  // a FONT item of the script's bar lists them when it is inserted
  m.hasMenu = 0;  // the old bar is gone; `game` attaches the new one
  syncMenu(e);
}

// insertmenu "caption", KEYWORD[, depth]: an item at the top of the bar, or of
// the submenu reached by taking the first item `depth` times; scripts
// therefore list their items bottom-up.
void cmdInsertmenu(Engine& e) {
  MenuState& m = e.app.menu;
  if (!m.menuCustomised) reportError(e, "エラー", "resetmenuを使わないとメニューをカスタムできません。");
  std::string caption, keyword;
  readString(e, caption);
  expectComma(e);
  char next = readToken(e, keyword);
  int32_t depth = 0;
  if (next == ',') {
    expectComma(e);
    depth = evalExpression(e);
  }
  if (keyword == "textspeed") m.speedMenuUsed = 1;
  // Only a popup has entries to descend into: without one there is no target
  // menu and nothing is inserted (a bad keyword is still reported).
  std::vector<plat::MenuItem>* target = &m.bar;
  for (int32_t d = 0; d < depth && target != nullptr; ++d) {
    target = target->empty() || !target->front().popup ? nullptr : &target->front().items;
  }
  std::string upper = keyword;
  for (char& c : upper) c = char(std::toupper((unsigned char)c));
  std::string utf8 = plat::cp932ToUtf8(caption);
  plat::MenuItem item;
  const MenuKeyword* found = nullptr;
  for (const MenuKeyword& k : kMenuKeywords) {
    if (upper == k.keyword) found = &k;
  }
  if (found != nullptr) {
    item = command(utf8.c_str(), found->id);
  } else if (upper == "FONT") {
    item = popup(utf8.c_str(), {});
    if (target != nullptr) fillFontMenu(e, item);
  } else if (upper == "SUB") {
    item = popup(utf8.c_str(), {});
  } else {
    reportError(e, "エラー", "メニューカスタマイズ指定が間違っています。");
  }
  if (target == nullptr) return;
  target->insert(target->begin(), std::move(item));
  syncMenu(e);
}

// deletemenu: `game` takes the bar off the window.
void cmdDeletemenu(Engine& e) { e.app.menu.menuBarRemoved = 1; }

// killmenu n: deletes the bar's item at position n (from 0); no item, no change.
void cmdKillmenu(Engine& e) {
  int32_t position = evalExpression(e);
  std::vector<plat::MenuItem>& bar = e.app.menu.bar;
  if (position < 0 || position >= int32_t(bar.size())) return;
  bar.erase(bar.begin() + position);
  syncMenu(e);
}

// The menu_* commands: the menu command as if the player had chosen it, with
// the pending events handled before and after.
template <int32_t Id>
void cmdMenuCommand(Engine& e) {
  pumpEvents(e);
  waitUntil(e, plat::nowMs() + 1);
  runMenuCommand(e, Id);
  pumpEvents(e);
  waitUntil(e, plat::nowMs() + 1);
}

const CommandDef kDefs[] = {
    {"resetmenu", cmdResetmenu},
    {"insertmenu", cmdInsertmenu},
    {"deletemenu", cmdDeletemenu},
    {"killmenu", cmdKillmenu},
    {"menu_full", cmdMenuCommand<kMenuFullScreen>},
    {"menu_window", cmdMenuCommand<kMenuWindow>},
    {"menu_end", cmdMenuCommand<kMenuQuit>},
    {"menu_click_def", cmdMenuCommand<kMenuClickByClick>},
    {"menu_click_page", cmdMenuCommand<kMenuPageAtATime>},
    {"menu_automode", cmdMenuCommand<kMenuAutoMode>},
    {"menu_dwavvol", cmdMenuCommand<kMenuVolume>},
    {"menu_cd_on", cmdMenuCommand<kMenuCdOn>},
    {"menu_cd_off", cmdMenuCommand<kMenuCdOff>},
};

}  // namespace

const CommandGroup kMenuCommands = makeCommandGroup(kDefs);

void listFontFaces(Engine& e) {
  MenuState& m = e.app.menu;
  if (m.fontsListed) return;
  std::vector<plat::MenuItem> faces = listFaces(e);
  if (plat::MenuItem* fonts = defaultFontPopup(m.bar)) fonts->items.insert(fonts->items.begin(), faces.begin(), faces.end());
  syncMenu(e);
}

void syncMenu(Engine& e) {
  // A window shows the bar, and with it the faces.
  if (!e.app.menu.fontsListed && plat::backend() == plat::Backend::Sdl) return listFontFaces(e);
  const MenuState& m = e.app.menu;
  // `textspeeddefault` and `!sd` fall back to the slow speed without the item.
  e.text.reading.speedItemRemoved = (m.menuCustomised && !m.speedMenuUsed) || m.menuBarRemoved;
  plat::setMenuBar(m.bar, barShown(e));
}

void startMenuCycle(Engine& e) {
  MenuState& m = e.app.menu;
  m = MenuState{};
  m.menuHidden = plat::fullScreen();
  m.bar = builtinBar(plat::fullScreen());
  syncMenu(e);
}

void applyGameMenu(Engine& e) {
  MenuState& m = e.app.menu;
  const ReadingSettings& reading = e.text.reading;
  const SoundState& sound = e.sound;
  if (m.menuBarRemoved) m.hasMenu = 0;
  // `game` makes the default face the current one; a face chosen earlier
  // that the menu does not list leaves no entry current.
  bool defaultFace = e.text.selectedFace == e.text.defaultFace;
  m.currentFontItem = defaultFace ? kMenuDefaultFont : -1;
  if (m.menuCustomised) {
    if (!m.menuBarRemoved) m.hasMenu = 1;
    syncMenu(e);
    int32_t font = kMenuDefaultFont;
    if (!defaultFace) {
      listFontFaces(e);
      auto it = std::find(m.fontNames.begin(), m.fontNames.end(), e.text.selectedFace);
      font = it == m.fontNames.end() ? -1 : int32_t(it - m.fontNames.begin());
    }
    // The script's own bar shows the settings as they are.
    const int32_t ids[] = {plat::fullScreen() ? kMenuFullScreen : kMenuWindow,
                           sound.soundOn ? kMenuSoundOn : kMenuSoundOff,
                           e.save.readTextMarkingOn ? kMenuMarkRead : kMenuMarkReadOff,
                           sound.cdAudioOn ? kMenuCdOn : kMenuCdOff,
                           reading.pageMode ? kMenuPageAtATime : kMenuClickByClick,
                           kMenuSpeedSlow + std::clamp(reading.textSpeedChoice, 0, 2), font};
    for (int32_t id : ids) {
      if (id >= 0) runMenuCommand(e, id);
    }
  }
  if (!e.app.modes.ext) {
    std::vector<plat::MenuItem>& bar = m.bar;
    for (size_t pos = 0; pos < size_t(kExtendedCheckPositions) && pos < bar.size(); ++pos) {
      if (!bar[pos].popup && bar[pos].id == kMenuAutoMode) bar.erase(bar.begin() + long(pos));
      if (pos >= bar.size()) break;
      std::vector<plat::MenuItem>& sub = bar[pos].items;
      if (bar[pos].popup && sub.size() > 2 && !sub[2].popup && sub[2].id == kMenuVolume) sub.erase(sub.begin() + 2);
    }
  }
  syncMenu(e);
}

void checkOne(Engine& e, int32_t id, std::initializer_list<int32_t> group) {
  for (int32_t other : group) setChecked(e.app.menu.bar, other, other == id);
  syncMenu(e);
}

void checkFontItem(Engine& e, int32_t id) {
  // The default entry needs no faces: they are listed unchecked when first
  // needed, so replaying the player's default face at start-up stays cheap.
  if (id != kMenuDefaultFont) listFontFaces(e);
  MenuState& m = e.app.menu;
  setChecked(m.bar, kMenuDefaultFont, id == kMenuDefaultFont);
  for (int32_t i = 0; i < int32_t(m.fontNames.size()); ++i) setChecked(m.bar, i, i == id);
  m.currentFontItem = id;
  syncMenu(e);
}

std::vector<int32_t> checkedMenuIds(const Engine& e) {
  std::vector<int32_t> ids;
  collectChecked(e.app.menu.bar, ids);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}
