// The window procedure: platform events turned into the engine's input flags,
// menu commands and the close question.
#pragma once
#include <cstdint>

#include "platform/platform.h"

struct Engine;

// Handles one event the way the main window does.
void handleEvent(Engine& e, const plat::InputEvent& event);
// Takes and handles one pending event; false when none was pending.
bool pumpOneEvent(Engine& e);
// Handles every pending event.
void pumpEvents(Engine& e);
// Runs a menu command by its id.
void runMenuCommand(Engine& e, int32_t id);
// The close box: asks "終了しますか？" and leaves the program on yes.
void requestQuit(Engine& e);
