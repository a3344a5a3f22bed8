// SDL_mixer behind the platform's sound: 52 channels of sound decoded into
// memory (one chunk each, whose volume is the channel's gain), the loop pair
// handed over in the mixer's channel-finished callback, the music stream with
// MIDI through FluidSynth, and the post-mix tap.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio_state.h"
#include "platform/platform.h"

namespace plat {
namespace sdl {
namespace {

constexpr int kMixBufferFrames = 1024;        // ~23 ms: voices start promptly, no underruns
constexpr int kOutputChannels = 2;
constexpr int kMixDecoders = MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC | MIX_INIT_MID;
constexpr int kPlayOnce = 0;                  // SDL_mixer's loop counts: 0 plays once
constexpr int kPlayForever = -1;
constexpr double kCentibelsPerTwentyfold = 2000.0;  // amplitude = 10^(gain / 2000)
constexpr const char* kSoundFonts[] = {       // General MIDI for FluidSynth, first found wins
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
};

Mix_Chunk* gChunks[kMixChannels] = {};        // the decoded sound of each channel (main thread)
Mix_Chunk* gPairLoop = nullptr;               // the loop part, read by the callback under pairLock
Mix_Music* gMusic = nullptr;
bool gMixInitialised = false;

// SDL_mixer's 0..128 volume for a gain in hundredths of a decibel.
int mixVolume(int32_t gain) {
  if (gain <= kSilentGain) return 0;
  long v = std::lround(MIX_MAX_VOLUME * std::pow(10.0, gain / kCentibelsPerTwentyfold));
  return v < 0 ? 0 : v > MIX_MAX_VOLUME ? MIX_MAX_VOLUME : int(v);
}

// The music volume's gain: the channels' law, a quarter decibel per step.
int32_t musicGain(int32_t volume) {
  return volume <= 0 ? kSilentGain : -kGainPerVolumeStep * (kMaxMusicVolume - volume);
}

// The mixer channel each channel's current play is on. Normally its own; once
// the pair has handed over, channel 51's loop plays on mixer channel 50 (see
// onChannelFinished), and a sound then played on channel 50 goes to a spare.
int gMixerChannel[kMixChannels];
constexpr int kSpareMixerChannel = kMixChannels;
constexpr int kMixerChannels = kMixChannels + 1;

// The hand-over, on the mixing thread while the mixer holds its lock. A
// channel restarted from its own finished callback goes on being mixed in the
// same pass, from the sample where the old sound ended; SDL's audio lock is
// recursive, so playing from here is safe. Halts from the main thread come
// here too, but only after the pair state has left Intro.
void SDLCALL onChannelFinished(int channel) {
  if (channel != kLoopIntroChannel) return;
  AudioState& a = audio();
  std::lock_guard<std::mutex> lock(a.pairLock);
  if (a.pairState != LoopbgmState::Intro) return;
  a.pairState = LoopbgmState::Loop;
  if (gPairLoop != nullptr) Mix_PlayChannel(kLoopIntroChannel, gPairLoop, kPlayForever);
}

// A movie's sound, added to the mix after the channels and the music.
AudioPull gMoviePull = nullptr;
void* gMovieContext = nullptr;
std::vector<int16_t> gMovieBuffer;

void addMovieSound(int16_t* samples, int frames) {
  if (gMoviePull == nullptr) return;
  size_t count = size_t(frames) * kOutputChannels;
  if (gMovieBuffer.size() < count) gMovieBuffer.resize(count);
  int got = gMoviePull(gMovieBuffer.data(), frames, gMovieContext);
  for (size_t i = 0; i < size_t(std::max(got, 0)) * kOutputChannels; ++i) {
    samples[i] = int16_t(std::clamp(int32_t(samples[i]) + gMovieBuffer[i], -32768, 32767));
  }
}

void SDLCALL onPostMix(void*, Uint8* stream, int len) {
  const AudioState& a = audio();
  int frames = len / int(kOutputChannels * sizeof(int16_t));
  addMovieSound(reinterpret_cast<int16_t*>(stream), frames);
  if (a.tap) a.tap(reinterpret_cast<const int16_t*>(stream), frames, a.tapContext);
}

void freeChunk(int32_t channel) {
  if (gChunks[channel] == nullptr) return;
  Mix_FreeChunk(gChunks[channel]);  // halts any mixer channel still playing it
  gChunks[channel] = nullptr;
}

void setSoundFont() {
  for (const char* path : kSoundFonts) {
    if (SDL_RWops* rw = SDL_RWFromFile(path, "rb")) {
      SDL_RWclose(rw);
      Mix_SetSoundFonts(path);
      return;
    }
  }
}

}  // namespace

bool audioOpen(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  // No format changes allowed: SDL converts, and the tap always sees 16-bit stereo at kAudioRate.
  if (Mix_OpenAudioDevice(kAudioRate, AUDIO_S16SYS, kOutputChannels, kMixBufferFrames, nullptr, 0) != 0) {
    error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_Init(kMixDecoders);  // a decoder that fails to load shows up as a load error later
  gMixInitialised = true;
  setSoundFont();
  Mix_AllocateChannels(kMixerChannels);
  for (int32_t ch = 0; ch < kMixChannels; ++ch) gMixerChannel[ch] = ch;
  Mix_ChannelFinished(onChannelFinished);
  Mix_SetPostMix(onPostMix, nullptr);
  return true;
}

void audioClose() {
  Mix_ChannelFinished(nullptr);
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (int32_t ch = 0; ch < kMixChannels; ++ch) freeChunk(ch);
  Mix_HaltMusic();
  if (gMusic) Mix_FreeMusic(gMusic);
  gMusic = nullptr;
  gPairLoop = nullptr;
  Mix_CloseAudio();
  if (gMixInitialised) Mix_Quit();
  gMixInitialised = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool loadChannel(int32_t channel, const std::string& hostPath, uint32_t& lengthMs, std::string& error) {
  freeChunk(channel);
  Mix_Chunk* chunk = Mix_LoadWAV(hostPath.c_str());
  if (chunk == nullptr || chunk->alen == 0) {
    error = "cannot decode " + hostPath + ": " + (chunk ? "no sound data" : Mix_GetError());
    if (chunk) Mix_FreeChunk(chunk);
    return false;
  }
  gChunks[channel] = chunk;
  uint64_t frames = chunk->alen / (kOutputChannels * sizeof(int16_t));
  lengthMs = uint32_t((frames * 1000 + kAudioRate - 1) / kAudioRate);  // rounded up, as the clock model
  return true;
}

void playChannel(int32_t channel, bool loop) {
  if (!gChunks[channel]) return;
  bool pairHasIt = channel == kLoopIntroChannel && audio().pairApplied;
  gMixerChannel[channel] = pairHasIt ? kSpareMixerChannel : channel;
  Mix_PlayChannel(gMixerChannel[channel], gChunks[channel], loop ? kPlayForever : kPlayOnce);
}

void stopChannel(int32_t channel) {
  Mix_HaltChannel(gMixerChannel[channel]);
  gMixerChannel[channel] = channel;
  freeChunk(channel);
}

void setChannelGain(int32_t channel, int32_t gain) {
  // On the chunk, not the mixer channel: the loop part keeps its own gain
  // wherever it plays, and no volume has to move at the hand-over.
  if (gChunks[channel]) Mix_VolumeChunk(gChunks[channel], mixVolume(gain));
}

bool channelSounding(int32_t channel) {
  return gChunks[channel] != nullptr && Mix_Playing(gMixerChannel[channel]) != 0;
}

void startPair(bool introLoaded) {
  AudioState& a = audio();
  Mix_Chunk* loop = gChunks[kLoopBodyChannel];
  {
    std::lock_guard<std::mutex> lock(a.pairLock);
    gPairLoop = loop;
    a.pairState = introLoaded ? LoopbgmState::Intro : LoopbgmState::Loop;
  }
  if (introLoaded) Mix_PlayChannel(kLoopIntroChannel, gChunks[kLoopIntroChannel], kPlayOnce);
  else if (loop) Mix_PlayChannel(kLoopIntroChannel, loop, kPlayForever);  // handed over at once
}

void stopPair() {
  AudioState& a = audio();
  {
    std::lock_guard<std::mutex> lock(a.pairLock);
    gPairLoop = nullptr;
  }
  // The state is already Idle, so these halts start nothing in the callback.
  Mix_HaltChannel(gMixerChannel[kLoopBodyChannel]);
  Mix_HaltChannel(gMixerChannel[kLoopIntroChannel]);
}

// Once the callback has handed over, the intro's sound is released here, on
// the main thread (the mixer channel now plays the loop's chunk, not it).
void syncPair() {
  AudioState& a = audio();
  {
    std::lock_guard<std::mutex> lock(a.pairLock);
    if (a.pairState != LoopbgmState::Loop || a.pairApplied) return;
  }
  freeChunk(kLoopIntroChannel);
  gMixerChannel[kLoopBodyChannel] = kLoopIntroChannel;
  applyPairHandOver(nowMs());
}

bool playMusic(const std::string& hostPath, bool loop, uint32_t fadeInMs, std::string& error) {
  stopMusic(0);
  // The same check as without a device, so a file fails alike on both (and a
  // damaged MIDI file, which FluidSynth would take and play as silence, fails).
  AudioProbe probe;
  if (!probeAudio(hostPath, true, probe, error)) return false;
  gMusic = Mix_LoadMUS(hostPath.c_str());
  if (gMusic == nullptr) {
    error = "cannot play " + hostPath + ": " + Mix_GetError();
    return false;
  }
  applyMusicVolume(audio().music.volume);
  int loops = loop ? kPlayForever : kPlayOnce;
  int rc = fadeInMs > 0 ? Mix_FadeInMusic(gMusic, loops, int(fadeInMs)) : Mix_PlayMusic(gMusic, loops);
  if (rc != 0) {
    error = "cannot play " + hostPath + ": " + Mix_GetError();
    Mix_FreeMusic(gMusic);
    gMusic = nullptr;
    return false;
  }
  return true;
}

void stopMusic(uint32_t fadeOutMs) {
  if (gMusic == nullptr) return;
  // A fade-out ends in a halt by the mixer itself; the music is freed later.
  if (fadeOutMs > 0 && Mix_FadeOutMusic(int(fadeOutMs)) != 0) return;
  Mix_HaltMusic();
  Mix_FreeMusic(gMusic);
  gMusic = nullptr;
}

void applyMusicVolume(int32_t volume) { Mix_VolumeMusic(mixVolume(musicGain(volume))); }

bool musicSounding() { return gMusic != nullptr && Mix_PlayingMusic() != 0; }

MusicFade musicFading() {
  if (!musicSounding()) return MusicFade::None;
  Mix_Fading f = Mix_FadingMusic();
  return f == MIX_FADING_IN ? MusicFade::In : f == MIX_FADING_OUT ? MusicFade::Out : MusicFade::None;
}

void setTap(AudioTap tap, void* context) {
  AudioState& a = audio();
  Mix_SetPostMix(nullptr, nullptr);  // waits for a mix in progress: the old tap is done
  a.tap = tap;
  a.tapContext = context;
  Mix_SetPostMix(onPostMix, nullptr);
}

bool mixerOpen() { return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0; }

void setMovieSound(AudioPull pull, void* context) {
  Mix_SetPostMix(nullptr, nullptr);  // waits for a mix in progress: the old movie is done
  gMoviePull = pull;
  gMovieContext = context;
  Mix_SetPostMix(onPostMix, nullptr);
}

}  // namespace sdl
}  // namespace plat
