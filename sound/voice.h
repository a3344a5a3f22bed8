// Voice shorthands: statements named v<file>, dv<file> and mv<file>.
#pragma once
#include <string_view>

struct Engine;

enum class VoiceShorthand {
  Wave,      // v<name>: "voice\<name>.wav" as a voice
  Channel0,  // dv<name>: "voice\<name>.wav" once on the voice channel
  Mp3,       // mv<name>: "voice\<name>.mp3" as a voice
};

// Plays the voice file a shorthand names. `statement` is the whole name as written.
void playVoiceShorthand(Engine& e, VoiceShorthand kind, std::string_view fileName, std::string_view statement);
