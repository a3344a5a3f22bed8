// What the sound subsystem keeps and offers the layers above it: volumes as
// attenuations, music, MIDI, wave, CD and the loop pair with what a saved
// game restarts, fades, the system voices, the decoder libraries; and the
// calls the waits, the window, the start-up cycle and the loader make.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"

struct Engine;

constexpr int32_t kSoundChannels = plat::kAudioChannels;  // 0 voice, 1-49 effects, 50-51 the loop pair
constexpr int32_t kLastEffectChannel = 49;
constexpr int32_t kSystemVoiceChannel = 10;  // click, select and menu voices
constexpr int32_t kMaxSoundPlugins = 50;     // `soundpressplgin` entries
constexpr int32_t kNoCdTrack = -1;
constexpr int32_t kCdVolumeMax = 65535;      // the range of the CD mixer control
constexpr int32_t kDefaultCdFadeOutMs = 1000;
constexpr int32_t kClickVoices = 2;          // line wait, page wait
constexpr int32_t kSelectVoices = 3;         // shown, pointed at, chosen
constexpr int32_t kMenuVoices = 7;           // the right-click menu's sounds

// Which piece holds the one music stream (the mixer has one): starting a
// piece of another kind ends the one before.
enum class MusicSource : int32_t { None, Bgm, VoiceViaMusic, Midi, Cd };

// How a channel's sound plays.
enum class ChannelMode : uint8_t {
  Idle,     // empty, or loaded and not played
  Once,     // a one-shot play (released by the upkeep when it ends)
  Looping,
};

// What a running fade is doing, for the state dump.
enum class SoundFade : int32_t { None, MusicIn, MusicOut, CdOut };

// The call shapes of the decoder libraries found beside the game (C calls;
// bool8 results are one byte, non-zero for yes).
using LroggPlain = void (*)();                                        // Initialize, Finalize
using LroggOpen = uint8_t (*)(int32_t channel, const char* file, int32_t offset, int32_t length);
using LroggPlay = void (*)(int32_t channel, int32_t loop);
using LroggClose = void (*)(int32_t channel);
using LroggIsPlaying = uint8_t (*)(int32_t channel);
using LroggVolume = void (*)(int32_t channel, int32_t gain);         // hundredths of a decibel
using OggOpenProc = int32_t (*)(const char* file, uint16_t* channels, uint32_t* samplesPerSecond,
                                uint32_t* decodedBytes);
using OggDecodeProc = int32_t (*)(void* destination, uint32_t bytes);  // 16-bit PCM, interleaved
using OggCloseProc = int32_t (*)();
// A sound converter plug-in's "expand": writes `destination` from `source`.
using ExpandProc = int32_t (*)(const char* source, const char* destination);

// The decoder libraries, found once per run at start-up; they stay loaded.
struct DecoderLibraries {
  bool probed = false;                  // start-up looked for them
  bool lrogg = false;                   // "lrogg.dll" took over the channels and the music
  LroggPlain finalize = nullptr;
  LroggOpen open = nullptr;
  LroggPlay play = nullptr;
  LroggClose close = nullptr;
  LroggIsPlaying isPlaying = nullptr;
  LroggVolume volume = nullptr;
  bool oggdec = false;                  // "oggdec.dll" decodes the ogg files of the channels
  OggOpenProc oggOpen = nullptr;
  OggDecodeProc oggDecode = nullptr;
  OggCloseProc oggClose = nullptr;
};

struct SoundState {
  // The player's choices (menu bar and volume dialog) and the configuration.
  int32_t soundOn = 1;                  // the menu's sound on/off
  int32_t cdAudioOn = 1;                // the menu's CD audio on/off
  int32_t musicSliderOff = 0;           // `delbgmvol`: the volume dialog has no music slider
  std::string cdDrive;                  // device chosen in the CD drive dialog; "" = default
  int32_t cdFadeOff = 0;                // config.txt `cdfadeoff`: CD audio stops at once instead of fading

  // Volumes 0-100 as the commands and the volume dialog set them (a value out
  // of range is stored as it came); the devices take attenuations 100 - volume.
  int32_t voiceVolume = 100, seVolume = 100, musicVolume = 100;  // channel 0; channels 1-49; music as set
  // How far the music now is from its set volume, in attenuation: lowered
  // behind a voice by `bgmdownmode`, or the voice's volume after an `mv`
  // voice. Kept apart so that setting the volume alone never leaves a stale level.
  int32_t musicAttenOffset = 0;

  // Fades (ms, 0 = none) and music lowering.
  int32_t musicFadeOut = 0;
  int32_t musicFadeIn = 0;
  int32_t cdFadeOut = kDefaultCdFadeOutMs;
  int32_t bgmDownMode = 0;              // lower the music while the voice channel plays
  uint32_t lastDownStepMs = 0;          // clock of the last lowering step
  SoundFade fading = SoundFade::None;   // a fade runs (its wait is on)

