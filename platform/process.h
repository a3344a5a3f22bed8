// Programs and documents started for scripts: command lines split into
// argument vectors, programs started without a shell, addresses and files
// opened with the desktop's default handler.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Splits a Windows command line (CP932) into its arguments the way a Windows
// program's start-up code does: blanks (space, tab) separate; double quotes
// group and are removed, "" inside quotes is a literal quote; backslashes are
// literal except before a quote, where 2n of them give n and the quote
// groups, 2n+1 give n and a literal quote. The program name (the first
// argument) only honours quotes. Two-byte characters are kept whole, so a
// second byte 0x5C is never a backslash.
std::vector<std::string> splitCommandLine(std::string_view cp932CommandLine);

// Starts argv[0] (searched on PATH when it holds no '/') with the arguments
// (UTF-8) in the game folder, never through a shell, whatever the backend.
// With `wait`, waits for it to end and stores its exit status (128 + the
// signal number when a signal ended it); otherwise exitStatus is 0. False
// with a reason when it could not be started.
bool spawnProgram(const std::vector<std::string>& argv, bool wait, int32_t& exitStatus, std::string& error);

// Starts argv[0] like spawnProgram, without waiting: `processId` names the
// started program for pollProgram. False with a reason when it could not be
// started.
bool launchProgram(const std::vector<std::string>& argv, int32_t& processId, std::string& error);

// Starts a script's command line (CP932). The program is a file of the game
// folder (matched as game files are, kept inside it) or, for a bare name, a
// program on PATH. `processId` names it for pollProgram. Headless: nothing is
// started; a line on stderr says what would have been, and processId is 0,
// a program that has already ended with exit status 0.
bool startProgram(std::string_view cp932CommandLine, int32_t& processId, std::string& error);

// Whether a started program has ended, without blocking: true once it has,
// with its exit status (128 + the signal number when a signal ended it; -1
// when it can no longer be told). Process id 0 has ended with status 0.
bool pollProgram(int32_t processId, int32_t& exitStatus);

// Stops following a program that has not ended: it runs on, and its exit is
// collected later so that it does not linger.
void releaseProgram(int32_t processId);

// Opens an http, https or mailto address, or an existing file of the game
// folder, with the desktop's default handler (xdg-open). Anything else is
// refused with a reason. Headless: as startProgram.
bool openWithDefaultHandler(std::string_view cp932Target, std::string& error);

}  // namespace plat
