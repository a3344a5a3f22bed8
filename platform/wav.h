// A bounded reader of RIFF WAVE headers: the coding, the shape and the length
// of the sound, without decoding it (the clock model measures sounds with it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// How much of the start of a file the reader needs: the chunks before the
// sound data must lie within it.
constexpr size_t kWavHeadBytes = size_t(1) << 20;

struct WavInfo {
  uint16_t coding = 0;          // format tag (the sub-format's, for an extensible header)
  uint16_t channels = 0;
  uint32_t rate = 0;            // frames per second
  uint16_t bitsPerSample = 0;
  uint16_t blockAlign = 0;      // bytes per block (a frame, or an ADPCM block)
  uint32_t samplesPerBlock = 0; // ADPCM: frames one block decodes to
  uint64_t dataOffset = 0;      // first byte of the sound data in the file
  uint64_t dataBytes = 0;       // bytes of sound data present (a larger claimed size is cut to the file)
  uint64_t frames = 0;          // sample frames the data holds
};

// Reads the header of a WAVE file from its first `size` bytes (at most
// kWavHeadBytes are looked at); `fileSize` is the whole file's size. Chunks
// are walked in order, the first "fmt " describes the data and the first
// "data" after it holds it. False with a reason for anything SDL_mixer
// would not play: no RIFF/WAVE, a data chunk before fmt, an unknown coding,
// impossible shapes, no sound data.
bool readWavHeader(const uint8_t* data, size_t size, uint64_t fileSize, WavInfo& out, std::string& error);
// Length of the sound in milliseconds (rounded up, at most UINT32_MAX).
uint32_t wavLengthMs(const WavInfo& info);

}  // namespace plat
