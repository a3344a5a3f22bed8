// Plug-in libraries: one-shot plug-ins (`exec_dll`), the 32 layers and their
// entry points (`setlayer`, `layermessage`), and the state the functions
// exported to plug-ins work on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "plugin/include/lumora_plugin.h"

struct Engine;

constexpr int32_t kLayerCount = LUMO_LAYER_COUNT;
constexpr int32_t kResultTextBytes = LUMO_RESULT_TEXT_SIZE;  // what a plug-in may write, NUL included
// The result buffer is this much larger than plug-ins are told, so that one
// writing a longer text does not overrun the program; the text is then cut.
constexpr int32_t kResultTextSlack = 64 * 1024;

// One layer: the entry points of the library `setlayer` named.
struct Layer {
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

struct PluginState {
  Layer layers[kLayerCount];
  bool finalized = false;             // the layers' Finalize ran (once per program)
  LumoDrawingContext destContext;     // handed out by LumoGetDestDC (displaySurface)
  LumoDrawingContext srcContext;      // handed out by LumoGetSrcDC (sceneSurface)
  std::vector<uint8_t> drawScratch;   // the scene's pixels as a layer's Draw sees them, between guard bytes
};

extern const CommandGroup kPluginCommands;

// Binds e.pluginCalls to the layer functions below.
void bindPluginCalls(Engine& e);
// "Initialize" of every layer that has it, with its argument (the `game` command).
void initializeLayers(Engine& e);
// "Finalize" of every layer that has it; once per program (quit, error, `end`).
void finalizeLayers(Engine& e);
// The state dump's "plugins" section: the libraries loaded so far, each
// layer that was set (its library, interval and which entry points it has),
// and the debug window's switches.
void appendPluginJson(const Engine& e, std::string& json);
// Makes `e` the engine the exported functions work on.
void setPluginEngine(Engine* e);
// Forgets `e` as that engine, when it is (an engine about to be destroyed).
void releasePluginEngine(const Engine* e);
