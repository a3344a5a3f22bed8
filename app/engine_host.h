// Making an engine: every subsystem's record, bound into one Engine, with
// the program's command table.
#pragma once
#include <memory>

#include "engine/engine.h"

struct EngineRecords;  // every subsystem's record (app/engine_host.cpp)

struct EngineDeleter {
  EngineRecords* records = nullptr;
  void operator()(Engine* e) const;
};
using EnginePtr = std::unique_ptr<Engine, EngineDeleter>;

// A new engine with every record at its start value.
EnginePtr makeEngine();
// Puts every record of `engine` back to its start value, as makeEngine left
// it, at the same address: a run after the reset behaves as on a new engine,
// so one engine can serve many short runs (the fuzz targets). Only storage
// is kept: the screen buffers' (emptied), and the label hash and dispatch
// cache at their size, cleared. A transcript file the program opened is its
// own to close first.
void resetEngine(EnginePtr& engine);
// Puts only the engine core's records (script, labels, loop, variables,
// input, policy, libraries, CSV channel, plug-in error, debug trace) back to
// their start values, keeping the label hash and dispatch cache at their
// size, cleared; the subsystem records are left as they are. A full reset
// for runs whose commands reach nothing else (the engine layer's own: the
// value and label commands), at a fraction of resetEngine's cost.
void resetEngineCore(Engine& e);
// The core reset and the archive set made again: the records the script
// checker reaches (it runs the declarations, which name aliases, arrays, user
// commands and archives, and only reads the other statements).
void resetEngineCoreAndArchives(Engine& e);
// The table of every built-in command with the handlers of every subsystem.
const CommandTable& programCommands();
