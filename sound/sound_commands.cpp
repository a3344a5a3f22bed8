// The sound commands: music and the loop pair, MIDI and CD tracks, the wave
// player, the channels, volumes and fades, the system voices, the converter
// plug-ins and the CD mixer.
#include <cstdlib>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "sound/sound_internal.h"

namespace {

constexpr int32_t kMinVolume = 0;
constexpr int32_t kMaxVolume = 100;
// A `chvol` volume of exactly -1 stops the channel instead of setting a gain. Any other value
// becomes the attenuation 100 - volume, so -5 gives 105.
constexpr int32_t kStopVolume = -1;  // `chvol ch, -1` stops the channel

// A volume outside 0-100 is reported once it has been stored and applied.
void checkVolume(Engine& e, int32_t volume) {
  // Called only after the value has been stored and applied. A `voicevol 120` therefore already
  // sets attenuation -20 before this error is reported.
  if (volume < kMinVolume || volume > kMaxVolume) reportError(e, "エラー", "ボリュームは０～１００です。");
}

std::string stringArgument(Engine& e) {
  std::string s;
  readString(e, s);
  return s;
}

// The channel number and, after a comma, the file of `dwave` and its kin.
int32_t channelAndFile(Engine& e, std::string& file) {
  // Both the channel and the file are read before any caller checks the channel. A rejected
  // channel still leaves the script position past the whole statement.
  int32_t channel = evalExpression(e);
  expectComma(e);
  readString(e, file);
  return channel;
}

// The numeric variable a getter writes; anything else is reported with `message`.
int32_t& targetVariable(Engine& e, const char* message) {
  // Only a `%` numeric variable is accepted. The position steps past the `%` before the number is
  // read, and the returned reference lets each getter assign straight into the variable.
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", message);
  ++e.loop.scriptPos;
  return numVar(e, readVariableNumber(e));
}

// Reads `count` string arguments separated by commas.
void readStrings(Engine& e, std::string* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // Commas go only between items, so `clickvoice "a","b"` reads exactly kClickVoices strings in
    // order.
    if (i > 0) expectComma(e);
    readString(e, out[i]);
  }
}

// ---- music

template <int32_t Loop, int32_t Save>
void cmdMusic(Engine& e) {
  std::string file = stringArgument(e);
  // The flag is set before playMusic starts the new piece, so a saved game records the flag of the
  // piece now playing. For example, `mp3save` plays once but is still saved.
  e.sound.musicSave = Save;
  playMusic(e, file, Loop != 0, MusicSource::Bgm);
}

void cmdBgmstop(Engine& e) { stopMusic(e); }

void cmdLoopbgm(Engine& e) {
  std::string intro = stringArgument(e);
  expectComma(e);
  std::string loop = stringArgument(e);
  startLoopbgm(e, intro, loop);
}

void cmdLoopbgmstop(Engine& e) { stopLoopbgm(e); }
void cmdBgmfadeout(Engine& e) { e.sound.musicFadeOut = evalExpression(e); }
void cmdBgmfadein(Engine& e) { e.sound.musicFadeIn = evalExpression(e); }
// Any non-zero argument is stored as 1, so `bgmdownmode 5` turns the lowering on.
void cmdBgmdownmode(Engine& e) { e.sound.bgmDownMode = evalExpression(e) != 0; }

// ---- MIDI and CD

// `play` and `playonce`: a name "*n" is CD track n, anything else MIDI.
template <int32_t Loop>
void cmdPlay(Engine& e) {
  std::string file = stringArgument(e);
  // strtol reads the digits after the '*', so "*3" is CD track 3. A bare "*" or "*x" gives track
  // 0, which playCd takes as a stop. A name not starting with '*', including "", goes to MIDI.
  if (!file.empty() && file[0] == '*') playCd(e, int32_t(std::strtol(file.c_str() + 1, nullptr, 10)), Loop != 0);
  else playMidi(e, file, Loop != 0);
}

void cmdPlaystop(Engine& e) {
  stopCd(e);
  stopMidi(e);
}

// `stop` ends what `playstop` ends, plus the wave player and the music (with the music fade-out).
void cmdStop(Engine& e) {
  stopCd(e);
  stopMidi(e);
  stopWave(e);
  stopMusic(e);
}

void cmdCdfadeout(Engine& e) { e.sound.cdFadeOut = evalExpression(e); }

void cmdGetcdvol(Engine& e) { targetVariable(e, "getcdvolの第一引数は数字変数です。") = e.sound.cdVolume; }

