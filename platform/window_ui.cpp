// The menu bar, full screen and the settings dialogs: each call goes to the
// backend; the headless forms keep the menu as data and print the dialogs.
#include <unistd.h>

#include <cstdio>

#include "platform/platform_state.h"
#include "platform/sdl/sdl_window.h"

namespace plat {
namespace {

// What the headless window remembers of its menu and display.
struct HeadlessWindow {
  uint64_t run = 0;              // PlatformState::runNumber of the run it belongs to
  std::vector<MenuItem> bar;
  bool attached = false;
  bool fullScreen = false;       // starts as --fullscreen says
};

// The window of the current run: a run in the same process (tests,
// fuzzing) starts from a fresh window.
HeadlessWindow& headlessWindow() {
  static HeadlessWindow w;
  if (w.run != state().runNumber) {
    w = HeadlessWindow{};
    w.run = state().runNumber;
    w.fullScreen = state().options.fullscreen;
  }
  return w;
}

// The scripted answer waiting for a question, when there is one.
bool takeScriptedAnswer(Answer& answer) {
  PlatformState& s = state();
  if (s.script.empty() || !s.script.front().isAnswer) return false;
  answer = s.script.front().answer;
  s.script.pop_front();
  return true;
}

}  // namespace

void setMenuBar(const std::vector<MenuItem>& bar, bool attached) {
  if (state().backend == Backend::Sdl) {
    sdl::setMenuBar(bar, attached);
    return;
  }
  headlessWindow().bar = bar;
  headlessWindow().attached = attached;
}

bool setFullScreen(bool on) {
  if (state().backend == Backend::Sdl) return sdl::setFullScreen(on);
  headlessWindow().fullScreen = on;
  return true;
}

bool fullScreen() {
  if (state().backend == Backend::Sdl) return sdl::fullScreen();
  return headlessWindow().fullScreen;
}

void sliderDialog(std::string_view title, std::vector<Slider>& sliders,
                  const std::function<void(const std::vector<Slider>&)>& onChange) {
  if (state().backend == Backend::Sdl) {
    sdl::sliderDialog(title, sliders, onChange);
    return;
  }
  std::fprintf(stderr, "[%.*s]", int(title.size()), title.data());
  for (const Slider& s : sliders) {
    std::fprintf(stderr, " %s=%d (%d-%d%s)", s.label.c_str(), s.value, s.min, s.max, s.enabled ? "" : ", off");
  }
  std::fputc('\n', stderr);
  onChange(sliders);
}

int32_t choiceDialog(std::string_view title, std::string_view label, const std::vector<std::string>& choices,
                     int32_t selected) {
  if (state().backend == Backend::Sdl) return sdl::choiceDialog(title, label, choices, selected);
  std::fprintf(stderr, "[%.*s] %.*s:", int(title.size()), title.data(), int(label.size()), label.data());
  for (size_t i = 0; i < choices.size(); ++i) {
    std::fprintf(stderr, " %s%s", int32_t(i) == selected ? "*" : "", choices[i].c_str());
  }
  std::fputc('\n', stderr);
  Answer answer = Answer::Ok;
  takeScriptedAnswer(answer);
  return answer == Answer::Cancel || answer == Answer::No ? -1 : selected;
}

std::vector<std::string> cdDrives() {
  std::vector<std::string> drives;
  for (int i = 0; i < 10; ++i) {
    std::string path = "/dev/sr" + std::to_string(i);
    if (::access(path.c_str(), F_OK) == 0) drives.push_back(path);
  }
  return drives;
}

}  // namespace plat
