// Fuzz target: LZSS decoding of arbitrary bytes, and encoder → decoder round trips.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the output capacity, so short and long buffers both get cut.
  size_t capacity = (size_t(data[0]) << 8) | data[1];
  std::vector<uint8_t> out(capacity);
  size_t n = lzssDecode(data + 2, size - 2, out.data(), out.size());
  if (n > capacity || n > lzssMaxDecodedSize(size - 2)) std::abort();

  // Whatever the bytes are, encoding them must give them back.
  std::vector<uint8_t> coded, back;
  lzssEncode(data, size, coded);
  lzssDecode(coded.data(), coded.size(), size, back);
  if (back.size() != size || !std::equal(back.begin(), back.end(), data)) std::abort();
  return 0;
}
