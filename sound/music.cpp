// The music paths: the one music stream that `bgm` and its kin, `mv` voices,
// MIDI pieces and CD tracks take in turn (or "lrogg.dll" for the music), the
// `loopbgm` pair on channels 50 and 51, the fades (waits that step the
// volume) and the lowering of the music behind a voice.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "archive/archive.h"
#include "engine/engine.h"
#include "engine/wait.h"
#include "platform/platform.h"
#include "sound/movie.h"
#include "sound/sound_internal.h"

namespace {

constexpr int32_t kSkipFadeDivisor = 8;        // skipping shortens music fades eightfold
constexpr uint32_t kMaxFadeSliceMs = 10;       // a fade looks at the clock at least this often
constexpr int32_t kCdFadeSteps = 100;          // the CD fade goes down in hundredths of the volume
constexpr uint32_t kCdRestoreDelayMs = 1000;   // after a CD fade, the volume returns this much later
constexpr uint32_t kDownStepMs = 8;            // `bgmdownmode` changes the volume at most this often
constexpr int32_t kDownStep = 2;               // attenuation per lowering step
constexpr double kCentibelsPerTwentyfold = 2000.0;  // amplitude = 10^(gain / 2000)

const char* const kCdExtensions[] = {"ogg", "mp3", "wav", "flac"};  // tried in this order

// ---- fades: a wait whose turns move a value from `from` to `to` over `lengthMs`

struct FadeRun {
  uint32_t start = 0;
  uint32_t lengthMs = 0;
  int32_t from = 0, to = 0;
  void (*apply)(Engine& e, int32_t value) = nullptr;
};

int32_t fadeValueAt(const FadeRun& f, uint32_t elapsed) {
  if (elapsed >= f.lengthMs) return f.to;
  return f.from + int32_t(int64_t(f.to - f.from) * elapsed / f.lengthMs);
}

bool fadeTurn(Engine& e, void* context) {
  FadeRun& f = *static_cast<FadeRun*>(context);
  uint32_t elapsed = plat::nowMs() - f.start;
  f.apply(e, fadeValueAt(f, elapsed));
  return elapsed >= f.lengthMs;
}

// Runs a fade as a wait: the game waits for it, the window stays alive, a
// reset ends it early. The last value is applied however it ends.
void runFade(Engine& e, FadeRun& f, SoundFade kind) {
  f.start = plat::nowMs();
  e.sound.fading = kind;
  if (f.lengthMs > 0) {
    WaitRequest r;
    r.reasons = kWaitTime | kWaitTurn;
    r.deadline = f.start + f.lengthMs;
    uint32_t steps = uint32_t(std::max(std::abs(f.to - f.from), 1));
    r.sliceMs = std::clamp<uint32_t>(f.lengthMs / steps, 1, kMaxFadeSliceMs);
    r.turn = fadeTurn;
    r.context = &f;
    waitFor(e, r);
  }
  f.apply(e, f.to);
  e.sound.fading = SoundFade::None;
}

// A music fade's length: eight times shorter while skipping.
uint32_t musicFadeLength(const Engine& e, int32_t ms) {
  if (ms <= 0) return 0;
  return uint32_t(skipping(e.input) ? ms / kSkipFadeDivisor : ms);
}

bool streamHeldBy(const Engine& e, MusicSource source) { return e.sound.musicSource == source; }

bool streamIsMusic(const Engine& e) {
  return streamHeldBy(e, MusicSource::Bgm) || streamHeldBy(e, MusicSource::VoiceViaMusic);
}

// The stream's volume for an attenuation; the CD's volume is its own.
void applyStreamAtten(Engine& e, int32_t atten) {
  if (e.sound.libraryMusic) libraryVolume(e, kLibraryMusicChannel, gainOf(atten));
  if (!streamHeldBy(e, MusicSource::Cd)) plat::setMusicVolume(musicVolumeOf(atten));
}

void applyPairAtten(Engine&, int32_t atten) {
  plat::setChannelGain(plat::kLoopIntroChannel, gainOf(atten));
  plat::setChannelGain(plat::kLoopBodyChannel, gainOf(atten));
}

// Ends whatever holds the stream, so that `source` can take it.
void takeStream(Engine& e, MusicSource source) {
  SoundState& s = e.sound;
  if (s.musicSource == MusicSource::None || s.musicSource == source) return;
  if (streamIsMusic(e)) stopMusicNow(e);
  else if (streamHeldBy(e, MusicSource::Midi)) stopMidi(e);
  else if (streamHeldBy(e, MusicSource::Cd)) {
    plat::stopMusic(0);
    s.musicSource = MusicSource::None;
    deleteTempFile(s.streamTempPath);
    s.cdTrack = kNoCdTrack;
  }
}

// Starts a file on the stream at a volume 0-100; false (with a warning) when it cannot play.
bool startStream(Engine& e, const std::string& name, const SoundFile& f, bool loop, MusicSource source,
                 int32_t volume) {
  SoundState& s = e.sound;
  takeStream(e, source);
  plat::setMusicVolume(volume);
  std::string reason;
  if (!plat::playMusic(f.hostPath, loop, 0, reason)) {
    warnUnplayable(name, reason);
    return false;
  }
  s.musicSource = source;
  s.streamTempPath = f.tempPath;
  return true;
}

void fadeMusicIn(Engine& e) {
  FadeRun f;
  f.lengthMs = musicFadeLength(e, e.sound.musicFadeIn);
  f.from = kMaxAtten;
  f.to = effectiveMusicAtten(e);
  f.apply = applyStreamAtten;
  runFade(e, f, SoundFade::MusicIn);
}

// ---- CD tracks: files cd/trackNN.ogg (.mp3, .wav, .flac), loose or archived

std::string cdTrackName(int32_t track, const char* ext) {
  char name[32];
  std::snprintf(name, sizeof name, "cd\\track%02d.%s", int(track), ext);
  return name;
}

bool archivedCdTrack(const Engine& e, int32_t track, std::string* name) {
  if (!e.archives.archivesEnabled) return false;
  for (const char* ext : kCdExtensions) {
    ArchiveEntry entry;
    std::string archivePath, error;
    if (findArchiveEntry(e.archives, cdTrackName(track, ext), entry, archivePath, error)) {
      if (name) *name = cdTrackName(track, ext);
      return true;
    }
  }
  return false;
}

// The highest track number with a file, loose or archived (0: none).
int32_t cdTrackCount(const Engine& e) {
  int32_t loose = plat::cdTrackCount();
  for (int32_t track = plat::kMaxCdTracks; track > loose; --track) {
    if (archivedCdTrack(e, track, nullptr)) return track;
  }
  return loose;
}

// The stream's volume 0-100 for a value of the CD mixer control (linear amplitude).
int32_t cdStreamVolume(int32_t value) {
  if (value <= 0) return 0;
  double gain = kCentibelsPerTwentyfold * std::log10(double(std::min(value, kCdVolumeMax)) / kCdVolumeMax);
  return std::clamp(int32_t(std::lround(plat::kMaxMusicVolume + gain / plat::kGainPerVolumeStep)), 0,
                    plat::kMaxMusicVolume);
}

void applyCdFadeValue(Engine& e, int32_t value) { applyCdVolume(e, value); }

// Plays the current track's file: a track past the last becomes the last; a
// single track is a data disc and plays nothing.
void startCdTrack(Engine& e) {
  SoundState& s = e.sound;
  int32_t count = cdTrackCount(e);
  if (count == 0) {
    if (!s.cdMissingNoticed) soundWarning("the game has no CD track files (cd/track02.ogg ...); CD audio is silent");
    s.cdMissingNoticed = true;
    return;
  }
  if (count == 1) return;
  int32_t track = std::min(s.cdTrack, count);
  SoundFile f;
  f.hostPath = plat::findCdTrack(track);
  std::string archived;
  if (f.hostPath.empty() && archivedCdTrack(e, track, &archived) && !resolveSoundFile(e, archived, SoundRoute::Music, f)) {
    return;
  }
  if (f.hostPath.empty()) {
    soundWarning("CD track " + std::to_string(track) + " has no file; it stays silent");
    return;
  }
  if (!startStream(e, "CD track " + std::to_string(track), f, s.cdLoop, MusicSource::Cd, cdStreamVolume(s.cdVolume))) {
    releaseSoundFile(f);
  }
}

bool cdPlaying(const Engine& e) { return streamHeldBy(e, MusicSource::Cd) && plat::musicPlaying(); }

// The CD fade: the volume goes down in hundredths over the fade time, the
// track stops, and the volume returns a second later.
void fadeCdOut(Engine& e) {
  FadeRun f;
  f.lengthMs = uint32_t(e.sound.cdFadeOut);
  f.from = e.sound.cdVolume * (kCdFadeSteps - 1) / kCdFadeSteps;
  f.to = e.sound.cdVolume / kCdFadeSteps;
  f.apply = applyCdFadeValue;
  runFade(e, f, SoundFade::CdOut);
}

}  // namespace

