// The 52 sound channels as the script sees them (0 voice, 1-49 effects, 50-51
// the loop pair), on the platform's mixer or in "lrogg.dll"; the plain wave
// player beside them; the system voices; volumes turned into gain.
#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "platform/platform.h"
#include "sound/sound_internal.h"

namespace {

constexpr int32_t kLastReleasedChannel = 48;  // finished one-shot plays of 0-48 are released by the upkeep

// The attenuation a play on the channel takes: the voice's, the effects',
// or (the loop pair) none: those keep the gain they were given.
bool attenOfKind(const SoundState& s, int32_t channel, int32_t& atten) {
  if (channel == plat::kVoiceChannel) return atten = voiceAtten(s), true;
  if (channel <= kLastEffectChannel) return atten = seAtten(s), true;
  return false;
}

// The name ends in "ogg" as written: the ogg decoder library takes it.
bool endsInOgg(const std::string& name) { return name.size() >= 3 && name.compare(name.size() - 3, 3, "ogg") == 0; }

// Loads a found file into a platform channel, through "oggdec.dll" for an ogg
// file when the game ships one.
bool loadFound(Engine& e, int32_t channel, const std::string& name, const SoundFile& f, std::string& reason) {
  std::string decoded;
  if (e.sound.libraries.oggdec && endsInOgg(name) && !decodeWithOggdec(e, f.hostPath, decoded, reason)) return false;
  bool ok = plat::loadChannel(channel, decoded.empty() ? f.hostPath : decoded, reason);
  deleteTempFile(decoded);
  return ok;
}

}  // namespace

int32_t gainOf(int32_t atten) { return atten == kMaxAtten ? plat::kSilentGain : -plat::kGainPerVolumeStep * atten; }

int32_t musicVolumeOf(int32_t atten) { return std::clamp(kMaxAtten - atten, 0, plat::kMaxMusicVolume); }

bool checkChannel(int32_t channel, const char* command) {
  if (channel >= 0 && channel < kSoundChannels) return true;
  soundWarning(std::string(command) + ": there is no sound channel " + std::to_string(channel) + " (0-" +
               std::to_string(kSoundChannels - 1) + "); nothing happens");
  return false;
}

bool soundsMayStart(const Engine& e) { return e.sound.soundOn && (!e.input.skipMode || e.sound.waveDemo); }

void stopSoundChannel(Engine& e, int32_t channel) {
  SoundState& s = e.sound;
  if (s.libraryChannel[channel]) libraryClose(e, channel);
  plat::stopChannel(channel);
  s.libraryChannel[channel] = 0;
  s.channelFile[channel].clear();
  s.channelMode[channel] = ChannelMode::Idle;
  // Stopping a channel of the loop pair ends the pair.
  if (channel >= plat::kLoopIntroChannel && plat::loopbgmState() == plat::LoopbgmState::Idle) {
    s.loopBgmIntro.clear();
    s.loopBgmLoop.clear();
  }
}

bool loadSoundChannel(Engine& e, int32_t channel, const std::string& name) {
  SoundState& s = e.sound;
  stopSoundChannel(e, channel);
  if (name.empty()) return false;
  if (libraryOpen(e, channel, name)) {
    s.libraryChannel[channel] = 1;
    s.channelFile[channel] = name;
    return true;
  }
  SoundFile f;
  if (!resolveSoundFile(e, name, SoundRoute::Channel, f)) return false;
  std::string reason;
  bool ok = loadFound(e, channel, name, f, reason);
  releaseSoundFile(f);
  if (!ok) {
    warnUnplayable(name, reason);
    return false;
  }
  s.channelFile[channel] = name;
  return true;
}

void playSoundChannel(Engine& e, int32_t channel, bool loop) {
  SoundState& s = e.sound;
  if (s.channelFile[channel].empty()) return;
  s.channelMode[channel] = loop ? ChannelMode::Looping : ChannelMode::Once;
  int32_t atten = 0;
  bool ofKind = attenOfKind(s, channel, atten);
  if (s.libraryChannel[channel]) {
    if (ofKind) libraryVolume(e, channel, gainOf(atten));
    libraryPlay(e, channel, loop);
    return;
  }
  if (ofKind) plat::setChannelGain(channel, gainOf(atten));
  plat::playChannel(channel, loop);
}

void playOnChannel(Engine& e, int32_t channel, const std::string& name, bool loop) {
  stopSoundChannel(e, channel);
  if (name.empty() || !soundsMayStart(e)) return;
  if (loadSoundChannel(e, channel, name)) playSoundChannel(e, channel, loop);
}

void setChannelAtten(Engine& e, int32_t channel, int32_t atten) {
  if (e.sound.libraryChannel[channel]) libraryVolume(e, channel, gainOf(atten));
  else plat::setChannelGain(channel, gainOf(atten));
}

bool soundChannelPlaying(const Engine& e, int32_t channel) {
  const SoundState& s = e.sound;
  if (!s.libraryChannel[channel]) return plat::channelPlaying(channel);
  // A looping play never counts as playing.
  return s.channelMode[channel] == ChannelMode::Once && libraryPlaying(e, channel);
}

void releaseFinishedChannels(Engine& e) {
  SoundState& s = e.sound;
  for (int32_t ch = 0; ch <= kLastReleasedChannel; ++ch) {
    if (s.channelMode[ch] == ChannelMode::Once && !soundChannelPlaying(e, ch)) stopSoundChannel(e, ch);
  }
}

void playSystemVoice(Engine& e, const std::string& name) { playOnChannel(e, kSystemVoiceChannel, name, false); }

// ---- the wave player

void playWave(Engine& e, const std::string& name, bool loop, bool isVoice) {
  SoundState& s = e.sound;
  stopWave(e);
  if (name.empty() || !soundsMayStart(e)) return;
  SoundFile f;
  if (!resolveSoundFile(e, name, SoundRoute::Wave, f)) return;
  std::string reason;
  bool ok = plat::loadChannel(plat::kWaveChannel, f.hostPath, reason);
  releaseSoundFile(f);
  if (!ok) {
    warnUnplayable(name, reason);
    return;
  }
  s.waveFile = name;
  s.waveLoop = loop;
  s.waveIsVoice = isVoice;
  plat::playChannel(plat::kWaveChannel, loop);
}

void stopWave(Engine& e) {
  SoundState& s = e.sound;
  s.waveLoop = 0;
  plat::stopChannel(plat::kWaveChannel);
  s.waveFile.clear();
}

bool wavePlaying(const Engine& e) { return !e.sound.waveFile.empty() && plat::channelPlaying(plat::kWaveChannel); }

void playButtonSound(Engine& e, int32_t channel, const std::string& name) {
  if (checkChannel(channel, "exbtn")) playOnChannel(e, channel, name, false);
}

void stopButtonSound(Engine& e, int32_t channel) {
  if (checkChannel(channel, "exbtn")) stopSoundChannel(e, channel);
}
