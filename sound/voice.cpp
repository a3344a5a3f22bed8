// Voice shorthands: v<name> plays "voice\<name>.wav" on the wave player as a
// voice a click stops, dv<name> the same file on the voice channel, and
// mv<name> "voice\<name>.mp3" through the music.
#include "sound/voice.h"

#include <string>

#include "engine/engine.h"
#include "sound/sound_internal.h"

void playVoiceShorthand(Engine& e, VoiceShorthand kind, std::string_view fileName, std::string_view) {
  std::string base = "voice\\" + std::string(fileName);
  SoundState& s = e.sound;
  switch (kind) {
    case VoiceShorthand::Wave:
      playWave(e, base + ".wav", false, true);
      break;
    case VoiceShorthand::Channel0:
      playOnChannel(e, plat::kVoiceChannel, base + ".wav", false);
      break;
    case VoiceShorthand::Mp3:
      // From now on the music takes the voice's volume (the flag is never cleared).
      s.voiceViaMusic = 1;
      s.musicAttenOffset = voiceAtten(s) - musicSetAtten(s);
      playMusic(e, base + ".mp3", false, MusicSource::VoiceViaMusic);
      break;
  }
}
