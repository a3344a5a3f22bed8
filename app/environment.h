// The player's settings kept in envdata, brought back at start-up.
#pragma once

struct Engine;

// Reads envdata and applies it: the menu's choices are replayed as menu
// commands (full screen, sound off, text speed, page display, CD audio off,
// read-text skip off, font), so their check marks follow; the volumes,
// `bgmdownmode`, the CD drive and the automatic-mode time are stored.
// Without envdata nothing changes.
void applyEnvironment(Engine& e);
