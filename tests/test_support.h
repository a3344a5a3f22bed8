// Helpers shared by the tests: tiny games written to a temporary folder, the
// lumora binary run on them, and an engine run in process.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/platform.h"

namespace testing_support {

// Converts UTF-8 test text to the CP932 bytes scripts are written in.
inline std::string sjis(const std::string& utf8) { return plat::utf8ToCp932(utf8); }

// A temporary game folder, removed when the object goes.
class TempGame {
 public:
  TempGame() {
    char tmpl[] = "/tmp/lumora-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  ~TempGame() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes a file; `utf8` text is converted to CP932 unless `raw` is set.
  void write(const std::string& name, const std::string& text, bool raw = false) const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    std::ofstream out(path(name), std::ios::binary);
    std::string bytes = raw ? text : sjis(text);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string dir_;
};

struct RunResult {
  int status = -1;          // exit status of lumora
  std::string out, err;     // standard output and error
  nlohmann::json state;     // the --dump-state JSON
};

// Runs the lumora binary headless on a game folder with extra arguments.
inline RunResult runLumora(const TempGame& game, std::vector<std::string> args = {}) {
  std::string outFile = game.path(".out"), errFile = game.path(".err"), stateFile = game.path(".state.json");
  std::string cmd = std::string("'") + LUMORA_BINARY + "' '" + game.dir() + "' --headless --dump-state '" + stateFile + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " >'" + outFile + "' 2>'" + errFile + "' </dev/null";
  RunResult r;
  int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = game.read(".out");
  r.err = game.read(".err");
  std::string json = game.read(".state.json");
  if (!json.empty()) r.state = nlohmann::json::parse(json, nullptr, false);
  return r;
}

// A script fault and the report the run must end in.
struct ReportRow {
  const char* name;
  const char* script;
  const char* title;    // UTF-8
  const char* message;  // UTF-8
};

// Runs `head` + each row's script + "end" as a whole game and checks the
// title and message it ends with.
inline void expectReports(const std::string& head, const std::vector<ReportRow>& rows) {
  for (const ReportRow& r : rows) {
    TempGame game;
    game.write("0.txt", head + r.script + "end\n");
    RunResult run = runLumora(game);
    EXPECT_EQ(run.state["exit"]["title"], r.title) << r.name;
    EXPECT_EQ(run.state["exit"]["message"], r.message) << r.name;
  }
}

// An engine run in this process on the headless backend.
class InProcessGame {
 public:
  explicit InProcessGame(const TempGame& game) {
    plat::Options o;
    o.gameDir = game.dir();
    std::string error;
    initialised_ = plat::init(o, error);
    engine_ = std::make_unique<Engine>();
  }
  ~InProcessGame() { plat::shutdown(); }
  Engine& e() { return *engine_; }

 private:
  bool initialised_ = false;
  std::unique_ptr<Engine> engine_;
};

// The text of a ScriptError's body as UTF-8.
inline std::string bodyUtf8(const ScriptError& err) { return plat::cp932ToUtf8(err.body); }

}  // namespace testing_support