void cmdSetcdvol(Engine& e) {
  int32_t value = evalExpression(e);
  // Clamped to the CD mixer's range: 70000 is stored as 65535 and -3 as 0.
  e.sound.cdVolume = value < 0 ? 0 : value > kCdVolumeMax ? kCdVolumeMax : value;
  applyCdVolume(e, e.sound.cdVolume);
}

// Stored unclamped. -1 means no restore value, and shutdown sets the CD volume only for other
// values.
void cmdSetcdrestorevol(Engine& e) { e.sound.cdRestoreVolume = evalExpression(e); }
void cmdResetcdrestorevol(Engine& e) { e.sound.cdRestoreVolume = -1; }

void cmdRestorecdvol(Engine& e) {
  SoundState& s = e.sound;
  // Without a restore value nothing changes. Any other value is clamped like `setcdvol` before it
  // is applied.
  if (s.cdRestoreVolume == -1) return;
  s.cdVolume = s.cdRestoreVolume < 0 ? 0 : s.cdRestoreVolume > kCdVolumeMax ? kCdVolumeMax : s.cdRestoreVolume;
  applyCdVolume(e, s.cdVolume);
}

// ---- the wave player

template <int32_t Loop>
void cmdWave(Engine& e) {
  std::string file = stringArgument(e);
  // The wave is marked as not a voice, so a left click (stopVoiceOnClick) leaves it playing.
  e.sound.waveIsVoice = 0;
  playWave(e, file, Loop != 0, false);
}

void cmdWavestop(Engine& e) { stopWave(e); }

// ---- channels

void cmdDwave(Engine& e) {
  std::string file;
  int32_t channel = channelAndFile(e, file);
  // checkChannel warns for channels outside 0-51 and the command is then dropped without effect.
  if (checkChannel(channel, "dwave")) playOnChannel(e, channel, file, false);
}

void cmdDwaveloop(Engine& e) {
  std::string file;
  int32_t channel = channelAndFile(e, file);
  e.sound.waveIsVoice = 0;
  if (checkChannel(channel, "dwaveloop")) playOnChannel(e, channel, file, true);
}

void cmdDwaveload(Engine& e) {
  std::string file;
  int32_t channel = channelAndFile(e, file);
  // The channel is loaded but silent until `dwaveplay` or `dwaveplayloop` plays it from its start.
  if (checkChannel(channel, "dwaveload")) loadSoundChannel(e, channel, file);
}

template <int32_t Loop>
void cmdDwaveplay(Engine& e) {
  int32_t channel = evalExpression(e);
  // The warning names the command the script actually used.
  if (checkChannel(channel, Loop ? "dwaveplayloop" : "dwaveplay")) playSoundChannel(e, channel, Loop != 0);
}

void cmdDwavestop(Engine& e) {
  int32_t channel = evalExpression(e);
  if (checkChannel(channel, "dwavestop")) stopSoundChannel(e, channel);
}

void cmdChvol(Engine& e) {
  int32_t channel = evalExpression(e);
  expectComma(e);
  int32_t volume = evalExpression(e);
  // The channel is checked only after both arguments are read, so a bad channel still consumes the
  // volume expression.
  if (!checkChannel(channel, "chvol")) return;
  if (volume == kStopVolume) stopSoundChannel(e, channel);
  else setChannelAtten(e, channel, kMaxAtten - volume);
}

// ---- volumes

void cmdVoicevol(Engine& e) {
  int32_t volume = evalExpression(e);
  e.sound.voiceVolume = volume;
  // Only channel 0 is set. `defvoicevol` shares this handler.
  setChannelAtten(e, plat::kVoiceChannel, voiceAtten(e.sound));
  checkVolume(e, volume);
}

// `sevol` sets the effect channels; `defsevol` the loop pair's too.
template <int32_t LastChannel>
void cmdSevol(Engine& e) {
  int32_t volume = evalExpression(e);
  e.sound.seVolume = volume;
  // `sevol` covers channels 1-49. `defsevol` runs on through the last channel, so the loop pair
  // takes the effect volume too.
  for (int32_t ch = 1; ch <= LastChannel; ++ch) setChannelAtten(e, ch, seAtten(e.sound));
  checkVolume(e, volume);
}

void cmdBgmvol(Engine& e) {
  int32_t volume = evalExpression(e);
  e.sound.musicVolume = volume;
  // Clearing the offset drops any `bgmdownmode` lowering, so `bgmvol 70` plays at attenuation 30.
  // The exception is after an `mv` voice, where effectiveMusicAtten still picks the voice's
  // attenuation.
  e.sound.musicAttenOffset = 0;
  applyMusicAtten(e, effectiveMusicAtten(e));
  checkVolume(e, volume);
}

void cmdGetvoicevol(Engine& e) {
  targetVariable(e, "getvoicevolの第一引数は数字変数です。") = e.sound.voiceVolume;
}

