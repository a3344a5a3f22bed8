// Plug-in libraries: one-shot plug-ins (`exec_dll`), the 32 layers and their
// entry points (`setlayer`, `layermessage`), and the state the functions
// exported to plug-ins work on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "lumora_plugin.h"

struct Engine;

constexpr int32_t kResultTextBytes = LUMO_RESULT_TEXT_SIZE;  // what a plug-in may write, NUL included
// The result buffer is this much larger than plug-ins are told, so that one
// writing a longer text does not overrun the program; the text is then cut.
constexpr int32_t kResultTextSlack = 64 * 1024;

struct PluginState {
  bool finalized = false;             // the layers' Finalize ran (once per program)
  LumoDrawingContext destContext;     // handed out by LumoGetDestDC (displaySurface)
  LumoDrawingContext srcContext;      // handed out by LumoGetSrcDC (sceneSurface)
};

extern const CommandGroup kPluginCommands;

// "Initialize" of every layer that has it, with its argument (the `game` command).
void initializeLayers(Engine& e);
// "Finalize" of every layer that has it; once per program (quit, error, `end`).
void finalizeLayers(Engine& e);
// The state dump's "plugins" section: the libraries loaded so far, each
// layer that was set (its library, interval and which entry points it has),
// and the debug window's switches.
void appendPluginJson(const Engine& e, std::string& json);
