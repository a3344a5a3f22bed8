// How a run ends early: a script error (reported, then the error shutdown)
// and a request to leave the program.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>

struct Engine;

// Thrown by reportError; the start-up cycle catches it and shuts down.
struct ScriptError {
  std::string title;    // message-box caption (UTF-8)
  std::string message;  // the first part of the body (UTF-8)
  std::string body;     // message, file and line, excerpt (CP932)
};

// Why the program is left without an error.
enum class ExitReason { End, Quit, Limit, Signal };

// Thrown to leave the program from wherever it runs: `end`, the close box
// answered yes, a --max-* limit, or an interrupt from the terminal.
struct ProgramExit {
  int status;          // process exit status
  ExitReason reason;
};

// Reports a script error: builds the body (message, two line feeds, file and
// line, excerpt) and throws ScriptError. Never returns. Title and message are
// UTF-8 as written in the source.
[[noreturn]] void reportError(Engine& e, std::string_view title, std::string_view message);
// The same with a printf-style message: the format is UTF-8, every %s
// argument is CP932 (it comes from the script).
[[noreturn]] void reportErrorf(Engine& e, std::string_view title, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same with a CP932 message (already converted, e.g. built from script bytes).
[[noreturn]] void reportErrorCp932(Engine& e, std::string_view title, std::string_view cp932Message);
