// What the tests share: tiny games in temporary folders, whole games run
// through the lumora binary, engines run in this process, the reports a
// script fault raises, and golden frames (a table of frame hashes in
// tests/golden/<table>.txt with the expected frames as PNGs beside it).
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/engine_host.h"
#include "app/startup.h"
#include "engine/engine.h"
#include "graphics/image.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "graphics/surface.h"
#include "platform/platform.h"
#include "engine/commands.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace testkit {

// The CP932 bytes of UTF-8 test text, as scripts and the engine hold them.
inline std::string cp932(std::string_view utf8) { return plat::utf8ToCp932(utf8); }

// Bytes of a file written by hand, field by field: little-endian 32-bit
// numbers and NUL-ended strings, as the save files lay them out.
struct LayoutWriter {
  std::string bytes;
  void i32(int32_t v) {
    for (int k = 0; k < 4; ++k) bytes += char(uint8_t(uint32_t(v) >> (8 * k)));
  }
  void str(const std::string& s) {
    bytes += s;
    bytes += '\0';
  }
};

// Pixel (x, y) of a 24-bit surface, counted from the top.
inline uint8_t* pixel(Surface& s, int32_t x, int32_t y) { return s.bitmap.rowFromTop(y) + size_t(x) * 3; }

// 0xRRGGBB of a pixel of a 24-bit surface.
inline uint32_t rgbAt(Surface& s, int32_t x, int32_t y) {
  const uint8_t* p = pixel(s, x, y);
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

inline std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/lumora-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  TempDir(TempDir&& other) noexcept : dir_(std::move(other.dir_)) { other.dir_.clear(); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// A temporary game folder: its files are written by the test.
class TempGame : public TempDir {
 public:
  TempGame() = default;
  // A game whose 0.txt is `scriptUtf8`.
  explicit TempGame(const std::string& scriptUtf8) { write("0.txt", scriptUtf8); }
  // Writes a file; `utf8` text is converted to CP932 unless `raw` is set.
  void write(const std::string& name, const std::string& text, bool raw = false) const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    std::ofstream out(path(name), std::ios::binary);
    std::string bytes = raw ? text : cp932(text);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  std::string read(const std::string& name) const { return readAll(path(name)); }
};

// ---- whole games through the binary

struct RunResult {
  int status = -1;          // exit status of lumora (128 + signal after a crash)
  std::string out, err;     // standard output and error
  nlohmann::json state;     // the --dump-state JSON
  std::string title, message;  // exit.title and exit.message (UTF-8)
  int callDepth = -1;

  int64_t num(int n) const {
    auto it = state["numVars"].find(std::to_string(n));
    return it == state["numVars"].end() ? 0 : it->get<int64_t>();
  }
  std::string str(int n) const {
    auto it = state["strVars"].find(std::to_string(n));
    return it == state["strVars"].end() ? "" : it->get<std::string>();
  }
};

// Runs the lumora binary headless on a game folder with extra arguments.
inline RunResult runGame(const std::string& gameDir, std::vector<std::string> args = {}) {
  TempDir scratch;
  std::string outFile = scratch.path("out"), errFile = scratch.path("err"), stateFile = scratch.path("state.json");
  std::string cmd = std::string("'") + LUMORA_BINARY + "' '" + gameDir + "' --headless --dump-state '" + stateFile + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " >'" + outFile + "' 2>'" + errFile + "' </dev/null";
  RunResult r;
  int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = readAll(outFile);
  r.err = readAll(errFile);
  std::string json = readAll(stateFile);
  if (!json.empty()) r.state = nlohmann::json::parse(json, nullptr, false);
  if (r.state.is_object()) {
    r.title = r.state["exit"].value("title", "");
    r.message = r.state["exit"].value("message", "");
    r.callDepth = r.state.value("callDepth", -1);
  }
  return r;
}

inline RunResult runGame(const TempGame& game, std::vector<std::string> args = {}) {
  return runGame(game.dir(), std::move(args));
}

// Runs a game kept under tests/fixtures with its save folder in a temporary
// folder, so no run writes into the fixture.
inline RunResult runFixture(const std::string& name, std::vector<std::string> args = {}) {
  TempDir saves;
  args.push_back("--save-dir");
  args.push_back(saves.dir());
  return runGame(std::string(LUMORA_SOURCE_DIR) + "/tests/fixtures/" + name, std::move(args));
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
    TempGame game(head + r.script + "end\n");
    RunResult run = runGame(game);
    EXPECT_EQ(run.title, r.title) << r.name;
    EXPECT_EQ(run.message, r.message) << r.name;
  }
}

// ---- engines in this process

// An engine run in this process on the headless backend, its save folder a
// temporary one.
class InProcessGame {
 public:
  explicit InProcessGame(const std::string& gameDir) {
    plat::Options o;
    o.gameDir = gameDir;
    o.saveDir = saves_.dir();
    std::string error;
    initialised_ = plat::init(o, error);
    engine_ = makeEngine();
  }
  explicit InProcessGame(const TempGame& game) : InProcessGame(game.dir()) {}
  ~InProcessGame() {
    engine_.reset();
    plat::shutdown();
  }
  Engine& e() { return *engine_; }

 private:
  TempDir saves_;
  bool initialised_ = false;
  EnginePtr engine_;
};

// An engine whose script is `text` plus the final line feed (and the NUL of
// std::string), positioned at its start.
inline EnginePtr engineWith(std::string_view text) {
  EnginePtr e = makeEngine();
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

// Runs the built-in command `name` on `args` (UTF-8) and returns its report.
inline Report commandReport(Engine& e, const char* name, const std::string& argsUtf8) {
  setScript(e, cp932(argsUtf8));
  return reportOf([&] { findCommand(e, name)(e); });
}

// ---- golden frames

struct Frame {
  int32_t width = 0, height = 0, stride = 0;
  std::vector<uint8_t> pixels;  // displaySurface bytes, bottom-up
};

inline Frame frameOf(const Surface& s) { return Frame{s.bitmap.width, s.bitmap.height, s.bitmap.stride, s.bitmap.pixels}; }

// Writes a 24-bit picture whose pixel (x, y from the top) is colour(x, y) as 0xRRGGBB.
inline void writePicture(const std::string& hostPath, int32_t w, int32_t h,
                         const std::function<uint32_t(int32_t, int32_t)>& colour) {
  Surface s;
  createSurface(s, w, h, 24);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* p = s.bitmap.rowFromTop(y) + x * 3;
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
    }
  plat::writeImageFile(hostPath, {s.bitmap.pixels.data(), w, h, s.bitmap.stride});
}

// The pictures of the golden scenes (320 × 240 screens): two backgrounds, a
// leftup sprite on a magenta key, an alpha character and a 32 × 32 mask ramp.
inline void writeScenePictures(const TempGame& game) {
  writePicture(game.path("a.bmp"), 320, 240, [](int32_t x, int32_t y) {
    return (y / 30) % 2 ? 0x3050A0u : 0x6080D0u + uint32_t(x / 40) * 0x000800u;
  });
  writePicture(game.path("b.bmp"), 320, 240, [](int32_t x, int32_t y) {
    const int32_t dx = x - 200, dy = y - 100;
    return dx * dx + dy * dy < 50 * 50 ? 0xF0E060u : 0xC06030u + uint32_t(x / 64) * 0x000010u;
  });
  writePicture(game.path("s.bmp"), 40, 40, [](int32_t x, int32_t y) {
    return (x - 20) * (x - 20) + (y - 20) * (y - 20) < 18 * 18 ? 0x20C040u : 0xFF00FFu;
  });
  // Alpha character 60 × 120: colour left, mask right (0 opaque), half-transparent band.
  writePicture(game.path("c.bmp"), 120, 120, [](int32_t x, int32_t y) {
    if (x < 60) return y < 30 ? 0xF0C0A0u : 0x8020A0u;
    const int32_t mx = x - 60;
    const bool inside = mx > 10 && mx < 50;
    const uint32_t m = inside ? (y > 90 ? 128u : 0u) : 255u;
    return m * 0x010101u;
  });
  writePicture(game.path("mask.bmp"), 32, 32, [](int32_t x, int32_t y) { return uint32_t((x + y) * 4) * 0x010101u; });
  plat::invalidateDirectoryCache();
}

// Runs the game in process until its virtual clock reaches `stopAtMs` (-1:
// to its end) and returns the display then.
inline Frame runFrameAt(const TempGame& game, int64_t stopAtMs) {
  InProcessGame run(game);
  Engine& e = run.e();
  e.policy.maxMs = stopAtMs;
  runProgram(e);
  return frameOf(e.screen.displaySurface);
}

// Runs the game in process with `input` as its --input events until the
// virtual clock reaches `stopAtMs`; `inspect` (when given) sees the engine
// then. Saves go into the game folder, where a later run finds them. Returns
// the display then.
inline Frame frameWithInput(const TempGame& game, const std::string& input, int64_t stopAtMs,
                            const std::function<void(Engine&)>& inspect = nullptr) {
  game.write("input.txt", input);
  plat::Options o;
  o.gameDir = game.dir();
  o.saveDir = game.dir();
  o.inputFile = game.path("input.txt");
  std::string error;
  EXPECT_TRUE(plat::init(o, error)) << error;
  Frame frame;
  {
    EnginePtr e = makeEngine();
    e->policy.maxMs = stopAtMs;
    runProgram(*e);
    if (inspect) inspect(*e);
    frame = frameOf(e->screen.displaySurface);
  }
  plat::shutdown();
  return frame;
}

// A 320x240 game over a dark background whose text window holds 12 x 8
// cells of 20 x 20 from (8, 8), running `body`: the display at 3 s, when a
// page of text has been typed out (the golden frames of text layouts).
inline Frame smallWindowFrame(TempGame& game, const std::string& body) {
  game.write("0.txt", ";mode320\n*define\ngame\n*start\nbg \"#203040\",1\n"
                      "setwindow 8,8,12,8,20,20,2,6,0,1,1,#808080,0,0,319,239\n" + body + "\nend\n");
  return frameWithInput(game, "wait 5000\n", 3000);
}

// The clock when the game reaches the first line that starts with `marker`
// (the game is run once cut there).
inline int64_t clockAfter(const TempGame& game, const std::string& marker) {
  const std::string script = game.read("0.txt");
  const size_t at = script.find("\n" + cp932(marker));
  TempGame cut;
  for (const auto& entry : std::filesystem::directory_iterator(game.dir()))
    std::filesystem::copy(entry.path(), cut.path(entry.path().filename().string()));
  cut.write("0.txt", script.substr(0, at + 1) + "end\n", true);
  InProcessGame run(cut);
  runProgram(run.e());
  return plat::nowMs();
}

// True when `f` shows `still` moved by (dx, dy), black where it left.
inline bool isShifted(const Frame& f, const std::vector<uint8_t>& still, int32_t dx, int32_t dy) {
  for (int32_t y = 0; y < f.height; ++y)
    for (int32_t x = 0; x < f.width; ++x) {
      const int32_t sx = x - dx, sy = y - dy;
      const uint8_t* got = f.pixels.data() + size_t(f.height - 1 - y) * f.stride + x * 3;
      const bool inside = sx >= 0 && sy >= 0 && sx < f.width && sy < f.height;
      for (int32_t ch = 0; ch < 3; ++ch) {
        const uint8_t want = inside ? still[size_t(f.height - 1 - sy) * f.stride + sx * 3 + ch] : 0;
        if (got[ch] != want) return false;
      }
    }
  return true;
}

inline uint64_t frameHash(const Frame& f) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (uint8_t b : f.pixels) h = (h ^ b) * 1099511628211ull;
  return h;
}

