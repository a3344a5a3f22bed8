// The sound subsystem's life: start-up and cycles, the upkeep of every wait
// turn, the voice queries, stopping everything, the restart after a saved
// game is read, the volumes of the dialog, and the state dump.
#include "sound/sound.h"

#include "engine/engine.h"
#include "platform/platform.h"
#include "sound/movie.h"
#include "sound/sound_internal.h"

namespace {

// Everything of one channel stops, on whichever path holds it.
void silenceChannels(Engine& e) {
  for (int32_t ch = 0; ch < kSoundChannels; ++ch) stopSoundChannel(e, ch);
  stopWave(e);
}

const char* musicSourceName(MusicSource source) {
  static const char* const kNames[] = {"none", "bgm", "voice", "midi", "cd"};
  return kNames[int(source)];
}

const char* fadeName(SoundFade fade) {
  static const char* const kNames[] = {"none", "in", "out", "cd"};
  return kNames[int(fade)];
}

const char* loopbgmStateName(plat::LoopbgmState state) {
  static const char* const kNames[] = {"idle", "intro", "loop"};
  return kNames[int(state)];
}

std::string quoted(const std::string& cp932) { return "\"" + plat::jsonEscape(plat::cp932ToUtf8(cp932)) + "\""; }

std::string flag(bool on) { return on ? "true" : "false"; }

// The busy channels: what each holds and how it plays.
std::string channelsJson(const Engine& e, const plat::AudioInfo& info) {
  const SoundState& s = e.sound;
  std::string j = "[";
  for (int32_t ch = 0; ch < kSoundChannels; ++ch) {
    if (s.channelFile[ch].empty()) continue;
    bool looping = s.channelMode[ch] == ChannelMode::Looping;
    bool playing = s.libraryChannel[ch] ? libraryPlaying(e, ch) : info.channels[ch].playing;
    j += std::string(j.size() > 1 ? ", " : "") + "{\"channel\": " + std::to_string(ch) +
         ", \"file\": " + quoted(s.channelFile[ch]) + ", \"playing\": " + flag(playing) +
         ", \"loop\": " + flag(looping) + ", \"gain\": " + std::to_string(info.channels[ch].gain) +
         ", \"library\": " + flag(s.libraryChannel[ch]) + "}";
  }
  return j + "]";
}

}  // namespace

// ---- life

void startSoundDevices(Engine& e) { probeDecoderLibraries(e); }

void startSoundCycle(Engine& e) {
  silenceAllSound(e);
  SoundState& s = e.sound;
  // What belongs to the run, not to a cycle: the configuration, the
  // libraries, the CD mixer and the one notice about CD files.
  SoundState fresh;
  fresh.cdFadeOff = s.cdFadeOff;
  fresh.libraries = s.libraries;
  fresh.cdVolume = s.cdVolume;
  fresh.cdRestoreVolume = s.cdRestoreVolume;
  fresh.cdMissingNoticed = s.cdMissingNoticed;
  s = std::move(fresh);
}

void shutdownSound(Engine& e) {
  SoundState& s = e.sound;
  silenceAllSound(e);
  if (s.libraries.lrogg && s.libraries.finalize) s.libraries.finalize();
  if (s.cdRestoreVolume != -1) s.cdVolume = s.cdRestoreVolume;
}

void silenceAllSound(Engine& e) {
  SoundState& s = e.sound;
  s.fading = SoundFade::None;
  plat::stopLoopbgm();
  s.loopBgmIntro.clear();
  s.loopBgmLoop.clear();
  stopMusicNow(e);
  stopMidi(e);
  plat::stopMusic(0);
  s.musicSource = MusicSource::None;
  deleteTempFile(s.streamTempPath);
  s.cdTrack = kNoCdTrack;
  s.cdLoop = 0;
  silenceChannels(e);
  closeGameMovie(e);
}

void stopAllSound(Engine& e, bool everything) {
  SoundState& s = e.sound;
  stopLoopbgm(e);
  stopCd(e);
  s.cdLoop = s.midiLoop = s.waveLoop = s.musicLoop = 0;
  stopMidi(e);
  if (everything) {
    stopWave(e);
    for (int32_t ch = 0; ch < kSoundChannels; ++ch) {
      if (s.channelMode[ch] == ChannelMode::Looping) stopSoundChannel(e, ch);
    }
  }
  stopMusicNow(e);
  // A reset, a load or the menu's system calls end the movie on show too.
  closeGameMovie(e);
}

// ---- every wait turn

void soundUpkeep(Engine& e) {
  releaseFinishedChannels(e);
  stepMusicLowering(e);
}

