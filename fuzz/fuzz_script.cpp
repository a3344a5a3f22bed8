// Fuzz target: arbitrary bytes as a game's script, run through loading, the
// label table, the define block and the game loop on the headless backend,
// under a step and virtual-time limit. Every fault must end in a report.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/startup.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "app/engine_host.h"

namespace {

constexpr int64_t kMaxSteps = 20000;
constexpr int64_t kMaxVirtualMs = 60000;

// The game folder of this process; the platform is started once.
const std::filesystem::path& gameFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("lumora_fuzz_script_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    plat::Options options;
    options.backend = plat::Backend::Headless;
    options.gameDir = dir.string();
    std::string error;
    if (!plat::init(options, error)) std::abort();
    return dir;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& dir = gameFolder();
  {
    std::ofstream out(dir / "0.txt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  std::filesystem::remove(dir / "gloval.sav");
  plat::invalidateDirectoryCache();
  auto e = makeEngine();
  e->input.answerClicks = true;
  e->policy.maxSteps = kMaxSteps;
  e->policy.maxMs = int64_t(plat::nowMs()) + kMaxVirtualMs;
  runProgram(*e);
  return 0;
}
