// The platform's sound API: the bookkeeping of channels, the loop pair and the
// music that both implementations share, dispatched to SDL_mixer when a device
// is open and to the clock model otherwise; CD track lookup and the snapshot.
#include <cstdio>
#include <fstream>

#include "platform/audio_state.h"
#include "platform/platform_state.h"

namespace plat {
namespace {

// Each CD track is looked up with these extensions in turn, and the first one found wins.
constexpr const char* kCdExtensions[] = {"ogg", "mp3", "wav", "flac"};  // tried in this order

bool validChannel(int32_t channel) { return channel >= 0 && channel < kMixChannels; }
// These are the two channels the loop pair uses (intro, then body). Direct use of them goes
// through releasePairFor.
bool pairChannel(int32_t channel) { return channel == kLoopIntroChannel || channel == kLoopBodyChannel; }

// Gains below kSilentGain or above kFullGain are pinned to the nearest bound.
int32_t clampGain(int32_t gain) { return gain < kSilentGain ? kSilentGain : gain > kFullGain ? kFullGain : gain; }

// Here the pair state is read and written only under pairLock, because a hand-over on the mixing
// thread may change it.
LoopbgmState pairState() {
  AudioState& a = audio();
  std::lock_guard<std::mutex> lock(a.pairLock);
  return a.pairState;
}

void setPairState(LoopbgmState next) {
  AudioState& a = audio();
  std::lock_guard<std::mutex> lock(a.pairLock);
  a.pairState = next;
}

// A missing or unreadable file gets the same reason on both implementations.
bool readable(const std::string& hostPath, std::string& error) {
  // Opening the file up front makes the device and the clock model fail with the same message.
  std::ifstream in(hostPath, std::ios::binary);
  if (in) return true;
  error = "cannot open " + hostPath;
  return false;
}

// Brings the pair's slots up to date with a hand-over that happened on the
// mixing thread (or, for the clock model, whose time has come).
void syncPair() {
  if (audio().device) sdl::syncPair();
  else headless::syncPair();
}

bool channelSounding(int32_t channel) {
  return audio().device ? sdl::channelSounding(channel) : headless::channelSounding(channel);
}

// Empties a slot (its gain stays: it belongs to the channel, not the sound).
void releaseSlot(int32_t channel) {
  ChannelSlot& slot = audio().channels[channel];
  if (audio().device && slot.loaded) sdl::stopChannel(channel);
  // The slot goes back to its empty state but keeps its gain, so a new load on the channel plays
  // at the level the script set.
  int32_t gain = slot.gain;
  slot = ChannelSlot{};
  slot.gain = gain;
}

// Loads a file into an emptied slot; the pair's own loads come here directly.
bool loadSlot(int32_t channel, const std::string& hostPath, std::string& error) {
  // Loading always empties the slot first. When the read or the load fails, the channel is left
  // empty rather than holding its old sound.
  releaseSlot(channel);
  if (!readable(hostPath, error)) return false;
  uint32_t lengthMs = 0;
  bool ok = audio().device ? sdl::loadChannel(channel, hostPath, lengthMs, error)
                           : headless::loadChannel(channel, hostPath, lengthMs, error);
  if (!ok) return false;
  ChannelSlot& slot = audio().channels[channel];
  slot.file = hostPath;
  slot.loaded = true;
  slot.lengthMs = lengthMs;
  if (audio().device) sdl::setChannelGain(channel, slot.gain);
  return true;
}

// Direct use of a pair channel while the pair runs: channel 51 belongs to it
// throughout, channel 50 during the intro only (after the hand-over it is free
// and empty: stopping it then is harmless, a sound played on it sounds beside the loop).
void releasePairFor(int32_t channel) {
  if (!pairChannel(channel)) return;
  syncPair();
  LoopbgmState now = pairState();
  // The body channel is owned in every state but Idle; the intro channel is owned only in Intro.
  bool owned = channel == kLoopBodyChannel ? now != LoopbgmState::Idle : now == LoopbgmState::Intro;
  if (owned) stopLoopbgm();
}

bool musicSounding() { return audio().device ? sdl::musicSounding() : headless::musicSounding(); }

// A fade-out that has run its course ends the music for good.
void syncMusic() {
  MusicSlot& m = audio().music;
  // Nothing happens unless a fade-out was started and the music has since gone quiet. Then the
  // slot is cleared, keeping the volume setting.
  if (!m.stopping || musicSounding()) return;
  if (audio().device) sdl::stopMusic(0);
  int32_t volume = m.volume;
  m = MusicSlot{};
  m.volume = volume;
}

}  // namespace

AudioState& audio() {
  // Like the rest of the platform layer: one sound output per process.
  static AudioState s;
  return s;
}

void audioInit() {
  AudioState& a = audio();
  // The slots, the music and the pair start empty, with the device closed. Only the Sdl backend
  // then tries to open one, and a failure leaves sound timed on the clock model.
  for (ChannelSlot& slot : a.channels) slot = ChannelSlot{};
  a.music = MusicSlot{};
  setPairState(LoopbgmState::Idle);
  a.pairApplied = false;
  a.device = false;
  if (state().backend != Backend::Sdl) return;
  std::string error;
  if (sdl::audioOpen(error)) {
    a.device = true;
    return;
  }
  std::fprintf(stderr, "lumora: no audio device (%s); sound is silent and timed on the clock\n", error.c_str());
}

void audioShutdown() {
  AudioState& a = audio();
  // The pair and the music stop before the slots are released, and the tap is dropped before the
  // device closes.
  stopLoopbgm();
  stopMusic(0);
  for (int32_t ch = 0; ch < kMixChannels; ++ch) releaseSlot(ch);
  a.tap = nullptr;
  a.tapContext = nullptr;
  if (a.device) sdl::audioClose();
  a.device = false;
}

// Applies what happened at the intro's end: the intro slot empties (keeping its gain), and the
// body counts as started and looping from introEndMs.
void applyPairHandOver(uint32_t introEndMs) {
  AudioState& a = audio();
  int32_t gain = a.channels[kLoopIntroChannel].gain;
  a.channels[kLoopIntroChannel] = ChannelSlot{};
  a.channels[kLoopIntroChannel].gain = gain;
  ChannelSlot& body = a.channels[kLoopBodyChannel];
  body.started = body.loaded;
  body.loop = true;
  body.startMs = introEndMs;
  a.pairApplied = true;
}

bool loadChannel(int32_t channel, const std::string& hostPath, std::string& error) {
  if (!validChannel(channel)) {
    error = "no sound channel " + std::to_string(channel);
    return false;
  }
  // Taking a pair channel for a single sound stops the pair first, whenever the pair still owns
  // that channel.
  releasePairFor(channel);
  return loadSlot(channel, hostPath, error);
}

bool playChannel(int32_t channel, bool loop) {
  if (!validChannel(channel)) return false;
  releasePairFor(channel);
  ChannelSlot& slot = audio().channels[channel];
  if (!slot.loaded) return false;
  slot.started = true;
  slot.loop = loop;
  slot.startMs = nowMs();
  if (audio().device) sdl::playChannel(channel, loop);
  return true;
}

void stopChannel(int32_t channel) {
  if (!validChannel(channel)) return;
  releasePairFor(channel);
  releaseSlot(channel);
}

void setChannelGain(int32_t channel, int32_t gain) {
  if (!validChannel(channel)) return;
  syncPair();
  audio().channels[channel].gain = clampGain(gain);
  // The clamped gain is stored even without a device, so a later load on the channel applies it.
  if (audio().device) sdl::setChannelGain(channel, clampGain(gain));
}

bool channelPlaying(int32_t channel) {
  if (!validChannel(channel)) return false;
  syncPair();
  const ChannelSlot& slot = audio().channels[channel];
  // A looping sound never counts as playing here, and neither does one not started or finished.
  return slot.started && !slot.loop && channelSounding(channel);
}

uint32_t channelLengthMs(int32_t channel) {
  if (!validChannel(channel)) return 0;
  syncPair();
  return audio().channels[channel].lengthMs;
}

bool startLoopbgm(const std::string& introPath, const std::string& loopPath, int32_t gain, std::string& error) {
  AudioState& a = audio();
  stopLoopbgm();
  // Both pair channels take the same clamped gain before loading, since loadSlot keeps each slot's
  // gain.
  a.channels[kLoopIntroChannel].gain = a.channels[kLoopBodyChannel].gain = clampGain(gain);
  std::string introError, loopError;
  bool introOk = loadSlot(kLoopIntroChannel, introPath, introError);
  bool loopOk = loadSlot(kLoopBodyChannel, loopPath, loopError);
  // If the intro fails and the loop loads, the error is the intro's reason. If both fail, it reads
  // "intro reason; loop reason". If both load, it is the loop's empty reason.
  error = introOk ? loopError : loopOk ? introError : introError + "; " + loopError;
  // With only one half loaded the pair still starts, and startPair is told whether the intro is
  // there. The call returns false all the same.
  if (!introOk && !loopOk) return false;
  a.pairApplied = false;
  ChannelSlot& intro = a.channels[kLoopIntroChannel];
  intro.started = introOk;
  intro.startMs = nowMs();
  if (a.device) sdl::startPair(introOk);
  else headless::startPair(introOk);
  syncPair();
  return introOk && loopOk;
}

void stopLoopbgm() {
  AudioState& a = audio();
  // The state goes Idle first, so releasePairFor and loopbgmState see the pair as gone.
  setPairState(LoopbgmState::Idle);
  if (a.device) sdl::stopPair();
  a.pairApplied = false;
  releaseSlot(kLoopBodyChannel);
  releaseSlot(kLoopIntroChannel);
}

LoopbgmState loopbgmState() {
  syncPair();
  return pairState();
}

bool playMusic(const std::string& hostPath, bool loop, uint32_t fadeInMs, std::string& error) {
  stopMusic(0);
  if (!readable(hostPath, error)) return false;
  MusicSlot& m = audio().music;
  uint32_t lengthMs = 0;
  // Only the clock model reports a length; with a device, lengthMs stays 0.
  bool ok = audio().device ? sdl::playMusic(hostPath, loop, fadeInMs, error)
                           : headless::loadMusic(hostPath, lengthMs, error);
  if (!ok) return false;
  m.file = hostPath;
  m.started = true;
  m.loop = loop;
  m.lengthMs = lengthMs;
  m.startMs = nowMs();
  m.fadeInMs = fadeInMs;
  return true;
}

void stopMusic(uint32_t fadeOutMs) {
  MusicSlot& m = audio().music;
  syncMusic();
  // A fade starts only when music is sounding and no fade is already running. Any other case,
  // fadeOutMs 0 included, stops at once and clears the slot except its volume.
  if (m.started && fadeOutMs > 0 && !m.stopping && musicSounding()) {
    m.stopping = true;
    m.fadeOutStartMs = nowMs();
    m.fadeOutMs = fadeOutMs;
    if (audio().device) sdl::stopMusic(fadeOutMs);
    return;
  }
  if (audio().device) sdl::stopMusic(0);
  int32_t volume = m.volume;
  m = MusicSlot{};
  m.volume = volume;
}

void setMusicVolume(int32_t volume) {
  MusicSlot& m = audio().music;
  // The volume is clamped to 0..kMaxMusicVolume and stored even without a device.
  m.volume = volume < 0 ? 0 : volume > kMaxMusicVolume ? kMaxMusicVolume : volume;
  if (audio().device) sdl::applyMusicVolume(m.volume);
}

bool musicPlaying() {
  syncMusic();
  return audio().music.started && musicSounding();
}

std::string musicFile() {
  syncMusic();
  return audio().music.file;
}

std::string findCdTrack(int32_t track, const std::string& base) {
  if (track < 1 || track > kMaxCdTracks) return {};
  for (const char* ext : kCdExtensions) {
    char name[32];
    // Track 7 is looked up as cd/track07.ogg, then .mp3, .wav and .flac, each through findFile
    // under base.
    std::snprintf(name, sizeof name, "cd/track%02d.%s", int(track), ext);
    std::string path = findFile(name, base);
    if (!path.empty()) return path;
  }
  return {};
}

int32_t cdTrackCount(const std::string& base) {
  // The count goes down from the highest track, so it is the highest track number found, with any
  // gaps below it included.
  for (int32_t track = kMaxCdTracks; track >= 1; --track) {
    if (!findCdTrack(track, base).empty()) return track;
  }
  return 0;
}

void audioInfo(AudioInfo& out) {
  AudioState& a = audio();
  syncPair();
  syncMusic();
  out.device = a.device;
  for (int32_t ch = 0; ch < kMixChannels; ++ch) {
    const ChannelSlot& slot = a.channels[ch];
    ChannelInfo& info = out.channels[ch];
    info.file = slot.file;
    info.playing = slot.started && channelSounding(ch);
    info.loop = slot.started && slot.loop;
    info.gain = slot.gain;
    info.lengthMs = slot.lengthMs;
  }
  const MusicSlot& m = a.music;
  out.music.file = m.file;
  out.music.playing = m.started && musicSounding();
  out.music.loop = m.loop;
  out.music.volume = m.volume;
  // Fading is None whenever no music was started, without asking either implementation.
  out.music.fading = !m.started ? MusicFade::None
                     : a.device ? sdl::musicFading() : headless::musicFading();
  out.loopbgm = pairState();
}

bool audioDeviceOpen() { return audio().device; }

// With a device the tap goes to the mixer. Otherwise it is kept in the state, where audioShutdown
// clears it.
void setAudioTap(AudioTap tap, void* context) {
  AudioState& a = audio();
  if (a.device) {
    sdl::setTap(tap, context);
    return;
  }
  a.tap = tap;
  a.tapContext = context;
}

}  // namespace plat