// ---- music

int32_t effectiveMusicAtten(const Engine& e) { return e.sound.voiceViaMusic ? voiceAtten(e.sound) : musicAtten(e.sound); }

bool musicSounding(const Engine& e) {
  if (e.sound.libraryMusic) return libraryPlaying(e, kLibraryMusicChannel);
  return streamIsMusic(e) && plat::musicPlaying();
}

void applyMusicAtten(Engine& e, int32_t atten) {
  applyStreamAtten(e, atten);
  applyPairAtten(e, atten);
  applyMovieAtten(e, musicAtten(e.sound));  // the movie takes the music volume as set, never a voice's
}

void playMusic(Engine& e, const std::string& name, bool loop, MusicSource source) {
  SoundState& s = e.sound;
  stopMusic(e);
  if (name.empty()) return;
  bool fadeIn = s.musicFadeIn > 0;
  if (libraryOpen(e, kLibraryMusicChannel, name)) {
    s.libraryMusic = true;
    if (!fadeIn) libraryVolume(e, kLibraryMusicChannel, gainOf(effectiveMusicAtten(e)));
    libraryPlay(e, kLibraryMusicChannel, loop);
  } else {
    SoundFile f;
    if (!resolveSoundFile(e, name, SoundRoute::Music, f)) return;
    if (!startStream(e, name, f, loop, source, fadeIn ? 0 : musicVolumeOf(effectiveMusicAtten(e)))) {
      releaseSoundFile(f);
      return;
    }
  }
  s.musicFile = name;
  s.musicLoop = loop;
  if (fadeIn) fadeMusicIn(e);
}

