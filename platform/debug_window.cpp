// The debug window's state, shared by both backends: the SDL window draws it
// as a panel (platform/sdl/sdl_ui.cpp); headless, its texts go to stderr.
#include <cstdio>

#include "platform/platform_state.h"

namespace plat {

void openDebugWindow() { state().debug.open = true; }

bool debugWindowOpen() { return state().debug.open; }

void setDebugText(std::string_view utf8, std::string_view addedUtf8) {
  PlatformState& s = state();
  s.debug.text.assign(utf8);
  if (s.backend != Backend::Headless || !s.options.traceToStderr) return;
  std::string line;
  for (char c : addedUtf8) {
    if (c != '\r') line += c;
  }
  std::fprintf(stderr, "[trace] %s\n", line.c_str());
}

bool debugStepChecked() {
  if (state().backend == Backend::Headless) headlessApplyStepEvents();
  return state().debug.stepChecked;
}

}  // namespace plat
