// Program entry of lumora: the command line, the backend, the run, and what
// is written at exit (screenshot, state dump).
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/app.h"
#include "app/cli.h"
#include "app/dump_state.h"
#include "app/engine_host.h"
#include "app/menu.h"
#include "app/startup.h"
#include "graphics/image.h"
#include "graphics/screen.h"
#include "platform/platform.h"
#include "sound/movie.h"
#include "sound/sound.h"
#include "text/text_output.h"
#include "text/text_window.h"
#include "ui/choices.h"

namespace {

constexpr int64_t kHeadlessDefaultMaxMs = 3600 * 1000;  // a headless run never waits for ever

bool isDirectory(const std::string& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

// Hands the command line's choices to the records that act on them; false
// when the transcript cannot be written.
bool applyRunOptions(Engine& e, const CommandLine& cl, bool headless) {
  RunOptions& o = e.app.options;
  o = cl.run;
  o.headless = headless;
  e.policy = cl.policy;
  if (o.headless && e.policy.maxMs < 0) e.policy.maxMs = kHeadlessDefaultMaxMs;
  e.input.answerClicks = o.autoClick;
  e.choices.answers = o.choices;
  if (o.transcriptPath == "-") {
    e.text.transcript = stdout;
  } else if (!o.transcriptPath.empty()) {
    e.text.transcript = std::fopen(o.transcriptPath.c_str(), "w");
    if (!e.text.transcript) {
      std::fprintf(stderr, "lumora: cannot write %s\n", o.transcriptPath.c_str());
      return false;
    }
  }
  return true;
}

// What is written when the run is over: the rest of the transcript, the
// screenshot and the state dump.
void writeExitFiles(Engine& e) {
  const RunOptions& o = e.app.options;
  if (e.app.exitInfo.status == 3) std::fprintf(stderr, "lumora: run limit reached\n");
  endTranscriptLine(e);
  if (!o.screenshotPath.empty()) {
    const Surface& d = e.screen.displaySurface;
    // A movie playing on is part of what the window shows.
    plat::FrameView shown = movieOnShow(e) ? plat::shownFrame()
                                           : plat::FrameView{d.bitmap.pixels.data(), d.bitmap.width, d.bitmap.height,
                                                             d.bitmap.stride};
    if (!plat::writeImageFile(o.screenshotPath, shown)) {
      std::fprintf(stderr, "lumora: cannot write the screenshot %s\n", o.screenshotPath.c_str());
    }
  }
  if (!o.dumpStatePath.empty()) listFontFaces(e);  // the dump shows the whole menu bar
  if (!o.dumpStatePath.empty() && !writeStateDump(e, o.dumpStatePath)) {
    std::fprintf(stderr, "lumora: cannot write the state dump %s\n", o.dumpStatePath.c_str());
  }
  if (e.text.transcript && e.text.transcript != stdout) std::fclose(e.text.transcript);
  e.text.transcript = nullptr;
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
  po.traceToStderr = cl.run.trace;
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

  EnginePtr engine = makeEngine();
  Engine& e = *engine;
  if (!applyRunOptions(e, cl, po.backend == plat::Backend::Headless)) {
    plat::shutdown();
    return 2;
  }
  int status = runProgram(e);
  writeExitFiles(e);
  shutdownSound(e);  // after the dump, which shows what was sounding at the end
  plat::shutdown();
  return status;
}