bool voiceChannelPlaying(const Engine& e) { return soundChannelPlaying(e, plat::kVoiceChannel); }

bool anyVoicePlaying(const Engine& e) {
  const SoundState& s = e.sound;
  bool voiceMusic = s.voiceViaMusic && (s.musicSource == MusicSource::VoiceViaMusic || s.libraryMusic) && musicSounding(e);
  return voiceChannelPlaying(e) || wavePlaying(e) || voiceMusic;
}

void stopVoiceOnClick(Engine& e) {
  if (e.sound.waveIsVoice && !e.sound.waveFile.empty()) stopWave(e);
}

void stopSoundForProgram(Engine& e) {
  stopMidi(e);
  stopCd(e);
  stopVoiceOnClick(e);
}

// ---- the player's settings

void applyVolumes(Engine& e) {
  const SoundState& s = e.sound;
  setChannelAtten(e, plat::kVoiceChannel, voiceAtten(s));
  for (int32_t ch = 1; ch <= kLastEffectChannel; ++ch) setChannelAtten(e, ch, seAtten(s));
  applyMusicAtten(e, effectiveMusicAtten(e));
}

// ---- a saved game

void restoreSoundAfterLoad(Engine& e) {
  SoundState& s = e.sound;
  SoundState saved = s;
  // What played before the load stops at once; one-shot effects play on.
  s.musicFadeOut = s.cdFadeOut = 0;
  stopAllSound(e, true);
  for (int32_t ch = 0; ch < kSoundChannels; ++ch) {
    if (s.libraryChannel[ch]) stopSoundChannel(e, ch);
  }
  s.musicFadeOut = saved.musicFadeOut;
  s.cdFadeOut = saved.cdFadeOut;
  // Later pieces take the one stream from earlier ones: the music wins over MIDI and CD.
  if (saved.cdTrack > 0) playCd(e, saved.cdTrack, saved.cdLoop);
  if (!saved.midiFile.empty()) playMidi(e, saved.midiFile, saved.midiLoop);
  if (!saved.waveFile.empty() && saved.waveLoop) playWave(e, saved.waveFile, true, false);
  if (!saved.musicFile.empty()) playMusic(e, saved.musicFile, saved.musicLoop, MusicSource::Bgm);
  if (!saved.loopBgmIntro.empty()) startLoopbgm(e, saved.loopBgmIntro, saved.loopBgmLoop);
  s.musicSave = saved.musicSave;
}

// ---- the dump

void appendSoundJson(const Engine& e, std::string& json) {
  const SoundState& s = e.sound;
  plat::AudioInfo info;
  plat::audioInfo(info);
  bool streamPlaying = s.musicSource != MusicSource::None && plat::musicPlaying();
  json += ",\n  \"sound\": {\"device\": " + flag(info.device) + ", \"soundOn\": " + std::to_string(s.soundOn) +
          ", \"volumes\": {\"voice\": " + std::to_string(s.voiceVolume) +
          ", \"se\": " + std::to_string(s.seVolume) + ", \"music\": " + std::to_string(kMaxAtten - musicAtten(s)) +
          ", \"musicSet\": " + std::to_string(s.musicVolume) + "},\n    \"channels\": " +
          channelsJson(e, info) + ",\n    \"music\": {\"file\": " + quoted(s.musicFile) +
          ", \"playing\": " + flag(musicSounding(e)) + ", \"loop\": " + std::to_string(s.musicLoop) +
          ", \"save\": " + std::to_string(s.musicSave) + ", \"volume\": " + std::to_string(info.music.volume) +
          ", \"fade\": \"" + fadeName(s.fading) + "\", \"stream\": \"" + musicSourceName(s.musicSource) +
          "\", \"streamPlaying\": " + flag(streamPlaying) + ", \"library\": " + flag(s.libraryMusic) +
          "},\n    \"loopbgm\": {\"intro\": " + quoted(s.loopBgmIntro) + ", \"loop\": " + quoted(s.loopBgmLoop) +
          ", \"state\": \"" + loopbgmStateName(info.loopbgm) + "\"}, \"midi\": {\"file\": " + quoted(s.midiFile) +
          ", \"loop\": " + std::to_string(s.midiLoop) + "},\n    \"wave\": {\"file\": " + quoted(s.waveFile) +
          ", \"loop\": " + std::to_string(s.waveLoop) + ", \"voice\": " + std::to_string(s.waveIsVoice) +
          ", \"playing\": " + flag(wavePlaying(e)) + "}, \"cd\": {\"track\": " + std::to_string(s.cdTrack) +
          ", \"loop\": " + std::to_string(s.cdLoop) + ", \"volume\": " + std::to_string(s.cdVolume) + "}}";
}
