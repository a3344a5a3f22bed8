// Golden frames for the scene and transition tests: pictures made here, a
// game run in process up to a moment of its virtual clock, and a table of
// frame hashes in tests/golden/ (with the expected frames as PNG beside it,
// so a mismatch can name the first differing pixel).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "graphics/image.h"
#include "graphics/surface.h"
#include "tests/test_support.h"

namespace goldenframes {

struct Frame {
  int32_t width = 0, height = 0, stride = 0;
  std::vector<uint8_t> pixels;  // displaySurface bytes, bottom-up
};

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
inline void writeScenePictures(const testing_support::TempGame& game) {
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
inline Frame runFrameAt(const testing_support::TempGame& game, int64_t stopAtMs) {
  testing_support::InProcessGame run(game);
  Engine& e = run.e();
  e.options.headless = true;
  e.options.maxMs = stopAtMs;
  runProgram(e);
  const Bitmap& b = e.screen.displaySurface.bitmap;
  return Frame{b.width, b.height, b.stride, b.pixels};
}

// The clock when the game reaches the first line that starts with `marker`
// (the game is run once cut there).
inline int64_t clockAfter(const testing_support::TempGame& game, const std::string& marker) {
  const std::string script = game.read("0.txt");
  const size_t at = script.find("\n" + plat::utf8ToCp932(marker));
  testing_support::TempGame cut;
  for (const auto& entry : std::filesystem::directory_iterator(game.dir()))
    std::filesystem::copy(entry.path(), cut.path(entry.path().filename().string()));
  cut.write("0.txt", script.substr(0, at + 1) + "end\n", true);
  testing_support::InProcessGame run(cut);
  run.e().options.headless = true;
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

// A table of {name, hash} in tests/golden/<table>.txt. With
// LUMORA_UPDATE_GOLDEN=1 in the environment the table and the expected PNGs
// are rewritten from the frames seen.
class GoldenTable {
 public:
  explicit GoldenTable(const std::string& table)
      : dir_(std::filesystem::path(__FILE__).parent_path() / "golden"), table_(table),
        update_(std::getenv("LUMORA_UPDATE_GOLDEN") != nullptr) {
    std::ifstream in(dir_ / (table + ".txt"));
    std::string name, hash;
    while (in >> name >> hash) expected_[name] = hash;
  }
  ~GoldenTable() {
    if (!update_) return;
    std::ofstream out(dir_ / (table_ + ".txt"));
    for (const auto& [name, hash] : seen_) out << name << " " << hash << "\n";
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
                  << firstDifference(expectedPng, f);
  }

 private:
  static std::string firstDifference(const std::filesystem::path& expectedPng, const Frame& f) {
    std::ifstream in(expectedPng, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    return "";
  }

  std::filesystem::path dir_;
  std::string table_;
  bool update_;
  std::map<std::string, std::string> expected_, seen_;
};

}  // namespace goldenframes
