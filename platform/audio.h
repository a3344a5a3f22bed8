// The platform's sound: 52 mixing channels decoded into memory (and one more
// for the plain wave player), the intro-and-loop pair on channels 50 and 51,
// one music stream with fades, CD tracks shipped as files, and a snapshot of it all. SDL_mixer plays it; without a device (the
// headless backend, or no sound card) the same state runs on plat::nowMs.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

constexpr int32_t kAudioChannels = 52;      // the script's: 0 voice, 1-49 effects, 50-51 the loop pair
constexpr int32_t kWaveChannel = 52;        // the plain wave player's own, beside the script's channels
constexpr int32_t kMixChannels = 53;        // every channel mixed: the script's and the wave player's
constexpr int32_t kVoiceChannel = 0;
constexpr int32_t kLoopIntroChannel = 50;   // plays once, then hands over to the loop
constexpr int32_t kLoopBodyChannel = 51;    // loops until stopped
constexpr int32_t kSilentGain = -10000;     // hundredths of a decibel: nothing is heard
constexpr int32_t kFullGain = 0;
constexpr int32_t kGainPerVolumeStep = 25;  // hundredths of a decibel per step below volume 100
constexpr int32_t kMaxMusicVolume = 100;
constexpr int32_t kAudioRate = 44100;       // the device's frames per second (16-bit stereo)
constexpr int32_t kMaxCdTracks = 99;        // cd/track01 … cd/track99

// ---- channels. Files are host paths (archive members are unpacked first).

// Decodes a whole file (WAV in any coding SDL_mixer reads, Ogg Vorbis, MP3,
// FLAC) into a channel, stopping what it held. A missing, damaged or
// unknown file leaves the channel empty and returns false with a reason.
bool loadChannel(int32_t channel, const std::string& hostPath, std::string& error);
// Plays the loaded sound from its start, once or looping; false when the
// channel holds nothing.
bool playChannel(int32_t channel, bool loop);
// Stops the channel and releases its sound.
void stopChannel(int32_t channel);
// Gain in hundredths of a decibel, kSilentGain..kFullGain (clamped); kept
// across loads and plays.
void setChannelGain(int32_t channel, int32_t gain);
// True while a one-shot play is still sounding. A looping play never counts,
// and a finished play stays loaded (the caller decides when to release it).
bool channelPlaying(int32_t channel);
// Length of the loaded sound in milliseconds (0 when empty).
uint32_t channelLengthMs(int32_t channel);

// ---- the intro-and-loop pair (channels 50 and 51)
enum class LoopbgmState { Idle, Intro, Loop };

// Stops any pair, loads both files and starts the intro once; when it ends the
// loop follows without a gap and repeats. An intro that fails to load starts
// the loop at once. Both channels get `gain`. False when either file failed
// (the reason names it); whatever loaded still plays.
bool startLoopbgm(const std::string& introPath, const std::string& loopPath, int32_t gain, std::string& error);
// Stops both channels and releases them.
void stopLoopbgm();
// While the pair runs, channel 51 is its own and so is channel 50 during the
// intro: loading, playing or stopping them directly ends the pair. After the
// hand-over channel 50 is empty and free; a sound on it plays beside the loop.
LoopbgmState loopbgmState();

// ---- music: one stream beside the channels (WAV, Ogg Vorbis, MP3, FLAC, MIDI)
enum class MusicFade { None, In, Out };

// Replaces the music with a file, once or looping, rising from silence over
// `fadeInMs` (0: at once) to the music volume. MIDI plays through FluidSynth
// with the General MIDI soundfont. False with a reason when it cannot play.
bool playMusic(const std::string& hostPath, bool loop, uint32_t fadeInMs, std::string& error);
// Stops the music at once, or after fading it out over `fadeOutMs`.
void stopMusic(uint32_t fadeOutMs);
// Volume 0..kMaxMusicVolume (clamped), heard as the channels' gain law: a
// quarter decibel down per step below 100, silence at 0. The music goes on
// playing while it changes (also during a fade, which then aims at it).
void setMusicVolume(int32_t volume);
// True while the music sounds (a looping piece until stopped, a fade-out until its end).
bool musicPlaying();
// Host path of the music last started ("" after a stop).
std::string musicFile();

// ---- CD tracks, shipped as cd/trackNN.ogg (or .mp3, .wav, .flac) in the game folder

// Host path of track `track` (1..kMaxCdTracks) below `base` (the game folder
// when empty), "" when no file of it exists.
std::string findCdTrack(int32_t track, const std::string& base = {});
// The highest track number present (0: none). Discs number their tracks from
// 1 and a game may leave out the data track 1, so this is a number, not a count.
int32_t cdTrackCount(const std::string& base = {});

// ---- state, for dumps and tests
struct ChannelInfo {
  std::string file;         // host path of the loaded sound ("" when empty)
  bool playing = false;     // sounding now, looping or not
  bool loop = false;        // the current play loops
  int32_t gain = kFullGain; // hundredths of a decibel
  uint32_t lengthMs = 0;    // decoded length
};
struct MusicInfo {
  std::string file;         // host path ("" when none)
  bool playing = false;     // as musicPlaying()
  bool loop = false;
  int32_t volume = kMaxMusicVolume;
  MusicFade fading = MusicFade::None;
};
struct AudioInfo {
  bool device = false;                      // a real mixer runs (false: the clock model)
  ChannelInfo channels[kMixChannels];
  MusicInfo music;
  LoopbgmState loopbgm = LoopbgmState::Idle;
};
void audioInfo(AudioInfo& out);
// True when SDL_mixer has an output device (with SDL_AUDIODRIVER=dummy too).
bool audioDeviceOpen();

// Sees every buffer the device mixes (interleaved 16-bit stereo at kAudioRate),
// on the mixing thread, after channels and music are added up. For tests and
// measurements; null removes it. Without a device it is never called.
using AudioTap = void (*)(const int16_t* frames, int32_t frameCount, void* context);
void setAudioTap(AudioTap tap, void* context);

}  // namespace plat
