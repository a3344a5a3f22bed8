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
// The table of every built-in command with the handlers of every subsystem.
const CommandTable& programCommands();