// A table of {name, hash} in tests/golden/<table>.txt, the expected frames in
// tests/golden/<table>/<name>.png. A mismatch writes the actual frame and
// names the first differing pixel. With LUMORA_UPDATE_GOLDEN=1 in the
// environment the table and the expected PNGs are rewritten from the frames
// seen (look at them before committing).
class GoldenTable {
 public:
  explicit GoldenTable(const std::string& table)
      : dir_(std::filesystem::path(LUMORA_SOURCE_DIR) / "tests" / "golden"), table_(table),
        update_(std::getenv("LUMORA_UPDATE_GOLDEN") != nullptr) {
    std::ifstream in(dir_ / (table + ".txt"));
    std::string name, hash;
    while (in >> name >> hash) expected_[name] = hash;
  }
  ~GoldenTable() {
    if (!update_) return;
    for (const auto& [name, hash] : seen_) expected_[name] = hash;
    std::ofstream out(dir_ / (table_ + ".txt"));
    for (const auto& [name, hash] : expected_) out << name << " " << hash << "\n";
  }

  void check(const std::string& name, const Frame& f) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(frameHash(f)));
    seen_[name] = hash;
    const std::filesystem::path expectedPng = dir_ / table_ / (name + ".png");
    if (update_) {
      std::filesystem::create_directories(dir_ / table_);
      plat::writeImageFile(expectedPng.string(), {f.pixels.data(), f.width, f.height, f.stride});
      return;
    }
    auto it = expected_.find(name);
    if (it != expected_.end() && it->second == hash) return;
    const std::string actual = std::filesystem::temp_directory_path() / ("lumora-golden-" + table_ + "-" + name + ".png");
    plat::writeImageFile(actual, {f.pixels.data(), f.width, f.height, f.stride});
    ADD_FAILURE() << name << ": frame hash " << hash << " is not the golden "
                  << (it == expected_.end() ? "(none recorded)" : it->second) << "; actual frame in " << actual
                  << ", expected in " << expectedPng.string() << firstDifference(expectedPng, f);
  }

 private:
  static std::string firstDifference(const std::filesystem::path& expectedPng, const Frame& f) {
    const std::string bytes = readAll(expectedPng);
    Surface want;
    bool alpha = false;
    std::string reason;
    if (bytes.empty() || !decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1, want, alpha, reason))
      return "";
    if (want.bitmap.width != f.width || want.bitmap.height != f.height) return "; the expected frame has another size";
    for (int32_t y = 0; y < f.height; ++y)
      for (int32_t x = 0; x < f.width; ++x) {
        const uint8_t* got = f.pixels.data() + size_t(f.height - 1 - y) * f.stride + x * 3;
        const uint8_t* exp = want.bitmap.rowFromTop(y) + x * 3;
        if (got[0] != exp[0] || got[1] != exp[1] || got[2] != exp[2]) {
          std::ostringstream s;
          s << "; first differing pixel (" << x << ", " << y << "): BGR " << int(got[0]) << "," << int(got[1]) << ","
            << int(got[2]) << " instead of " << int(exp[0]) << "," << int(exp[1]) << "," << int(exp[2]);
          return s.str();
        }
      }
    return "; the pixels are the same (only the hash table differs)";
  }

  std::filesystem::path dir_;
  std::string table_;
  bool update_;
  std::map<std::string, std::string> expected_, seen_;
};

// A headless engine in this process with a 640 x 480 screen and the text
// state of a new game; click waits are answered and the window counts as
// shown, so no window effect runs inside a test.
class TextEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.reset();  // one platform at a time
    run_ = std::make_unique<InProcessGame>(game_);
    Engine& en = e();
    en.script.text = "\n";
    en.input.answerClicks = true;
    createScreenBuffers(en.screen, 640, 480);
    startTextCycle(en);
    en.scene.window.windowVisible = 1;
  }
  Engine& e() { return run_->e(); }
  // Runs a command on an argument text (UTF-8 here, CP932 to the engine).
  Report command(const char* name, const std::string& args);
  // Shows a display line (UTF-8 here, CP932 to the engine).
  Report show(const std::string& utf8Line);

  TempGame game_;
  std::unique_ptr<InProcessGame> run_;
};

inline Report TextEngineTest::command(const char* name, const std::string& args) {
  setScript(e(), cp932(args));
  return reportOf([&] { findCommand(e(), name)(e()); });
}

inline Report TextEngineTest::show(const std::string& utf8Line) {
  const std::string line = cp932(utf8Line);
  return reportOf([&] { showTextLine(e(), line, 0); });
}

}  // namespace testkit
