// Program entry of lumora: the command line, the backend, the run, and what
// is written at exit (screenshot, state dump).
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/cli.h"
#include "app/dump_state.h"
#include "app/startup.h"
#include "platform/platform.h"

namespace {

constexpr int64_t kHeadlessDefaultMaxMs = 3600 * 1000;  // a headless run never waits for ever

bool isDirectory(const std::string& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine cl;
  std::string error;
  if (!parseCommandLine(argc, argv, cl, error)) {
    std::fprintf(stderr, "lumora: %s\n%s", error.c_str(), usageText());
    return 2;
  }
  if (cl.showHelp) { std::fputs(usageText(), stdout); return 0; }
  if (cl.showVersion) { std::puts("lumora 0.1 (Lumora Version 2.75)"); return 0; }
  if (!isDirectory(cl.gameDir)) {
    std::fprintf(stderr, "lumora: %s is not a folder\n", cl.gameDir.c_str());
    return 2;
  }

  plat::Options po;
  po.gameDir = cl.gameDir;
  po.saveDir = cl.saveDir;
  po.inputFile = cl.inputFile;
  po.framesDir = cl.framesDir;
  po.scale = cl.scale;
  po.fullscreen = cl.fullscreen;
  po.backend = cl.headless ? plat::Backend::Headless : plat::Backend::Sdl;
  bool fellBack = false;
  if (po.backend == plat::Backend::Sdl && !plat::displayAvailable()) fellBack = true;
  if (!fellBack && !plat::init(po, error)) {
    if (po.backend != plat::Backend::Sdl) {
      std::fprintf(stderr, "lumora: %s\n", error.c_str());
      return 2;
    }
    std::fprintf(stderr, "lumora: %s\n", error.c_str());
    plat::shutdown();
    fellBack = true;
  }
  if (fellBack) {
    std::fprintf(stderr, "lumora: no display is available; running headless with --auto, the story text follows\n");
    po.backend = plat::Backend::Headless;
    cl.run.autoClick = true;
    if (cl.run.transcriptPath.empty()) cl.run.transcriptPath = "-";
    if (!plat::init(po, error)) {
      std::fprintf(stderr, "lumora: %s\n", error.c_str());
      return 2;
    }
  }

  auto engine = std::make_unique<Engine>();
  Engine& e = *engine;
  e.options = cl.run;
  e.options.headless = po.backend == plat::Backend::Headless;
  if (e.options.headless && e.options.maxMs < 0) e.options.maxMs = kHeadlessDefaultMaxMs;
  if (e.options.transcriptPath == "-") {
    e.transcript = stdout;
  } else if (!e.options.transcriptPath.empty()) {
    e.transcript = std::fopen(e.options.transcriptPath.c_str(), "w");
    if (!e.transcript) {
      std::fprintf(stderr, "lumora: cannot write %s\n", e.options.transcriptPath.c_str());
      plat::shutdown();
      return 2;
    }
  }

  int status = runProgram(e);

  if (e.exitInfo.status == 3) std::fprintf(stderr, "lumora: run limit reached\n");
  if (!e.options.screenshotPath.empty()) {
    const Surface& d = e.screen.displaySurface;
    if (!plat::writeImageFile(e.options.screenshotPath,
                              {d.bitmap.pixels.data(), d.bitmap.width, d.bitmap.height, d.bitmap.stride})) {
      std::fprintf(stderr, "lumora: cannot write the screenshot %s\n", e.options.screenshotPath.c_str());
    }
  }
  if (!e.options.dumpStatePath.empty() && !writeStateDump(e, e.options.dumpStatePath)) {
    std::fprintf(stderr, "lumora: cannot write the state dump %s\n", e.options.dumpStatePath.c_str());
  }
  if (e.transcript && e.transcript != stdout) std::fclose(e.transcript);
  plat::shutdown();
  return status;
}
