// What the sound subsystem keeps: the player's volume and on/off choices and
// the CD settings. (Playback itself comes with the sound channels.)
#pragma once
#include <cstdint>
#include <string>

struct SoundState {
  // What a saved game restarts (a load stores these; playback follows them).
  std::string musicFile;                // the music playing (`bgm`, `mp3` and their kin)
  int32_t musicLoop = 0;                // it loops
  int32_t musicSave = 0;                // music-save flag: a save records the music file
  std::string midiFile;                 // `play` / `playonce`
  int32_t midiLoop = 0;
  std::string waveFile;                 // `wave` / `waveloop`
  int32_t waveLoop = 0;
  int32_t cdTrack = -1;                 // `play "*n"`; -1 none
  int32_t cdLoop = 0;
  std::string loopBgmIntro, loopBgmLoop;  // the `loopbgm` pair; an empty intro = none
  int32_t voiceViaMusic = 0;            // an `mv` voice used the music path: saves leave the music out
  int32_t bgmDownMode = 0;              // `bgmdownmode`

  int32_t soundOn = 1;                  // the menu's sound on/off
  int32_t cdAudioOn = 1;                // the menu's CD audio on/off
  int32_t voiceVolume = 100, seVolume = 100, musicVolume = 100;  // 0-100, the volume dialog
  int32_t musicSliderOff = 0;           // `delbgmvol`: the volume dialog has no music slider
  std::string cdDrive;                  // device chosen in the CD drive dialog; "" = default
  int32_t cdFadeOff = 0;                // config.txt `cdfadeoff`: CD audio stops at once instead of fading
};