void stopMusicNow(Engine& e) {
  SoundState& s = e.sound;
  if (s.libraryMusic) libraryClose(e, kLibraryMusicChannel);
  s.libraryMusic = false;
  if (streamIsMusic(e)) {
    plat::stopMusic(0);
    s.musicSource = MusicSource::None;
    deleteTempFile(s.streamTempPath);
  }
  s.musicFile.clear();
  s.musicLoop = 0;
}

void stopMusic(Engine& e) {
  SoundState& s = e.sound;
  // After an `mv` voice the music stops without its fade.
  if (musicSounding(e) && s.musicFadeOut > 0 && !s.voiceViaMusic) {
    FadeRun f;
    f.lengthMs = musicFadeLength(e, s.musicFadeOut);
    f.from = effectiveMusicAtten(e);
    f.to = kMaxAtten;
    f.apply = applyStreamAtten;
    runFade(e, f, SoundFade::MusicOut);
  }
  stopMusicNow(e);
}

// ---- the loop pair

void startLoopbgm(Engine& e, const std::string& intro, const std::string& loop) {
  SoundState& s = e.sound;
  stopLoopbgm(e);
  if (intro.empty()) return;
  s.musicSave = 1;
  SoundFile introFile, loopFile;
  if (!resolveSoundFile(e, intro, SoundRoute::Channel, introFile)) return;
  if (!resolveSoundFile(e, loop, SoundRoute::Channel, loopFile)) {
    releaseSoundFile(introFile);
    return;
  }
  std::string reason;
  bool ok = plat::startLoopbgm(introFile.hostPath, loopFile.hostPath, gainOf(musicAtten(s)), reason);
  releaseSoundFile(introFile);
  releaseSoundFile(loopFile);
  if (!ok) warnUnplayable(intro + " / " + loop, reason);
  if (plat::loopbgmState() == plat::LoopbgmState::Idle) return;
  s.loopBgmIntro = intro;
  s.loopBgmLoop = loop;
}

