// The --dump-state JSON: how the run ended and the engine state at exit.
#pragma once
#include <string>

struct Engine;

// The whole dump as JSON text.
std::string dumpStateJson(const Engine& e);
// Writes the dump to a file; false on failure.
bool writeStateDump(const Engine& e, const std::string& hostPath);
