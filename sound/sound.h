// What the sound subsystem keeps: the player's volume and on/off choices and
// the CD settings. (Playback itself comes with the sound channels.)
#pragma once
#include <cstdint>
#include <string>

struct SoundState {
  int32_t soundOn = 1;                  // the menu's sound on/off
  int32_t cdAudioOn = 1;                // the menu's CD audio on/off
  int32_t voiceVolume = 100, seVolume = 100, musicVolume = 100;  // 0-100, the volume dialog
  int32_t musicSliderOff = 0;           // `delbgmvol`: the volume dialog has no music slider
  std::string cdDrive;                  // device chosen in the CD drive dialog; "" = default
  int32_t cdFadeOff = 0;                // config.txt `cdfadeoff`: CD audio stops at once instead of fading
};
