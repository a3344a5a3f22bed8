// Fuzz target: SPB decoding of arbitrary bytes, and re-encoding what was decoded.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/spb.h"

namespace {
constexpr int64_t kFuzzMaxPixels = 1 << 16;  // larger pictures only make runs slower
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 4 && int64_t((data[0] << 8) | data[1]) * ((data[2] << 8) | data[3]) > kFuzzMaxPixels) return 0;
  Bitmap picture;
  std::string error;
  if (!spbDecode(data, size, picture, error)) return 0;
  // The decoded picture must survive our own encoder unchanged.
  std::vector<uint8_t> coded;
  if (!spbEncode(picture, coded, error)) std::abort();
  Bitmap back;
  bool truncated = true;
  if (!spbDecode(coded.data(), coded.size(), back, error, &truncated) || truncated) std::abort();
  if (back.pixels != picture.pixels) std::abort();
  return 0;
}
