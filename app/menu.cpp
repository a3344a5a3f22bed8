// The menu bar as data: the built-in bar, the Font menu, check marks, the
// script's own bar and the menu commands of the script.
#include "app/menu.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "app/events.h"
#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/values.h"

namespace {

constexpr int32_t kDefaultFontId = 40004;
constexpr int32_t kAutoModeId = 40019;
constexpr int32_t kVolumeDialogId = 40024;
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

// Fills a Font menu: one entry per Japanese fixed-pitch face (ids from 0 in
// the order listed), then "デフォルト", checked.
void fillFontMenu(Engine& e, plat::MenuItem& fontMenu) {
  MenuState& m = e.app.menu;
  m.fontNames.clear();
  fontMenu.items.clear();
  for (const std::string& face : plat::japaneseFixedPitchFaces(size_t(kMaxFontItems))) {
    std::string cp932 = plat::utf8ToCp932(face).substr(0, size_t(kMaxFaceNameBytes));
    fontMenu.items.push_back(command(face.c_str(), int32_t(m.fontNames.size())));
    m.fontNames.push_back(cp932);
  }
  fontMenu.items.push_back(command("デフォルト", kDefaultFontId, true));
}

std::vector<plat::MenuItem> builtinBar(Engine& e, bool fullScreen) {
  plat::MenuItem fonts = popup("フォント", {});
  fillFontMenu(e, fonts);
  return {
      popup("画面", {command("フルスクリーン", 40002, fullScreen), command("ウィンドウ", 40003, !fullScreen)}),
      fonts,
      popup("表示形式", {command("デフォルト", 40008, true), command("一ページごと", 40007)}),
      popup("文字速度", {command("低速", 40014), command("普通", 40015, true), command("高速", 40016)}),
      popup("ボリューム", {command("オン", 40017, true), command("オフ", 40018), command("ボリューム", kVolumeDialogId)}),
      command("選択肢まで進む", 40006),
      command("オートモード", kAutoModeId),
      popup("CD-DA", {command("演奏ドライブ選択", 40020),
                      popup("CD-DA再生", {command("オン", 40021, true), command("オフ", 40022)})}),
      command("バージョン情報", 40005),
      command("終了", 40001),
  };
}

void setChecked(std::vector<plat::MenuItem>& items, int32_t id, bool checked) {
  for (plat::MenuItem& item : items) {
    if (item.popup) setChecked(item.items, id, checked);
    else if (item.id == id) item.checked = checked;
  }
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
  return m.hasMenu && !(e.app.fullScreen && m.menuHidden);
}

// insertmenu keywords and their command ids.
struct MenuKeyword {
  const char* keyword;
  int32_t id;
};
constexpr MenuKeyword kMenuKeywords[] = {
    {"RESET", 40028}, {"END", 40001}, {"FULL", 40002}, {"WINDOW", 40003}, {"VERSION", 40005},
    {"SKIP", 40006}, {"AUTO", 40019}, {"CDDRIVE", 40020}, {"DWAVEVOLUME", 40024}, {"WAVEON", 40017},
    {"WAVEOFF", 40018}, {"CDOFF", 40022}, {"TEXTSLOW", 40014}, {"TEXTMIDDLE", 40015}, {"TEXTFAST", 40016},
    {"CLICKDEF", 40008}, {"CLICKPAGE", 40007}, {"KIDOKUON", 40025}, {"KIDOKUOFF", 40026}, {"TEXTSPEED", 40030},
    {"AUTOSPEED", 40031}, {"CDON", 40021},
};

// resetmenu: a new, empty bar of the script's own; only once.
void cmdResetmenu(Engine& e) {
  MenuState& m = e.app.menu;
  if (m.menuCustomised) reportError(e, "エラー", "resetmenuは一度だけしか使えません。");
  m.menuCustomised = 1;
  m.bar.clear();
  m.fontNames.clear();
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
  plat::sleepMs(1);
  runMenuCommand(e, Id);
  pumpEvents(e);
  plat::sleepMs(1);
}

const CommandDef kDefs[] = {
    {"resetmenu", cmdResetmenu},
    {"insertmenu", cmdInsertmenu},
    {"deletemenu", cmdDeletemenu},
    {"killmenu", cmdKillmenu},
    {"menu_full", cmdMenuCommand<40002>},
    {"menu_window", cmdMenuCommand<40003>},
    {"menu_end", cmdMenuCommand<40001>},
    {"menu_click_def", cmdMenuCommand<40008>},
    {"menu_click_page", cmdMenuCommand<40007>},
    {"menu_automode", cmdMenuCommand<40019>},
    {"menu_dwavvol", cmdMenuCommand<40024>},
    {"menu_cd_on", cmdMenuCommand<40021>},
    {"menu_cd_off", cmdMenuCommand<40022>},
};

}  // namespace

const CommandGroup kMenuCommands = makeCommandGroup(kDefs);

void syncMenu(Engine& e) { plat::setMenuBar(e.app.menu.bar, barShown(e)); }

void startMenuCycle(Engine& e) {
  MenuState& m = e.app.menu;
  if (e.app.cycleCount == 1) e.app.fullScreen = plat::fullScreen() ? 1 : 0;
  m = MenuState{};
  m.menuHidden = e.app.fullScreen;
  m.bar = builtinBar(e, e.app.fullScreen != 0);
  syncMenu(e);
}

void applyGameMenu(Engine& e) {
  MenuState& m = e.app.menu;
  const PlayerSettings& st = e.app.settings;
  if (m.menuBarRemoved) m.hasMenu = 0;
  // `game` makes the default face the current one; a face chosen earlier
  // that the menu does not list leaves no entry current.
  m.currentFontItem = st.fontFace.empty() ? kDefaultFontId : -1;
  if (m.menuCustomised) {
    if (!m.menuBarRemoved) m.hasMenu = 1;
    syncMenu(e);
    int32_t font = kDefaultFontId;
    if (!st.fontFace.empty()) {
      auto it = std::find(m.fontNames.begin(), m.fontNames.end(), st.fontFace);
      font = it == m.fontNames.end() ? -1 : int32_t(it - m.fontNames.begin());
    }
    const int32_t ids[] = {e.app.fullScreen ? 40002 : 40003, st.soundOn ? 40017 : 40018,
                           e.readTextMarkingOn ? 40025 : 40026, st.cdAudioOn ? 40021 : 40022,
                           st.pageMode ? 40007 : 40008, 40014 + std::clamp(st.textSpeedChoice, 0, 2), font};
    for (int32_t id : ids) {
      if (id >= 0) runMenuCommand(e, id);
    }
  }
  if (!e.app.modes.ext) {
    std::vector<plat::MenuItem>& bar = m.bar;
    for (size_t pos = 0; pos < size_t(kExtendedCheckPositions) && pos < bar.size(); ++pos) {
      if (!bar[pos].popup && bar[pos].id == kAutoModeId) bar.erase(bar.begin() + long(pos));
      if (pos >= bar.size()) break;
      std::vector<plat::MenuItem>& sub = bar[pos].items;
      if (bar[pos].popup && sub.size() > 2 && !sub[2].popup && sub[2].id == kVolumeDialogId) sub.erase(sub.begin() + 2);
    }
  }
  syncMenu(e);
}

void checkOne(Engine& e, int32_t id, std::initializer_list<int32_t> group) {
  for (int32_t other : group) setChecked(e.app.menu.bar, other, other == id);
  syncMenu(e);
}

void checkFontItem(Engine& e, int32_t id) {
  MenuState& m = e.app.menu;
  setChecked(m.bar, kDefaultFontId, id == kDefaultFontId);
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
