// Fuzz target: the WAV header reader on arbitrary bytes, as a whole file and
// as the head of a longer one; whatever it accepts must describe data inside the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kLongerBy = 1u << 20;
  for (uint64_t fileSize : {uint64_t(size), uint64_t(size) + kLongerBy}) {
    plat::WavInfo info;
    std::string error;
    if (!plat::readWavHeader(data, size, fileSize, info, error)) {
      if (error.empty()) std::abort();  // every refusal has a reason
      continue;
    }
    if (info.frames == 0 || info.rate == 0 || info.channels == 0) std::abort();
    if (info.dataOffset > fileSize || info.dataBytes > fileSize - info.dataOffset) std::abort();
    plat::wavLengthMs(info);
  }
  return 0;
}
