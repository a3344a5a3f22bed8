// The sound fields of a saved game, written from SoundState and read back
// into it; playback follows them after a load.
#include "sound/sound_save.h"

#include "save/save_stream.h"
#include "sound/sound.h"

void transferSoundSave(SaveStream& s, SoundState& sound) {
  transferString(s, sound.midiFile);
  transferString(s, sound.waveFile);
  transferInt(s, sound.cdTrack);
  transferInt(s, sound.midiLoop);
  transferInt(s, sound.waveLoop);
  transferInt(s, sound.cdLoop);
  transferInt(s, sound.musicLoop);
  int32_t saveFlag = transferInt(s, sound.musicSave);
  bool recorded = saveFlag != 0 && !sound.voiceViaMusic;
  std::string file = s.writing && recorded ? sound.musicFile : std::string();
  transferString(s, file);
  if (!s.writing && s.storing && !s.failed && recorded) sound.musicFile = file;
}

void transferLoopBgm(SaveStream& s, SoundState& sound) {
  transferString(s, sound.loopBgmIntro);
  transferString(s, sound.loopBgmLoop);
}