void stopLoopbgm(Engine& e) {
  SoundState& s = e.sound;
  if (plat::loopbgmState() != plat::LoopbgmState::Idle && s.musicFadeOut > 0) {
    FadeRun f;
    f.lengthMs = musicFadeLength(e, s.musicFadeOut);
    f.from = musicAtten(s);
    f.to = kMaxAtten;
    f.apply = applyPairAtten;
    runFade(e, f, SoundFade::MusicOut);
  }
  plat::stopLoopbgm();
  s.loopBgmIntro.clear();
  s.loopBgmLoop.clear();
}

// ---- MIDI

void playMidi(Engine& e, const std::string& name, bool loop) {
  SoundState& s = e.sound;
  stopMidi(e);
  if (name.empty()) return;
  SoundFile f;
  if (!resolveSoundFile(e, name, SoundRoute::Midi, f)) return;
  if (!startStream(e, name, f, loop, MusicSource::Midi, musicVolumeOf(musicAtten(s)))) {
    releaseSoundFile(f);
    return;
  }
  s.midiFile = name;
  s.midiLoop = loop;
}

void stopMidi(Engine& e) {
  SoundState& s = e.sound;
  if (streamHeldBy(e, MusicSource::Midi)) {
    plat::stopMusic(0);
    s.musicSource = MusicSource::None;
    deleteTempFile(s.streamTempPath);
  }
  s.midiFile.clear();
  s.midiLoop = 0;
}

// ---- CD

void playCd(Engine& e, int32_t track, bool loop) {
  SoundState& s = e.sound;
  if (track <= 0) {
    stopCd(e);
    return;
  }
  if (track == s.cdTrack && cdPlaying(e)) return;
  stopCd(e);
  s.cdTrack = track;
  s.cdLoop = loop;
  if (s.cdAudioOn) startCdTrack(e);
}

void stopCd(Engine& e) {
  SoundState& s = e.sound;
  if (cdPlaying(e) && s.cdFadeOut > 0 && !s.cdFadeOff) {
    fadeCdOut(e);
    plat::stopMusic(0);
    waitUntil(e, plat::nowMs() + kCdRestoreDelayMs);
  }
  if (streamHeldBy(e, MusicSource::Cd)) {
    plat::stopMusic(0);
    s.musicSource = MusicSource::None;
    deleteTempFile(s.streamTempPath);
  }
  s.cdTrack = kNoCdTrack;
}

void applyCdVolume(Engine& e, int32_t volume) {
  if (streamHeldBy(e, MusicSource::Cd)) plat::setMusicVolume(cdStreamVolume(volume));
}

void switchCdAudio(Engine& e, bool on) {
  SoundState& s = e.sound;
  bool wasOn = s.cdAudioOn != 0;
  s.cdAudioOn = on;
  if (!on && streamHeldBy(e, MusicSource::Cd)) {
    // The track stays chosen, to play again when CD audio comes back on.
    plat::stopMusic(0);
    s.musicSource = MusicSource::None;
    deleteTempFile(s.streamTempPath);
  }
  if (on && !wasOn && s.cdTrack > 0) startCdTrack(e);
}

void replayCdTrack(Engine& e) {
  SoundState& s = e.sound;
  if (s.cdTrack <= 0 || !s.cdAudioOn) return;
  if (streamHeldBy(e, MusicSource::Cd)) {
    plat::stopMusic(0);
    s.musicSource = MusicSource::None;
    deleteTempFile(s.streamTempPath);
  }
  startCdTrack(e);
}

// ---- music lowering behind a voice

void stepMusicLowering(Engine& e) {
  SoundState& s = e.sound;
  if (!s.bgmDownMode || s.fading != SoundFade::None || e.loop.quitRequested || e.movie.playing) return;
  uint32_t now = plat::nowMs();
  if (now - s.lastDownStepMs < kDownStepMs) return;
  int32_t setVolume = s.musicVolume;
  if (voiceChannelPlaying(e)) {
    if ((kMaxAtten - musicAtten(s)) * 2 <= setVolume) return;
    s.musicAttenOffset += kDownStep;
    // Fallen below a quarter: back up to half.
    if ((kMaxAtten - musicAtten(s)) * 4 < setVolume) s.musicAttenOffset = (kMaxAtten - setVolume / 2) - musicSetAtten(s);
  } else {
    if (s.musicAttenOffset == 0) return;
    s.musicAttenOffset = std::max(s.musicAttenOffset - kDownStep, 0);
  }
  applyMusicAtten(e, effectiveMusicAtten(e));
  s.lastDownStepMs = now;
}
