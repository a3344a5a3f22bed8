// Programs and documents started for scripts: Windows command lines split
// into argument vectors, programs started with posix_spawnp (never a shell),
// programs followed without blocking, addresses and files handed to
// xdg-open, and nothing started when headless.
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/platform_state.h"

extern char** environ;

namespace plat {
namespace {

// The desktop's opener of addresses and documents.
constexpr const char* kOpener = "xdg-open";
// Address schemes handed to the opener (compared ignoring case).
constexpr std::string_view kOpenSchemes[] = {"http://", "https://", "mailto:"};
// The exit status reported for a program ended by signal n is this plus n.
constexpr int32_t kSignalStatusBase = 128;
// The exit status of a program whose end can no longer be told.
constexpr int32_t kUnknownExitStatus = -1;

bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

size_t skipBlanks(std::string_view line, size_t i) {
  while (i < line.size() && isBlank(line[i])) ++i;
  return i;
}

// Copies the character at `i` (two bytes for a lead byte) and steps over it.
void copyCharacter(std::string_view line, size_t& i, std::string& out) {
  size_t width = isLeadByte((unsigned char)line[i]) && i + 1 < line.size() ? 2 : 1;
  out.append(line.substr(i, width));
  i += width;
}

// The program name: up to a blank outside quotes; quotes only group.
std::string readProgramName(std::string_view line, size_t& i) {
  std::string out;
  bool quoted = false;
  while (i < line.size() && (quoted || !isBlank(line[i]))) {
    if (line[i] == '"') {
      quoted = !quoted;
      ++i;
    } else {
      copyCharacter(line, i, out);
    }
  }
  return out;
}

// A run of backslashes at `i`: literal, unless a quote follows; then each
// pair gives one, and an odd one left over makes the quote literal.
void readBackslashes(std::string_view line, size_t& i, std::string& out) {
  size_t run = 0;
  while (i + run < line.size() && line[i + run] == '\\') ++run;
  bool beforeQuote = i + run < line.size() && line[i + run] == '"';
  out.append(beforeQuote ? run / 2 : run, '\\');
  i += run;
  if (beforeQuote && run % 2 == 1) {
    out += '"';
    ++i;
  }
}

// One argument after the program name: up to a blank outside quotes.
std::string readArgument(std::string_view line, size_t& i) {
  std::string out;
  bool quoted = false;
  while (i < line.size() && (quoted || !isBlank(line[i]))) {
    char c = line[i];
    if (c == '\\') {
      readBackslashes(line, i, out);
    } else if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      out += '"';
      i += 2;
    } else if (c == '"') {
      quoted = !quoted;
      ++i;
    } else {
      copyCharacter(line, i, out);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view cp932CommandLine) {
  std::vector<std::string> args;
  size_t i = skipBlanks(cp932CommandLine, 0);
  if (i == cp932CommandLine.size()) return args;
  args.push_back(readProgramName(cp932CommandLine, i));
  for (i = skipBlanks(cp932CommandLine, i); i < cp932CommandLine.size(); i = skipBlanks(cp932CommandLine, i))
    args.push_back(readArgument(cp932CommandLine, i));
  return args;
}

namespace {

// Collects the exit of started programs nobody waits for, so they do not
// linger as zombies; the ones still running stay on the list.
void reapChildren() {
  std::erase_if(state().children, [](int32_t pid) {
    int status = 0;
    return ::waitpid(pid_t(pid), &status, WNOHANG) != 0;
  });
}

// The exit status a waitpid status stands for.
int32_t exitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalStatusBase + WTERMSIG(status);
  return kUnknownExitStatus;
}

bool waitForExit(pid_t pid, int32_t& exitStatus, std::string& error) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno == EINTR) continue;
    error = std::string("cannot wait for the program: ") + std::strerror(errno);
    return false;
  }
  exitStatus = exitStatusOf(status);
  return true;
}

