// The player's settings gathered into envdata's form, and the persistent
// data written with them.
#include "text/environment.h"

#include "engine/engine.h"
#include "platform/platform.h"
#include "save/persistent.h"
#include "save/save_state.h"
#include "sound/sound.h"
#include "text/text_window.h"

namespace {

constexpr int32_t kFullVolume = 100;  // volumes run 0..100; envdata keeps 100 - volume

}  // namespace

// Builds a fresh EnvData on each call from the reading, sound, font and save settings, plus
// whether the platform is currently full screen.
EnvData gatherEnvironment(const Engine& e) {
  EnvData env;
  const ReadingSettings& reading = e.text.reading;
  const SoundState& sound = e.sound;
  env.fullScreen = plat::fullScreen() ? 1 : 0;
  env.soundOn = sound.soundOn;
  env.textSpeedChoice = reading.textSpeedChoice;
  env.pageMode = reading.pageMode;
  env.fontFace = e.text.selectedFace;
  env.cdAudioOn = sound.cdAudioOn;
  env.cdDrive = sound.cdDrive;
  // For example, a voice volume of 70 is stored as 30 and full volume as 0.
  env.voiceAtten = kFullVolume - sound.voiceVolume;
  env.seAtten = kFullVolume - sound.seVolume;
  env.musicSetAtten = kFullVolume - sound.musicVolume;
  env.readTextMode = e.save.readTextMarkingOn;
  env.bgmDownMode = sound.bgmDownMode;
  env.saveDir = e.save.saveDir;
  // A zero automatic-mode time is written as kAutomodeTimeZero, and any other value as it stands.
  env.automodeTime = reading.automodeTime == 0 ? kAutomodeTimeZero : reading.automodeTime;
  return env;
}

// Click waits call this once after a second of waiting.
void savePersistentData(Engine& e) { writePersistentFiles(e, gatherEnvironment(e)); }
