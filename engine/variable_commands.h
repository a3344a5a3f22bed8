// Variable, string and math commands: assignment, arithmetic, random numbers,
// conversions, string slicing, declarations, system values and timed waits.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct Engine;

// The version `getversion` reports (2.75).
constexpr int32_t kVersionNumber = 275;

// Seeds the `rnd` generator (start-up uses the platform clock, so headless
// runs on the virtual clock are reproducible).
void seedRandom(Engine& e, uint32_t seed);
// The next pseudo-random value, 0-32767.
int32_t nextRandom(Engine& e);
// The value of `key` in `[section]` of INI text, as the Windows profile call
// reads it: names compared without regard to case, blanks and one pair of
// quotes around the value removed, at most 255 bytes; "" when absent.
std::string iniLookup(std::string_view text, std::string_view section, std::string_view key);

// The variable, string, math and timer commands.
struct CommandGroup;
extern const CommandGroup kVariableCommands;
