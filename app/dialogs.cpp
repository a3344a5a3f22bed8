// The settings dialogs of the menu bar and the About box: each reads its
// values from the player's settings and writes them back.
#include "app/dialogs.h"

#include <algorithm>

#include "app/app.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "text/text_window.h"

namespace {

plat::Slider slider(const char* label, int32_t min, int32_t max, int32_t value, bool enabled = true) {
  plat::Slider s;
  s.label = label;
  // A range given backwards is still a range.
  s.min = std::min(min, max);
  s.max = std::max(min, max);
  s.value = std::clamp(value, s.min, s.max);
  s.enabled = enabled;
  return s;
}

}  // namespace

// Each move of a slider reaches the mixer at once.
void volumeDialog(Engine& e) {
  SoundState& st = e.sound;
  std::vector<plat::Slider> sliders = {
      slider("音声", 0, 100, st.voiceVolume),
      slider("効果音", 0, 100, st.seVolume),
      slider("音楽", 0, 100, st.musicVolume, !st.musicSliderOff),
  };
  auto apply = [&e, &st](const std::vector<plat::Slider>& v) {
    st.voiceVolume = v[0].value;
    st.seVolume = v[1].value;
    if (v[2].enabled) st.musicVolume = v[2].value;
    applyVolumes(e);
  };
  plat::sliderDialog("ボリューム", sliders, apply);
  apply(sliders);
}

// The current text speed within the script's range; a move sets it and the
// slow menu speed.
void textSpeedDialog(Engine& e) {
  ReadingSettings& st = e.text.reading;
  int32_t& speed = e.text.window.speed;
  std::vector<plat::Slider> sliders = {slider("文字速度", st.textSpeedMin, st.textSpeedMax, speed)};
  const int32_t shown = sliders[0].value;
  bool moved = false;  // opening the dialog changes nothing
  plat::sliderDialog("文字速度", sliders, [&st, &speed, &moved, shown](const std::vector<plat::Slider>& v) {
    moved |= v[0].value != shown;
    if (!moved) return;
    speed = v[0].value;
    st.menuSpeeds[0] = v[0].value;
  });
}

void autoSpeedDialog(Engine& e) {
  ReadingSettings& st = e.text.reading;
  std::vector<plat::Slider> sliders = {slider("オートモード速度", st.automodeMin, st.automodeMax, st.automodeTime)};
  plat::sliderDialog("オートモード速度", sliders, [](const std::vector<plat::Slider>&) {});
  st.automodeTime = sliders[0].value;
}

void cdDriveDialog(Engine& e) {
  SoundState& st = e.sound;
  std::vector<std::string> drives = plat::cdDrives();
  std::vector<std::string> choices = {"デフォルト"};
  int32_t selected = 0;
  for (const std::string& d : drives) {
    if (d == st.cdDrive) selected = int32_t(choices.size());
    choices.push_back(d);
  }
  int32_t chosen = plat::choiceDialog("演奏ドライブ選択", "CD-DAを演奏するドライブ", choices, selected);
  if (chosen < 0 || chosen >= int32_t(choices.size())) return;
  st.cdDrive = chosen == 0 ? "" : choices[size_t(chosen)];
  replayCdTrack(e);
}

void aboutBox(Engine& e) {
  std::string text = plat::cp932ToUtf8(e.app.versionText1) + "\n" + plat::cp932ToUtf8(e.app.versionText2);
  plat::messageBox("バージョン情報", text, plat::Buttons::Ok, plat::Icon::Information);
}
