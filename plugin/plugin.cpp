// One-shot plug-ins (`exec_dll`), the 32 layers (`setlayer`, `layermessage`)
// with their Initialize, Finalize, Draw, Timer and Message entry points.
#include "plugin/plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "engine/error.h"
#include "engine/values.h"
#include "graphics/plugin_layers.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "graphics/surface.h"
#include "platform/encoding.h"
#include "platform/library.h"

namespace {

// "library/argument": split at the first "/" (no "/": the argument is empty).
void splitLibraryArgument(const std::string& text, std::string& library, std::string& argument) {
  const size_t slash = text.find('/');
  library = text.substr(0, slash);
  argument = slash == std::string::npos ? std::string() : text.substr(slash + 1);
}

template <class Proc>
Proc entryOf(Engine& e, const std::string& library, const char* name, std::string& reason) {
  return reinterpret_cast<Proc>(plat::lookupLibraryEntry(e.libraries, library, name, reason));
}

// The result buffer a plug-in writes into: larger than it is told, zeroed.
struct ResultSlots {
  int result = 0;
  std::vector<char> text = std::vector<char>(size_t(kResultTextBytes + kResultTextSlack), '\0');
};

// Hands a plug-in's results to `getret`. A text longer than plug-ins may
// write is cut to the longest whole-character prefix that fits, with a notice.
void takeResults(Engine& e, ResultSlots& slots, const std::string& library) {
  slots.text.back() = '\0';
  std::string text(slots.text.data());
  if (text.size() >= size_t(kResultTextBytes)) {
    std::fprintf(stderr, "lumora: %s returned a text of %zu bytes or more; its first %d bytes are kept\n",
                 plat::cp932ToUtf8(library).c_str(), text.size(), kResultTextBytes - 1);
    size_t keep = 0;
    while (keep < text.size()) {
      const size_t width = plat::isLeadByte(text[keep]) ? 2 : 1;
      if (keep + width > size_t(kResultTextBytes - 1)) break;
      keep += width;
    }
    text.resize(keep);
  }
  e.vars.returnNumber = slots.result;
  e.vars.returnText = std::move(text);
}

void markWholeScreen(Engine& e) { addDirtyRect(e.screen, 0, 0, e.screen.width - 1, e.screen.height - 1); }

// A layer number as given, reported when it is outside 0..31.
int32_t checkedLayer(Engine& e, int32_t n) {
  if (n < 0 || n >= kLayerCount) reportError(e, "エラー", "レイヤ番号が不正です");
  return n;
}

// exec_dll "library/argument": calls LumoPlugInMain; 1 repaints the window.
void cmdExecDll(Engine& e) {
  std::string text, library, argument, reason;
  readString(e, text);
  splitLibraryArgument(text, library, argument);
  auto main = entryOf<LumoPlugInMainProc>(e, library, "LumoPlugInMain", reason);
  if (main == nullptr) {
    std::fprintf(stderr, "lumora: exec_dll: %s\n", reason.c_str());
    reportError(e, "エラー", "exec_dllへのDLL指定が不正です");
  }
  setPluginEngine(&e);
  ResultSlots slots;
  const int repaint = main(reinterpret_cast<LumoInstance>(&e), reinterpret_cast<LumoWindow>(&e), argument.c_str(),
                           &slots.result, slots.text.data());
  raisePendingPluginError(e);
  takeResults(e, slots, library);
  if (repaint == 1) presentDisplay(e);
}

// setlayer n, interval, "library/argument": the layer's entry points; nothing is called yet.
void cmdSetlayer(Engine& e) {
  const int32_t n = readNumber(e);
  expectComma(e);
  const int32_t interval = readNumber(e);
  expectComma(e);
  std::string text, library, reason;
  readString(e, text);
  PluginLayer& L = e.scene.plugins.layers[size_t(checkedLayer(e, n))];
  L = PluginLayer{};
  L.interval = interval;
  splitLibraryArgument(text, library, L.argument);
  L.library = library;
  // A missing entry point stays null: the layer simply lacks that part.
  L.initialize = entryOf<LumoInitializeProc>(e, library, "Initialize", reason);
  L.finalize = entryOf<LumoFinalizeProc>(e, library, "Finalize", reason);
  L.timer = entryOf<LumoTimerProc>(e, library, "Timer", reason);
  L.draw = entryOf<LumoDrawProc>(e, library, "Draw", reason);
  L.message = entryOf<LumoMessageProc>(e, library, "Message", reason);
  if (!L.initialize && !L.finalize && !L.timer && !L.draw && !L.message) {
    std::fprintf(stderr, "lumora: setlayer %d: %s\n", n, reason.c_str());
  }
}

// layermessage n, text: the layer's Message; non-zero redraws the whole screen.
void cmdLayermessage(Engine& e) {
  const int32_t n = readNumber(e);
  expectComma(e);
  std::string text;
  readString(e, text);
  PluginLayer& L = e.scene.plugins.layers[size_t(checkedLayer(e, n))];
  if (L.message == nullptr) reportError(e, "エラー", "そのレイヤにはメッセージ関数がありません。");
  setPluginEngine(&e);
  ResultSlots slots;
  const int redraw = L.message(text.c_str(), &slots.result, slots.text.data());
  raisePendingPluginError(e);
  takeResults(e, slots, L.library);
  if (redraw != 0) markWholeScreen(e);
}

constexpr CommandDef kDefs[] = {
    {"exec_dll", cmdExecDll},
    {"setlayer", cmdSetlayer},
    {"layermessage", cmdLayermessage},
};

}  // namespace

const CommandGroup kPluginCommands = makeCommandGroup(kDefs);

void appendPluginJson(const Engine& e, std::string& json) {
  json += ",\n  \"plugins\": {\"librarySlots\": " + std::to_string(e.libraries.used) +
          ", \"traceOn\": " + std::to_string(e.loop.traceOn) + ", \"debugLog\": " + std::to_string(e.debug.logOn) +
          ",\n    \"layers\": [";
  bool first = true;
  for (int32_t n = 0; n < kLayerCount; ++n) {
    const PluginLayer& L = e.scene.plugins.layers[size_t(n)];
    if (L.library.empty()) continue;
    // One letter for each entry point the library has, in a fixed order.
    std::string entries;
    entries += L.initialize ? "I" : "";
    entries += L.finalize ? "F" : "";
    entries += L.draw ? "D" : "";
    entries += L.timer ? "T" : "";
    entries += L.message ? "M" : "";
    json += std::string(first ? "" : ",") + "\n      {\"number\": " + std::to_string(n) + ", \"library\": \"" +
            plat::jsonEscape(plat::cp932ToUtf8(L.library)) + "\", \"interval\": " + std::to_string(L.interval) +
            ", \"entries\": \"" + entries + "\"}";
    first = false;
  }
  json += "]}";
}

void initializeLayers(Engine& e) {
  setPluginEngine(&e);
  for (PluginLayer& L : e.scene.plugins.layers) {
    if (L.initialize == nullptr) continue;
    L.initialize(L.argument.c_str());
    raisePendingPluginError(e);
  }
}

void finalizeLayers(Engine& e) {
  if (e.plugins.finalized) return;
  e.plugins.finalized = true;
  setPluginEngine(&e);
  for (PluginLayer& L : e.scene.plugins.layers) {
    if (L.finalize != nullptr) L.finalize();
  }
  // The program is ending already: what a callback raised now is dropped.
  e.pluginError = nullptr;
}
