// libFuzzer target for the CSV field reader: the first byte chooses text or
// number for each read, the rest is the file. The same file read plain and
// scrambled must give the same fields, every field within the limit, and
// every read but the last must move on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t kinds = data[0];  // bit k % 8 set: read k is a text read
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string scrambledFile = file;
  csvScramble(scrambledFile);
  CsvReader plain, scrambled;
  csvStartReading(plain, file, false);
  csvStartReading(scrambled, scrambledFile, true);
  for (size_t k = 0; !plain.atEnd; ++k) {
    if (k > file.size()) std::abort();  // a read that does not hit the end consumes a separator
    size_t before = plain.pos;
    if ((kinds >> (k % 8)) & 1) {
      std::string a = csvReadText(plain), b = csvReadText(scrambled);
      if (a != b || a.size() > kCsvMaxFieldBytes || a.find('\0') != std::string::npos) std::abort();
    } else if (csvReadNumber(plain) != csvReadNumber(scrambled)) {
      std::abort();
    }
    if (plain.pos != scrambled.pos || plain.atEnd != scrambled.atEnd) std::abort();
    if (plain.pos > file.size() || (!plain.atEnd && plain.pos == before)) std::abort();
  }
  return 0;
}
