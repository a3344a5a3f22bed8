// The debug window's trace: the text it shows (the command being run, the
// variables read), the debug log file, and the step-execution question.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct Engine;

constexpr int32_t kTraceKeptBytes = 1000;     // earlier window text kept before a variable read is appended
constexpr int32_t kTraceMessageBytes = 1000;  // the longest read message shown in the window (the log gets it whole)
constexpr const char* kDebugLogFile = "debuglog.txt";

// The debug window's contents; the window itself is the platform's, and
// `e.loop.traceOn` says whether it exists.
struct DebugTrace {
  std::string text;        // the window's text, CP932
  int32_t logOn = 0;       // `debuglog`: every trace text also goes to debuglog.txt
};

// Opens the debug window (once; later calls change nothing): from then on
// commands and variable reads are traced and step execution is offered.
void openDebugWindow(Engine& e);
// The text of a dispatched command: "<file>.txt line:<n> 命令:<name>\r\n> "
// and the whole source line it is on. Replaces the window's text; with the
// log on, appended to the log with "\r\n". Only while the window exists.
void traceCommand(Engine& e, std::string_view name);
// A variable or alias read: appended to the window's text (the earlier text
// cut to kTraceKeptBytes) after "\r\n"; with the log on, appended to the log
// with "\n". Only while the window exists.
void traceText(Engine& e, std::string_view cp932Message);
// Step execution: when the window's step box is checked, asks the player to
// go on (a box that waits until it is closed). Called after each command.
void stepAfterCommand(Engine& e);