// Spawn settings: every signal at its default and none blocked in the child,
// whatever this process ignores or blocks; started in the game folder.
struct SpawnSettings {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSettings() {
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_init(&actions);
    if (!gameDir().empty()) posix_spawn_file_actions_addchdir_np(&actions, gameDir().c_str());
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// Starts argv[0] (on PATH when it holds no '/') without a shell; first
// collects the programs that ended unwatched.
bool spawnChild(const std::vector<std::string>& argv, pid_t& pid, std::string& error) {
  if (argv.empty() || argv[0].empty()) {
    error = "no program named";
    return false;
  }
  reapChildren();
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  SpawnSettings settings;
  int rc = ::posix_spawnp(&pid, args[0], &settings.actions, &settings.attributes, args.data(), environ);
  if (rc != 0) {
    error = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  return true;
}

}  // namespace

bool spawnProgram(const std::vector<std::string>& argv, bool wait, int32_t& exitStatus, std::string& error) {
  exitStatus = 0;
  pid_t pid = 0;
  if (!spawnChild(argv, pid, error)) return false;
  if (!wait) {
    state().children.push_back(int32_t(pid));
    return true;
  }
  return waitForExit(pid, exitStatus, error);
}

bool launchProgram(const std::vector<std::string>& argv, int32_t& processId, std::string& error) {
  processId = 0;
  pid_t pid = 0;
  if (!spawnChild(argv, pid, error)) return false;
  processId = int32_t(pid);
  return true;
}

bool pollProgram(int32_t processId, int32_t& exitStatus) {
  exitStatus = 0;
  if (processId <= 0) return true;
  int status = 0;
  pid_t rc = ::waitpid(pid_t(processId), &status, WNOHANG);
  while (rc < 0 && errno == EINTR) rc = ::waitpid(pid_t(processId), &status, WNOHANG);
  if (rc == 0) return false;
  exitStatus = rc < 0 ? kUnknownExitStatus : exitStatusOf(status);
  return true;
}

void releaseProgram(int32_t processId) {
  if (processId > 0) state().children.push_back(processId);
}

namespace {

std::string inQuotes(std::string_view utf8) { return "\"" + std::string(utf8) + "\""; }

// Headless runs start nothing; they say what a window run would have started.
void reportNotStarted(const std::vector<std::string>& argv) {
  std::string line = "lumora: headless, not started:";
  for (const std::string& a : argv) line += " " + inQuotes(a);
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Starts a program without waiting (headless: reports it instead, id 0).
bool launchOrReport(const std::vector<std::string>& argv, int32_t& processId, std::string& error) {
  processId = 0;
  if (backend() == Backend::Headless) {
    reportNotStarted(argv);
    return true;
  }
  return launchProgram(argv, processId, error);
}

// The program a command line names: a file of the game folder first (any
// case, either separator), else a bare name left for PATH. Names that are
// absolute or climb out of the game folder are refused.
bool locateProgram(const std::string& cp932Name, std::string& program, std::string& error) {
  std::string normalised;
  if (!normaliseGameName(cp932Name, normalised, error)) return false;
  std::string host = findFile(normalised);
  if (!host.empty()) {
    program = std::filesystem::absolute(host).lexically_normal().string();
    return true;
  }
  if (normalised.find('/') != std::string::npos) {
    error = inQuotes(cp932ToUtf8(cp932Name)) + ": no such program in the game folder";
    return false;
  }
  program = cp932ToUtf8(normalised);
  return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
  });
}

// An address the opener may have: a known scheme, something after it, and
// no control characters.
bool isOpenableAddress(std::string_view target) {
  bool known = std::any_of(std::begin(kOpenSchemes), std::end(kOpenSchemes), [&](std::string_view scheme) {
    return target.size() > scheme.size() && startsWithIgnoringCase(target, scheme);
  });
  return known && std::none_of(target.begin(), target.end(), [](char c) {
           return (unsigned char)c < 0x20 || c == 0x7F;
         });
}

}  // namespace

bool startProgram(std::string_view cp932CommandLine, int32_t& processId, std::string& error) {
  processId = 0;
  std::vector<std::string> args = splitCommandLine(cp932CommandLine);
  if (args.empty()) {
    error = "empty command line";
    return false;
  }
  std::vector<std::string> argv(1);
  if (!locateProgram(args[0], argv[0], error)) return false;
  for (size_t i = 1; i < args.size(); ++i) argv.push_back(cp932ToUtf8(args[i]));
  return launchOrReport(argv, processId, error);
}

bool openWithDefaultHandler(std::string_view cp932Target, std::string& error) {
  std::string argument;
  if (isOpenableAddress(cp932Target)) {
    argument = cp932ToUtf8(cp932Target);
  } else {
    std::string host, why;
    if (!resolveGameFile(cp932Target, FileAccess::Read, host, why)) {
      error = "not an http, https or mailto address nor a file of the game: " + why;
      return false;
    }
    argument = std::filesystem::absolute(host).lexically_normal().string();
  }
  // The opener is collected when it ends; nobody waits for it.
  int32_t processId = 0;
  if (!launchOrReport({kOpener, argument}, processId, error)) return false;
  releaseProgram(processId);
  return true;
}

}  // namespace plat
