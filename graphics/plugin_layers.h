// Layer plug-ins as the compositor sees them: the 32 layers `setlayer` fills,
// drawn where their "*n" sprites are and ticked with the animations.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lumora_plugin.h"

struct Engine;

constexpr int32_t kLayerCount = LUMO_LAYER_COUNT;

// One layer: the entry points of the library `setlayer` named.
struct PluginLayer {
  int32_t interval = 0;            // Timer period in ms; 0 = no timer
  uint32_t lastTick = 0;           // clock value of the last Timer call
  LumoInitializeProc initialize = nullptr;
  LumoFinalizeProc finalize = nullptr;
  LumoTimerProc timer = nullptr;
  LumoDrawProc draw = nullptr;
  LumoMessageProc message = nullptr;
  std::string argument;            // the text after the first "/" of the setlayer string
  std::string library;             // the library's name as written, for reports
  bool warnedOutside = false;      // told once that it drew outside its rectangle
};

struct PluginLayers {
  std::array<PluginLayer, kLayerCount> layers;
  std::vector<uint8_t> drawScratch;  // the scene's pixels as a layer's Draw sees them, between guard bytes
};

// Layer `layer` draws into sceneSurface inside `area` (left, top, right,
// bottom, inclusive, already clipped to the screen). The plug-in draws into a
// copy of the scene between guard bytes; only the rectangle it was given is
// copied back, so pixels outside it (and a short way outside the picture)
// stay as they were. Drawing outside is told once.
void drawPluginLayer(Engine& e, int32_t layer, const int32_t area[4]);
// The layer's timer, when it has one and it is due at `now`; true when the
// plug-in asked for the whole screen to be redrawn.
bool tickPluginLayer(Engine& e, int32_t layer, uint32_t now);
