// Helpers for the script-logic tests: an Engine holding a script text, the
// report a reader raises, and whole games run through the lumora binary.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "platform/platform.h"

namespace scripttest {

// An engine whose script is `text` plus the final line feed (and the NUL of
// std::string), positioned at its start.
inline std::unique_ptr<Engine> engineWith(std::string_view text) {
  auto e = std::make_unique<Engine>();
  e->script.text = std::string(text) + "\n";
  e->loop.scriptPos = 0;
  return e;
}

// Replaces the script and rewinds, keeping variables and declarations.
inline void setScript(Engine& e, std::string_view text) {
  e.script.text = std::string(text) + "\n";
  e.loop.scriptPos = 0;
}

struct Report {
  bool raised = false;
  std::string title;    // UTF-8
  std::string message;  // CP932: the body up to the blank line
};

// Runs `f` and returns the script error it reports, if any.
template <class F>
Report reportOf(F&& f) {
  Report r;
  try {
    f();
  } catch (const ScriptError& err) {
    r.raised = true;
    r.title = err.title;
    r.message = err.body.substr(0, err.body.find("\n\n"));
  }
  return r;
}

// The message as the engine holds it: CP932 bytes.
inline std::string cp932(std::string_view utf8) { return plat::utf8ToCp932(utf8); }

// ---- whole games through the binary

// The parts of a --dump-state file the logic tests look at.
struct StateDump {
  int exitStatus = -1;       // process status
  std::string title, message;  // exit.title, exit.message (UTF-8)
  std::map<int, int64_t> numVars;
  std::map<int, std::string> strVars;  // UTF-8
  int callDepth = -1;
  int64_t num(int n) const { auto it = numVars.find(n); return it == numVars.end() ? 0 : it->second; }
  std::string str(int n) const { auto it = strVars.find(n); return it == strVars.end() ? "" : it->second; }
};

inline StateDump parseDump(const std::string& text) {
  StateDump d;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return d;
  d.exitStatus = j["exit"].value("status", -1);
  d.title = j["exit"].value("title", "");
  d.message = j["exit"].value("message", "");
  d.callDepth = j.value("callDepth", -1);
  for (const auto& [key, value] : j["numVars"].items()) d.numVars[std::stoi(key)] = value.get<int64_t>();
  for (const auto& [key, value] : j["strVars"].items()) d.strVars[std::stoi(key)] = value.get<std::string>();
  return d;
}

// Runs the game in `dir` headless and returns its dump.
inline StateDump runGame(const std::filesystem::path& dir, const std::string& extraArgs = "") {
  std::filesystem::path dump = std::filesystem::temp_directory_path() /
                               ("lumora_dump_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                "_" + dir.filename().string() + ".json");
  std::filesystem::remove(dump);
  std::filesystem::path status = dump;
  status.replace_extension(".status");
  std::string command = "\"" + std::string(LUMORA_BINARY) + "\" \"" + dir.string() + "\" --headless --max-ms 600000 " +
                        extraArgs + " --dump-state \"" + dump.string() + "\" >/dev/null 2>&1; echo $? >\"" +
                        status.string() + "\"";
  std::system(command.c_str());
  std::ifstream in(dump);
  std::stringstream text;
  text << in.rdbuf();
  StateDump d = parseDump(text.str());
  std::ifstream statusIn(status);
  d.exitStatus = -1;
  statusIn >> d.exitStatus;  // the process status: a crash shows as 128 + signal
  return d;
}

// Writes `script` (UTF-8 here, CP932 on disk) as 0.txt of a fresh folder.
inline std::filesystem::path writeGame(const std::string& name, std::string_view scriptUtf8) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lumora_game_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "0.txt", std::ios::binary) << plat::utf8ToCp932(scriptUtf8);
  return dir;
}

inline std::filesystem::path fixtureDir(const std::string& name) {
  return std::filesystem::path(LUMORA_SOURCE_DIR) / "tests" / "fixtures" / name;
}

}  // namespace scripttest