  // What a saved game holds and the loader restarts (script names, CP932).
  std::string musicFile;                // current music ("" none)
  int32_t musicLoop = 0;
  int32_t musicSave = 0;                // the music-save flag: `bgm`, `mp3save`, `loopbgm` set it
  int32_t voiceViaMusic = 0;            // an `mv` voice used the music: it takes the voice volume from then on
  std::string loopBgmIntro, loopBgmLoop;  // the `loopbgm` pair ("" none)
  std::string midiFile;
  int32_t midiLoop = 0;
  std::string waveFile;
  int32_t waveLoop = 0;
  int32_t waveIsVoice = 0;              // the wave was started by a v<name> voice (a click stops it)
  int32_t cdTrack = kNoCdTrack;
  int32_t cdLoop = 0;

  // The music stream and the temporary files that must live while it plays.
  MusicSource musicSource = MusicSource::None;
  std::string streamTempPath;           // host path of the stream's unpacked file, deleted when it stops
  bool libraryMusic = false;            // the music plays through "lrogg.dll"

  // Channels: the script name each holds, how it plays, where.
  std::array<std::string, kSoundChannels> channelFile;  // "" = empty
  std::array<ChannelMode, kSoundChannels> channelMode{};
  std::array<uint8_t, kSoundChannels> libraryChannel{};  // opened in "lrogg.dll"

  // The CD mixer control (one, standing for the system's CD volume).
  int32_t cdVolume = kCdVolumeMax;
  int32_t cdRestoreVolume = -1;         // set at exit when not -1
  bool cdMissingNoticed = false;        // the one notice for a game without CD track files

  // System voices and converters.
  std::string clickVoices[kClickVoices];
  std::string selectVoices[kSelectVoices];
  std::string menuVoices[kMenuVoices];
  std::string lookbackVoice;
  std::vector<std::string> soundPlugins; // "library|extension" as written

  // Define-block switches of the sound.
  int32_t waveDemo = 0;                 // `mode_wave_demo`: sounds start in skip mode too
  int32_t noDv = 0;                     // `nodv`: a channel file found nowhere is skipped, not reported
  int32_t noLoadError = 0;              // `noloaderror`: a sound found nowhere is silence

  DecoderLibraries libraries;           // found once per run, kept across cycles
};

// The attenuations (100 - volume) the devices are set from.
inline int32_t voiceAtten(const SoundState& s) { return 100 - s.voiceVolume; }
inline int32_t seAtten(const SoundState& s) { return 100 - s.seVolume; }
inline int32_t musicSetAtten(const SoundState& s) { return 100 - s.musicVolume; }  // what `bgmdownmode` returns to
inline int32_t musicAtten(const SoundState& s) { return musicSetAtten(s) + s.musicAttenOffset; }  // the music now

// ---- the program's calls

// Once per run, before the first cycle: finds the decoder libraries.
void startSoundDevices(Engine& e);
// The defaults of a start-up cycle: everything stops; the run's settings
// (libraries, CD mixer, configuration) stay.
void startSoundCycle(Engine& e);
// At program end: every sound stops, the libraries are finalised, the CD
// volume to restore is set.
void shutdownSound(Engine& e);
// Every sound stops at once, without fades (the error report).
void silenceAllSound(Engine& e);
// Stop all (reset, load, the menu's system calls): the loop pair, the CD with
// its fade, MIDI and the music; with `everything` also the wave and every
// looping channel. Loop flags are cleared.
void stopAllSound(Engine& e, bool everything);
// Stops the music (with its fade-out): `bgmstop`, `definereset`.
void stopMusic(Engine& e);

// Called once every turn of every wait: the music lowering behind a voice,
// the release of finished one-shot channels and of a finished `mv` voice.
void soundUpkeep(Engine& e);
// A voice still sounds on any voice path: channel 0, a one-shot wave, an
// `mv` voice through the music (automatic mode waits for them).
bool anyVoicePlaying(const Engine& e);
// A one-shot voice still sounds on channel 0 (`btntime2` waits for it).
bool voiceChannelPlaying(const Engine& e);
// A left click: stops a voice started by a v<name> statement.
void stopVoiceOnClick(Engine& e);

// Another program takes over (`winexec`): MIDI, the CD track and a voice
// started by a v<name> statement stop; nothing resumes them.
void stopSoundForProgram(Engine& e);

// Sets every path's volume from the attenuations (the volume dialog).
void applyVolumes(Engine& e);
// The menu's CD audio switch: off stops the track (kept for later); on
// plays the chosen track again when it was off.
void switchCdAudio(Engine& e, bool on);
// Plays the current CD track again from its start (a new drive was chosen).
void replayCdTrack(Engine& e);

// Plays a system voice (click, select, menu, backlog) once on channel 10;
// an empty name plays nothing.
void playSystemVoice(Engine& e, const std::string& name);

// An extended button's hover sound: plays a file once on an effect channel,
// or stops the channel. An out-of-range channel is warned about and ignored.
void playButtonSound(Engine& e, int32_t channel, const std::string& name);
void stopButtonSound(Engine& e, int32_t channel);

// After a saved game was read into the fields above: restarts the music, the
// loop pair, MIDI, a looping wave and the CD track.
void restoreSoundAfterLoad(Engine& e);

// The "sound" section of --dump-state.
void appendSoundJson(const Engine& e, std::string& json);

// The sound commands.
struct CommandGroup;
extern const CommandGroup kSoundCommands;
