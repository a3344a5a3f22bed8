// The sound fields of a saved game, in the save file's order.
#pragma once

struct SaveStream;
struct SoundState;

// MIDI, wave and CD with their loop flags, then the music-save flag and the
// music file (recorded only while the flag is set and no `mv` voice took the
// music path; read back under the same condition).
void transferSoundSave(SaveStream& s, SoundState& sound);
// The `loopbgm` pair: intro, then loop.
void transferLoopBgm(SaveStream& s, SoundState& sound);
