// The player's settings from envdata, replayed through the menu commands
// that set them in the first place.
#include "app/environment.h"

#include <algorithm>

#include "app/app.h"
#include "app/events.h"
#include "app/menu.h"
#include "engine/engine.h"
#include "save/persistent.h"
#include "sound/sound.h"
#include "text/text_window.h"

namespace {

constexpr int32_t kFullVolume = 100;  // envdata keeps 100 - volume

int32_t volumeOf(int32_t attenuation) { return std::clamp(kFullVolume - attenuation, 0, kFullVolume); }

// The Font-menu entry of a face: the default entry for the default face (or
// none), the entry whose face matches otherwise, -1 when none does.
int32_t fontItemOf(Engine& e, const std::string& face) {
  if (face.empty() || face == e.text.defaultFace) return kMenuDefaultFont;
  listFontFaces(e);
  const std::vector<std::string>& names = e.app.menu.fontNames;
  auto it = std::find(names.begin(), names.end(), face);
  return it == names.end() ? -1 : int32_t(it - names.begin());
}

void replayMenuChoices(Engine& e, const EnvData& env) {
  if (env.fullScreen) runMenuCommand(e, kMenuFullScreen);
  if (!env.soundOn) runMenuCommand(e, kMenuSoundOff);
  runMenuCommand(e, kMenuSpeedSlow + std::clamp(env.textSpeedChoice, 0, 2));
  if (env.pageMode) runMenuCommand(e, kMenuPageAtATime);
  if (!env.cdAudioOn) runMenuCommand(e, kMenuCdOff);
  if (!env.readTextMode) runMenuCommand(e, kMenuMarkReadOff);
  int32_t font = fontItemOf(e, env.fontFace);
  if (font >= 0) runMenuCommand(e, font);
}

}  // namespace

void applyEnvironment(Engine& e) {
  EnvData env;
  if (!readEnvData(env)) return;
  replayMenuChoices(e, env);
  SoundState& sound = e.sound;
  sound.voiceVolume = volumeOf(env.voiceAtten);
  sound.seVolume = volumeOf(env.seAtten);
  sound.musicVolume = volumeOf(env.musicSetAtten);
  sound.bgmDownMode = env.bgmDownMode;
  sound.cdDrive = env.cdDrive;
  applyVolumes(e);
  // The save folder came from the early read, before the define block,
  // whose `savedir` (when it has one) stands.
  if (env.automodeTime == kAutomodeTimeZero) e.text.reading.automodeTime = 0;
  else if (env.automodeTime != 0) e.text.reading.automodeTime = env.automodeTime;
}
