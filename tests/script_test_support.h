// Helpers for the script-logic tests: an Engine holding a script text, the
// report a reader raises, and whole games run through the lumora binary.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

// Reads a JSON string starting at the quote at `pos`; leaves pos after it.
inline std::string jsonString(const std::string& j, size_t& pos) {
  std::string out;
  for (++pos; pos < j.size() && j[pos] != '"'; ++pos) {
    if (j[pos] != '\\') { out += j[pos]; continue; }
    char c = j[++pos];
    if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'r') out += '\r';
    else if (c == 'u') { out += char(std::stoi(j.substr(pos + 1, 4), nullptr, 16)); pos += 4; }
    else out += c;
  }
  ++pos;
  return out;
}

inline std::string jsonField(const std::string& j, const std::string& key) {
  size_t p = j.find("\"" + key + "\": \"");
  if (p == std::string::npos) return "";
  p += key.size() + 4;
  return jsonString(j, p);
}

inline std::string jsonObject(const std::string& j, const std::string& key) {
  size_t p = j.find("\"" + key + "\": {");
  if (p == std::string::npos) return "";
  size_t start = p + key.size() + 5;
  return j.substr(start, j.find('}', start) - start);  // flat objects only
}

inline StateDump parseDump(const std::string& j) {
  StateDump d;
  d.title = jsonField(j, "title");
  d.message = jsonField(j, "message");
  size_t status = j.find("\"status\": ");
  if (status != std::string::npos) d.exitStatus = std::atoi(j.c_str() + status + 10);
  size_t depth = j.find("\"callDepth\": ");
  if (depth != std::string::npos) d.callDepth = std::atoi(j.c_str() + depth + 13);
  std::string nums = jsonObject(j, "numVars");
  for (size_t p = nums.find('"'); p != std::string::npos; p = nums.find('"', p)) {
    int key = std::stoi(jsonString(nums, p));
    p = nums.find(':', p) + 1;
    d.numVars[key] = std::stoll(nums.substr(p));
  }
  // strVars values may hold '}' and '"' escaped; parse pair by pair.
  size_t s = j.find("\"strVars\": {");
  if (s != std::string::npos) {
    size_t p = s + 12;
    while (j[p] != '}') {
      if (j[p] != '"') { ++p; continue; }
      int key = std::stoi(jsonString(j, p));
      p = j.find('"', p);
      d.strVars[key] = jsonString(j, p);
    }
  }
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
