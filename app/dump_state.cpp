// The --dump-state JSON. Keys are fixed: later features add sections, never
// rename them.
#include "app/dump_state.h"

#include <cstdio>

#include "app/app.h"
#include "app/menu.h"
#include "engine/engine.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/platform.h"
#include "plugin/plugin.h"
#include "save/save_files.h"
#include "sound/movie.h"
#include "sound/sound.h"
#include "text/backlog.h"
#include "text/text_window.h"
#include "ui/buttons.h"
#include "ui/choices.h"

namespace {

// plat::jsonEscape is given UTF-8 here, so CP932 variables are converted first, as the strVars
// loop does.
std::string quoted(const std::string& utf8) { return "\"" + plat::jsonEscape(utf8) + "\""; }

// The bar as nested arrays of {"caption", "id"} or {"caption", "items"}.
std::string menuJson(const std::vector<plat::MenuItem>& items) {
  // Recurses into popups, so submenus nest as arrays. A File popup holding Quit gives [{"caption":
  // "File", "items": [{"caption": "Quit", "id": 40001}]}].
  std::string j = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    const plat::MenuItem& item = items[i];
    j += i ? ", {" : "{";
    j += "\"caption\": " + quoted(item.caption);
    if (item.popup) j += ", \"items\": " + menuJson(item.items);
    else j += ", \"id\": " + std::to_string(item.id);
    j += "}";
  }
  return j + "]";
}

// Full screen, the bar and its check marks, the current Font-menu entry.
std::string windowJson(const Engine& e) {
  const MenuState& m = e.app.menu;
  std::string checked;
  // The ids of checked items, joined with ", ".
  for (int32_t id : checkedMenuIds(e)) checked += (checked.empty() ? "" : ", ") + std::to_string(id);
  // Full screen is written as 1 or 0, not as a JSON boolean.
  return "{\"fullScreen\": " + std::to_string(plat::fullScreen() ? 1 : 0) + ", \"menuHidden\": " + std::to_string(m.menuHidden) +
         ", \"checked\": [" + checked + "], \"currentFontItem\": " + std::to_string(m.currentFontItem) +
         ",\n    \"menu\": " + menuJson(m.bar) + "}";
}

}  // namespace

std::string dumpStateJson(const Engine& e) {
  std::string j = "{\n";
  const ExitInfo& x = e.app.exitInfo;
  j += "  \"exit\": {\"status\": " + std::to_string(x.status) + ", \"reason\": " + quoted(x.reason) +
       ", \"title\": " + quoted(x.title) + ", \"message\": " + quoted(x.message) + "},\n";
  // The clock is read when the dump is built, so it records the virtual time at exit.
  j += "  \"clockMs\": " + std::to_string(plat::nowMs()) + ", \"steps\": " + std::to_string(e.loop.steps) + ",\n";
  j += "  \"screen\": {\"width\": " + std::to_string(e.screen.width) +
       ", \"height\": " + std::to_string(e.screen.height) + "}, \"globalBorder\": " +
       std::to_string(e.vars.globalBorder) + ",\n";
  // Only nonzero numeric variables are written, keyed by index. A missing key means 0, which keeps
  // the dump small.
  j += "  \"numVars\": {";
  bool first = true;
  for (int32_t i = 0; i < kNumVariables; ++i) {
    if (e.vars.numVars[i] == 0) continue;
    j += (first ? "\"" : ", \"") + std::to_string(i) + "\": " + std::to_string(e.vars.numVars[i]);
    first = false;
  }
  j += "},\n  \"strVars\": {";
  first = true;
  for (int32_t i = 0; i < kNumVariables; ++i) {
    // Empty string variables are skipped the same way, so a missing key means "".
    if (e.vars.strVars[i].empty()) continue;
    j += (first ? "\"" : ", \"") + std::to_string(i) + "\": " + quoted(plat::cp932ToUtf8(e.vars.strVars[i]));
    first = false;
  }
  j += "},\n  \"callDepth\": " + std::to_string(e.loop.callDepth) + ",\n";
  j += "  \"window\": " + windowJson(e);
  appendSceneJson(e, j);
  appendTextJson(e, j);
  appendBacklogJson(e, j);
  appendSoundJson(e, j);
  appendMovieJson(e, j);
  appendButtonsJson(e, j);
  appendChoicesJson(e, j);
  appendSaveJson(e, j);
  appendPluginJson(e, j);
  j += "\n}\n";
  return j;
}

// The whole text is built in memory before anything is written; the result is false when
// plat::writeFileAtomic fails.
bool writeStateDump(const Engine& e, const std::string& hostPath) {
  std::string json = dumpStateJson(e);
  return plat::writeFileAtomic(hostPath, json.data(), json.size());
}
