// Fuzz target: a whole archive file: directory, every entry's data and coding,
// names, and the plain-archive route.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/spb.h"

namespace {

constexpr int64_t kFuzzMaxPixels = 1 << 16;  // larger pictures only make runs slower

void readEntries(std::istream& in, const ArchiveDirectory& dir) {
  for (const ArchiveRecord& r : dir.records) {
    std::vector<uint8_t> stored, bytes;
    std::string error;
    // The record offset is relative to dir.dataBase, and the sum is taken in 64 bits before it is
    // handed to readStoredBytes.
    uint64_t offset = uint64_t(dir.dataBase) + r.offset;
    if (!readStoredBytes(in, dir.fileSize, dir.prefixBytes, offset, r.storedLength, stored, error)) continue;
    // A read that succeeds must return exactly the record's stored length.
    if (stored.size() != r.storedLength) std::abort();
    if (r.kind != kEntrySpb) {
      // Decoded output may not exceed the declared unpacked length, except for kEntryStored
      // entries, which this check exempts.
      if (decodeEntryBytes(r.kind, stored, r.unpackedLength, bytes, error) && bytes.size() > r.unpackedLength &&
          r.kind != kEntryStored) {
        std::abort();
      }
      continue;
    }
    // The first four bytes form two big-endian 16-bit numbers whose product is compared to
    // kFuzzMaxPixels; for example, 0x01 0x00 0x01 0x01 gives 256 * 257 = 65792, which is over
    // 65536, so the entry is skipped.
    if (stored.size() >= 4 &&
        int64_t((stored[0] << 8) | stored[1]) * ((stored[2] << 8) | stored[3]) > kFuzzMaxPixels) {
      continue;
    }
    Bitmap picture;
    spbDecode(stored.data(), stored.size(), picture, error);
  }
}

void checkName(const std::string& name) {
  std::string normalized = normalizeEntryName(name);
  // Normalizing must keep the name's length, and the name hash must fit in 0..255.
  if (normalized.size() != name.size() || archiveNameHash(normalized) > 255) std::abort();
  std::string last = lastPathComponent(name);
  if (last.size() > name.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // The same bytes are read as a directory twice, with prefix 0 and prefix 1.
  for (uint32_t prefix : {0u, 1u}) {
    std::istringstream in(bytes);
    ArchiveDirectory dir;
    std::string error;
    bool whole = readArchiveDirectory(in, prefix, dir, error);
    // The directory read reports success exactly when it recorded no damage.
    if (whole != dir.damage.empty()) std::abort();
    for (const ArchiveRecord& r : dir.records) {
      if (r.name.size() > kMaxEntryNameBytes) std::abort();
      checkName(r.name);
    }
    readEntries(in, dir);
  }
  std::istringstream plain(bytes);
  std::vector<uint8_t> found;
  std::string error;
  // The plain-archive route looks up the fixed name "a.wav", and its result is ignored.
  readPlainArchiveEntry(plain, "a.wav", found, error);
  return 0;
}
