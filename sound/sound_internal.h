// What the files of the sound subsystem share: finding sound files, the
// decoder libraries, the channels, the music paths and the fades.
#pragma once
#include <cstdint>
#include <string>

#include "sound/sound.h"

struct Engine;

constexpr int32_t kMaxAtten = 100;          // attenuation of silence
constexpr int32_t kLibraryMusicChannel = 99; // the music's channel in "lrogg.dll"

// ---- gains (sound/channels.cpp)

// Gain in hundredths of a decibel for an attenuation: silence at 100, else a
// quarter decibel per step.
int32_t gainOf(int32_t atten);
// The platform's music volume 0-100 for an attenuation.
int32_t musicVolumeOf(int32_t atten);

// ---- sound files (sound/sound_files.cpp)

// The path a sound takes, which decides the formats it loads without a converter.
enum class SoundRoute { Channel, Wave, Midi, Music };

// A sound file ready for the platform. `tempPath` is set when the file was
// unpacked from an archive or made by a converter: delete it after use.
struct SoundFile {
  std::string hostPath;
  std::string tempPath;
};

// Finds the file a script names: a loose file in the game folder, else an
// archive member unpacked into the temporary folder; then, for the channel,
// wave and MIDI routes, an extension a converter plug-in is registered for
// goes through its "expand". False when nothing is to play: a file found
// nowhere has been reported (or passed over silently or with a warning, as
// the game's switches and --lenient-assets say); a converter without
// "expand" stops the command silently.
bool resolveSoundFile(Engine& e, const std::string& name, SoundRoute route, SoundFile& out);
// Deletes a file's temporary copy, if it has one.
void releaseSoundFile(SoundFile& file);
// Deletes a temporary file and forgets its path.
void deleteTempFile(std::string& hostPath);
// "lumora: warning: ..." on stderr (UTF-8).
void soundWarning(const std::string& utf8);
// A sound that was found but cannot be played: a warning, then silence.
void warnUnplayable(const std::string& name, const std::string& reason);

// ---- decoder libraries (sound/decoder_library.cpp)

// Looks for "lrogg.dll", else "oggdec.dll", beside the game (once per run).
void probeDecoderLibraries(Engine& e);
// Opens a channel's sound in "lrogg.dll" (loose file, or archive path with
// the member's offset and length). False when it is not loaded or refuses.
bool libraryOpen(Engine& e, int32_t channel, const std::string& name);
void libraryClose(Engine& e, int32_t channel);
bool libraryPlaying(const Engine& e, int32_t channel);
void libraryVolume(Engine& e, int32_t channel, int32_t gain);
void libraryPlay(Engine& e, int32_t channel, bool loop);
// An ogg file decoded by "oggdec.dll" into a WAV file in the temporary
// folder. False with a reason when the library is missing or the decoding fails.
bool decodeWithOggdec(Engine& e, const std::string& hostPath, std::string& wavPath, std::string& reason);
// Calls the "expand" of a converter library. False when the library or its
// entry is missing.
bool runConverter(Engine& e, const std::string& library, const std::string& source, const std::string& destination);

// ---- channels (sound/channels.cpp)

// A channel number of the script's range (0-51); else a warning naming the command.
bool checkChannel(int32_t channel, const char* command);
// Stops a channel and releases its sound (on whichever path holds it).
void stopSoundChannel(Engine& e, int32_t channel);
// Loads a file into a channel without playing it (`dwaveload`). False when nothing loaded.
bool loadSoundChannel(Engine& e, int32_t channel, const std::string& name);
// Plays the loaded channel from its start with the volume of its kind.
void playSoundChannel(Engine& e, int32_t channel, bool loop);
// Playing on a channel: stop, then (unless silenced) load and play.
void playOnChannel(Engine& e, int32_t channel, const std::string& name, bool loop);
// The channel's gain for an attenuation, on whichever path holds it.
void setChannelAtten(Engine& e, int32_t channel, int32_t atten);
// A one-shot play still sounding on a channel.
bool soundChannelPlaying(const Engine& e, int32_t channel);
// Releases the finished one-shot plays of channels 0-48 (from the upkeep).
void releaseFinishedChannels(Engine& e);
// Sounds may start now: sound on, and not skipping (unless `mode_wave_demo`).
bool soundsMayStart(const Engine& e);

// The wave player (`wave`, `waveloop`, v<name>).
void playWave(Engine& e, const std::string& name, bool loop, bool isVoice);
void stopWave(Engine& e);
bool wavePlaying(const Engine& e);

// ---- music paths (sound/music.cpp)

// Music of `bgm` and its kin, or an `mv` voice: the stream (or "lrogg.dll").
void playMusic(Engine& e, const std::string& name, bool loop, MusicSource source);
// Stops the music stream at once and forgets the piece.
void stopMusicNow(Engine& e);
bool musicSounding(const Engine& e);
// Applies an attenuation to the music paths that follow the music volume:
// the stream (unless the CD holds it), "lrogg.dll" channel 99, the loop pair.
void applyMusicAtten(Engine& e, int32_t atten);
// The attenuation music plays at: the voice's after an `mv` voice, else the music's.
int32_t effectiveMusicAtten(const Engine& e);

void startLoopbgm(Engine& e, const std::string& intro, const std::string& loop);
void stopLoopbgm(Engine& e);

void playMidi(Engine& e, const std::string& name, bool loop);
void stopMidi(Engine& e);

// `play "*n"`: CD track n (0 stops), looping or once.
void playCd(Engine& e, int32_t track, bool loop);
// Stops the CD track (with its fade unless switched off); the track becomes none.
void stopCd(Engine& e);
// Applies the CD mixer value to the stream while the CD holds it.
void applyCdVolume(Engine& e, int32_t volume);

// One step of `bgmdownmode`, at most every few ms (from the upkeep).
void stepMusicLowering(Engine& e);