void cmdGetsevol(Engine& e) { targetVariable(e, "getsevolの第一引数は数字変数です。") = e.sound.seVolume; }

void cmdGetbgmvol(Engine& e) {
  targetVariable(e, "getbgmvolの第一引数は数字変数です。") = e.sound.musicVolume;
}

// This only sets the flag that the volume dialog reads; no sound changes.
void cmdDelbgmvol(Engine& e) { e.sound.musicSliderOff = 1; }
// `dsound` and `voltest` are accepted and do nothing, so scripts that use them run on.
void cmdNothing(Engine&) {}

// ---- system voices and converters

void cmdClickvoice(Engine& e) { readStrings(e, e.sound.clickVoices, kClickVoices); }
void cmdSelectvoice(Engine& e) { readStrings(e, e.sound.selectVoices, kSelectVoices); }
void cmdMenuselectvoice(Engine& e) { readStrings(e, e.sound.menuVoices, kMenuVoices); }
void cmdLookbackvoice(Engine& e) { readString(e, e.sound.lookbackVoice); }

void cmdSoundpressplgin(Engine& e) {
  std::string entry = stringArgument(e);
  // The count is taken before the new entry is added, so adding the 51st entry is what reports the
  // error.
  if (int32_t(e.sound.soundPlugins.size()) >= kMaxSoundPlugins) {
    reportError(e, "エラー", "Sound press plug-in設定が多すぎます。");
  }
  e.sound.soundPlugins.push_back(entry);
}

// Several names share one handler. Music takes <Loop, Save>: `bgm` and `mp3loop` are <1,1>, `mp3`
// and `bgmonce` are <0,0>, and `mp3save` and `bgmsave` are <0,1>.
const CommandDef kDefs[] = {
    {"bgm", cmdMusic<1, 1>}, {"mp3loop", cmdMusic<1, 1>}, {"mp3", cmdMusic<0, 0>}, {"bgmonce", cmdMusic<0, 0>},
    {"mp3save", cmdMusic<0, 1>}, {"bgmsave", cmdMusic<0, 1>}, {"bgmstop", cmdBgmstop}, {"mp3stop", cmdBgmstop},
    {"loopbgm", cmdLoopbgm}, {"loopbgmstop", cmdLoopbgmstop}, {"bgmfadeout", cmdBgmfadeout},
    {"mp3fadeout", cmdBgmfadeout}, {"bgmfadein", cmdBgmfadein}, {"mp3fadein", cmdBgmfadein},
    {"bgmdownmode", cmdBgmdownmode},
    {"play", cmdPlay<1>}, {"playonce", cmdPlay<0>}, {"playstop", cmdPlaystop}, {"stop", cmdStop},
    {"cdfadeout", cmdCdfadeout}, {"getcdvol", cmdGetcdvol}, {"setcdvol", cmdSetcdvol},
    {"setcdrestorevol", cmdSetcdrestorevol}, {"resetcdrestorevol", cmdResetcdrestorevol},
    {"restorecdvol", cmdRestorecdvol},
    {"wave", cmdWave<0>}, {"waveloop", cmdWave<1>}, {"wavestop", cmdWavestop},
    {"dwave", cmdDwave}, {"dwaveloop", cmdDwaveloop}, {"dwaveload", cmdDwaveload}, {"dwaveplay", cmdDwaveplay<0>},
    {"dwaveplayloop", cmdDwaveplay<1>}, {"dwavestop", cmdDwavestop}, {"chvol", cmdChvol},
    {"voicevol", cmdVoicevol}, {"defvoicevol", cmdVoicevol}, {"sevol", cmdSevol<kLastEffectChannel>},
    {"defsevol", cmdSevol<kSoundChannels - 1>}, {"bgmvol", cmdBgmvol}, {"mp3vol", cmdBgmvol},
    {"defbgmvol", cmdBgmvol}, {"defmp3vol", cmdBgmvol}, {"getvoicevol", cmdGetvoicevol},
    {"getsevol", cmdGetsevol}, {"getbgmvol", cmdGetbgmvol}, {"getmp3vol", cmdGetbgmvol},
    {"delbgmvol", cmdDelbgmvol}, {"dsound", cmdNothing}, {"voltest", cmdNothing},
    {"clickvoice", cmdClickvoice}, {"selectvoice", cmdSelectvoice}, {"menuselectvoice", cmdMenuselectvoice},
    {"lookbackvoice", cmdLookbackvoice}, {"soundpressplgin", cmdSoundpressplgin},
};

}  // namespace

const CommandGroup kSoundCommands = makeCommandGroup(kDefs);
