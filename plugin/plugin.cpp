// One-shot plug-ins (`exec_dll`), the 32 layers (`setlayer`, `layermessage`)
// with their Initialize, Finalize, Draw, Timer and Message entry points.
#include "plugin/plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "engine/error.h"
#include "engine/values.h"
#include "graphics/screen.h"
#include "graphics/surface.h"
#include "platform/encoding.h"
#include "platform/library.h"

namespace {

constexpr size_t kDrawGuardBytes = 4096;  // before and after the scene copy a layer draws into
constexpr uint8_t kGuardByte = 0xA5;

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
  Layer& L = e.plugins.layers[size_t(checkedLayer(e, n))];
  L = Layer{};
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
  Layer& L = e.plugins.layers[size_t(checkedLayer(e, n))];
  if (L.message == nullptr) reportError(e, "エラー", "そのレイヤにはメッセージ関数がありません。");
  setPluginEngine(&e);
  ResultSlots slots;
  const int redraw = L.message(text.c_str(), &slots.result, slots.text.data());
  raisePendingPluginError(e);
  takeResults(e, slots, L.library);
  if (redraw != 0) markWholeScreen(e);
}

// Whether a guard area still holds only guard bytes.
bool guardIntact(const uint8_t* bytes, size_t count) {
  return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == kGuardByte; });
}

// Draw: the plug-in draws into a copy of the scene between guard bytes; only
// the rectangle it was given is copied back, so pixels outside it (and a
// short way outside the picture) stay as they were. Drawing outside is told once.
void drawLayer(Engine& e, int32_t layer, const int32_t area[4]) {
  if (layer < 0 || layer >= kLayerCount) return;
  Layer& L = e.plugins.layers[size_t(layer)];
  Bitmap& scene = e.screen.sceneSurface.bitmap;
  if (L.draw == nullptr || scene.pixels.empty()) return;
  std::vector<uint8_t>& scratch = e.plugins.drawScratch;
  const size_t bytes = scene.imageSize();
  scratch.assign(bytes + 2 * kDrawGuardBytes, kGuardByte);
  uint8_t* bits = scratch.data() + kDrawGuardBytes;
  std::memcpy(bits, scene.pixels.data(), bytes);
  LumoRect rect{area[0], area[1], area[2], area[3]};
  setPluginEngine(&e);
  L.draw(bits, &rect);
  const size_t rowBytes = size_t(area[2] - area[0] + 1) * 3;
  for (int32_t y = area[1]; y <= area[3]; ++y) {
    const size_t at = size_t(scene.height - 1 - y) * size_t(scene.stride) + size_t(area[0]) * 3;
    std::memcpy(scene.pixels.data() + at, bits + at, rowBytes);
  }
  const bool outside = std::memcmp(bits, scene.pixels.data(), bytes) != 0 ||
                       !guardIntact(scratch.data(), kDrawGuardBytes) ||
                       !guardIntact(bits + bytes, kDrawGuardBytes);
  if (outside && !L.warnedOutside) {
    std::fprintf(stderr, "lumora: layer %d (%s) drew outside its rectangle; that part is dropped\n", layer,
                 plat::cp932ToUtf8(L.library).c_str());
    L.warnedOutside = true;
  }
  raisePendingPluginError(e);
}

bool tickLayer(Engine& e, int32_t layer, uint32_t now) {
  if (layer < 0 || layer >= kLayerCount) return false;
  Layer& L = e.plugins.layers[size_t(layer)];
  if (L.interval <= 0 || L.timer == nullptr || now - L.lastTick <= uint32_t(L.interval)) return false;
  L.lastTick = now;
  setPluginEngine(&e);
  const bool redraw = L.timer() != 0;
  raisePendingPluginError(e);
  return redraw;
}

constexpr CommandDef kDefs[] = {
    {"exec_dll", cmdExecDll},
    {"setlayer", cmdSetlayer},
    {"layermessage", cmdLayermessage},
};

}  // namespace

const CommandGroup kPluginCommands = makeCommandGroup(kDefs);

void bindPluginCalls(Engine& e) {
  e.pluginCalls.drawLayer = drawLayer;
  e.pluginCalls.tickLayer = tickLayer;
  setPluginEngine(&e);
}

void appendPluginJson(const Engine& e, std::string& json) {
  json += ",\n  \"plugins\": {\"librarySlots\": " + std::to_string(e.libraries.used) +
          ", \"traceOn\": " + std::to_string(e.loop.traceOn) + ", \"debugLog\": " + std::to_string(e.debug.logOn) +
          ",\n    \"layers\": [";
  bool first = true;
  for (int32_t n = 0; n < kLayerCount; ++n) {
    const Layer& L = e.plugins.layers[size_t(n)];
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
  for (Layer& L : e.plugins.layers) {
    if (L.initialize == nullptr) continue;
    L.initialize(L.argument.c_str());
    raisePendingPluginError(e);
  }
}

void finalizeLayers(Engine& e) {
  if (e.plugins.finalized) return;
  e.plugins.finalized = true;
  setPluginEngine(&e);
  for (Layer& L : e.plugins.layers) {
    if (L.finalize != nullptr) L.finalize();
  }
  // The program is ending already: what a callback raised now is dropped.
  e.pluginCalls.pendingError = nullptr;
}
