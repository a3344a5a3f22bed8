// State of the platform's sound shared by its files: what each channel and the
// music hold (kept alike by the SDL mixer and the clock model), the loop
// pair's hand-over state, and the entry points of both implementations.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/audio.h"

namespace plat {

// One mixing channel as the caller sees it; written by the main thread only.
struct ChannelSlot {
  std::string file;          // host path of the loaded sound ("" when empty)
  bool loaded = false;       // holds decoded sound
  bool started = false;      // a play was started and not stopped since
  bool loop = false;         // the current play loops
  int32_t gain = kFullGain;  // hundredths of a decibel
  uint32_t lengthMs = 0;     // decoded length
  uint32_t startMs = 0;      // clock when the play started (clock model)
};

struct MusicSlot {
  std::string file;          // host path ("" when none)
  bool started = false;      // a play was started and not stopped at once since
  bool loop = false;
  int32_t volume = kMaxMusicVolume;
  uint32_t lengthMs = 0;     // clock model: 0 when unknown (the piece plays until stopped)
  uint32_t startMs = 0;      // clock model: when the play started
  uint32_t fadeInMs = 0;     // clock model: length of the fade-in from startMs
  bool stopping = false;     // a fade-out runs (or ran) towards a stop
  uint32_t fadeOutStartMs = 0;
  uint32_t fadeOutMs = 0;
};

struct AudioState {
  bool device = false;                       // SDL_mixer runs; false: the clock model
  ChannelSlot channels[kMixChannels];
  MusicSlot music;
  // The loop pair. `pairState` is changed by the mixer's channel-finished
  // callback on the mixing thread, so it is read and written under `pairLock`
  // only. Rule that keeps the two locks apart: the main thread never calls
  // SDL_mixer while it holds `pairLock` (the mixer holds its own lock around
  // the callback, which then takes `pairLock`).
  std::mutex pairLock;
  LoopbgmState pairState = LoopbgmState::Idle;
  bool pairApplied = false;                  // main thread has moved the slots to the loop part
  AudioTap tap = nullptr;                    // see setAudioTap
  void* tapContext = nullptr;
};

AudioState& audio();

// What a file holds, found without a device (platform/audio_probe.cpp).
struct AudioProbe {
  uint32_t lengthMs = 0;  // 0 when the file does not tell (MIDI)
};
// Checks that a file is sound this layer plays and measures it: WAV through
// our own bounded reader, Ogg Vorbis, MP3, FLAC and AIFF through libavformat,
// MIDI (only when `music`) by its header. False with a reason otherwise.
bool probeAudio(const std::string& hostPath, bool music, AudioProbe& out, std::string& error);

// Starts and ends the sound of the platform (platform/audio.cpp), called by
// plat::init after the backend is up and by plat::shutdown before it goes.
void audioInit();
void audioShutdown();

// Moves the slots of the loop pair to the loop part once the hand-over has
// happened (shared by both implementations; platform/audio.cpp).
void applyPairHandOver(uint32_t introEndMs);

// The clock model (platform/headless/headless_audio.cpp).
namespace headless {
bool loadChannel(int32_t channel, const std::string& hostPath, uint32_t& lengthMs, std::string& error);
bool channelSounding(int32_t channel);
void startPair(bool introLoaded);
void syncPair();
bool loadMusic(const std::string& hostPath, uint32_t& lengthMs, std::string& error);
bool musicSounding();
MusicFade musicFading();
}  // namespace headless

// SDL_mixer (platform/sdl/sdl_audio.cpp).
namespace sdl {
bool audioOpen(std::string& error);
void audioClose();
bool loadChannel(int32_t channel, const std::string& hostPath, uint32_t& lengthMs, std::string& error);
void playChannel(int32_t channel, bool loop);
void stopChannel(int32_t channel);
void setChannelGain(int32_t channel, int32_t gain);
bool channelSounding(int32_t channel);
void startPair(bool introLoaded);
void stopPair();
void syncPair();
bool playMusic(const std::string& hostPath, bool loop, uint32_t fadeInMs, std::string& error);
void stopMusic(uint32_t fadeOutMs);
void applyMusicVolume(int32_t volume);
bool musicSounding();
MusicFade musicFading();
// Swaps the tap under the mixer's lock, so an old one is never called after this returns.
void setTap(AudioTap tap, void* context);
// The mixer has an output open.
bool mixerOpen();
// A source of sound (a movie's) added to the mix: `pull` fills up to `frames`
// frames of 16-bit stereo at the output rate and returns how many it filled.
// Swapped under the mixer's lock; null removes it.
using AudioPull = int (*)(int16_t* samples, int frames, void* context);
void setMovieSound(AudioPull pull, void* context);
}  // namespace sdl

}  // namespace plat
