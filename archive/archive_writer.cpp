// Archive writer: per-entry coding choice (stored, LZSS, SPB) and file layout.
#include "archive/archive_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include "archive/lzss.h"
#include "archive/spb.h"

namespace {

// The largest value a 32-bit offset or length field in the archive can hold. Sizes are checked
// against it before they are narrowed to uint32_t.
constexpr uint64_t kMaxArchiveOffset = 0xFFFFFFFFull;

// Extensions whose archived bytes the image loader hands on undecoded (to the
// JPEG decoder or a picture plug-in), so they must stay stored.
constexpr std::array<std::string_view, 9> kRawPictureExtensions = {"jpg", "jpeg", "png", "gif", "tga",
                                                                    "tif", "tiff", "webp", "pic"};

// Writes most significant byte first, so 0x01020304 becomes 01 02 03 04.
void putBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// Lower-case extension of the last path component ("" when there is none).
std::string extensionOf(std::string_view normalizedName) {
  std::string last = lastPathComponent(normalizedName);
  // Splits at the last dot of the last component only, so "x.tar.bmp" gives "bmp" and a name
  // ending in a dot gives "".
  size_t dot = last.rfind('.');
  return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}

// SPB stands in for a BMP only when the picture it decodes to is the one the
// BMP loader would have produced.
bool spbCodes(const std::vector<uint8_t>& bmp, std::vector<uint8_t>& coded) {
  Bitmap picture;
  std::string error;
  // Input that does not start with "BM" is never tried as SPB, and the caller falls back to LZSS.
  if (bmp.size() < 2 || bmp[0] != 'B' || bmp[1] != 'M') return false;
  // Palette pictures, including run-length ones that decode to 8-bit, are not 24-bit and so stay
  // LZSS.
  if (!decodeBmp(bmp.data(), bmp.size(), picture, error) || picture.bitCount != 24) return false;
  return spbEncode(picture, coded, error);
}

}  // namespace

bool packArchiveEntry(std::string_view cp932Name, const std::vector<uint8_t>& bytes, PackedEntry& packed,
                      std::string& error) {
  // Resets every field, so the kind starts as stored and nothing is left over from an earlier
  // entry.
  packed = PackedEntry{};
  packed.name = normalizeEntryName(cp932Name);
  if (packed.name.empty() || packed.name.size() > kMaxEntryNameBytes ||
      packed.name.find('\0') != std::string::npos) {
    error = "entry name must be 1 to 255 bytes without NUL";
    return false;
  }
  // The length must fit the 32-bit unpacked-length field written at layout time.
  if (bytes.size() > kMaxArchiveOffset) {
    error = "file larger than 4 GB";
    return false;
  }
  packed.unpackedLength = uint32_t(bytes.size());
  std::string extension = extensionOf(packed.name);
  bool rawPicture = std::find(kRawPictureExtensions.begin(), kRawPictureExtensions.end(), extension) !=
                    kRawPictureExtensions.end();
  if (rawPicture) {
    packed.data = bytes;
    return true;
  }
  std::vector<uint8_t> lzss;
  // LZSS is computed for every non-raw entry. A BMP needs it as the fallback, and any other file
  // compares its size against the original.
  lzssEncode(bytes.data(), bytes.size(), lzss);
  if (extension == "bmp") {
    std::vector<uint8_t> spb;
    // SPB must be strictly smaller; a tie takes LZSS. A BMP is LZSS-coded even when that grows it.
    bool useSpb = spbCodes(bytes, spb) && spb.size() < lzss.size();
    packed.kind = useSpb ? kEntrySpb : kEntryLzss;
    packed.data = useSpb ? std::move(spb) : std::move(lzss);
  } else if (lzss.size() < bytes.size()) {
    packed.kind = kEntryLzss;
    packed.data = std::move(lzss);
  } else {
    packed.data = bytes;
  }
  return true;
}

bool buildArchiveFile(const std::vector<PackedEntry>& entries, uint32_t prefixBytes, std::vector<uint8_t>& file,
                      std::string& error) {
  if (entries.size() > kMaxArchiveEntries) {
    error = std::to_string(entries.size()) + " entries; an archive holds at most 65535";
    return false;
  }
  if (prefixBytes > 3) {
    error = "at most 3 prefix bytes";
    return false;
  }
  std::unordered_set<std::string> seen;
  uint64_t directoryBytes = kArchiveHeaderBytes;
  uint64_t dataBytes = 0;
  for (const PackedEntry& e : entries) {
    // Names are normalized again, so two entries that differ only in case or separator are caught
    // as duplicates.
    std::string key = normalizeEntryName(e.name);
    if (!seen.insert(key).second) {
      error = "two entries named \"" + key + "\" (names ignore case and separator style)";
      return false;
    }
    // Each record is the name, its NUL and 13 bytes (kind 1, offset 4, stored length 4, unpacked
    // length 4). For example, "a.bmp" adds 5 + 1 + 13 = 19.
    directoryBytes += e.name.size() + 1 + 13;
    // Only each entry's start offset must fit 32 bits. The running total is checked before the
    // add, so the final sum may pass 4 GB.
    if (dataBytes > kMaxArchiveOffset || e.data.size() > kMaxArchiveOffset) {
      error = "archive data beyond 4 GB";
      return false;
    }
    dataBytes += e.data.size();
  }
  if (directoryBytes > kMaxArchiveOffset) {
    error = "archive directory beyond 4 GB";
    return false;
  }
  // The zero prefix comes first. The data base written below counts from the end of the prefix,
  // because directoryBytes excludes it.
  file.assign(prefixBytes, 0);
  file.reserve(size_t(prefixBytes + directoryBytes + dataBytes));
  file.push_back(uint8_t(entries.size() >> 8));
  file.push_back(uint8_t(entries.size()));
  putBig32(file, uint32_t(directoryBytes));
  uint64_t offset = 0;
  for (const PackedEntry& e : entries) {
    file.insert(file.end(), e.name.begin(), e.name.end());
    file.push_back(0);
    file.push_back(e.kind);
    // Offsets are relative to the start of the data and follow the order in which data is appended
    // below.
    putBig32(file, uint32_t(offset));
    putBig32(file, uint32_t(e.data.size()));
    putBig32(file, e.unpackedLength);
    offset += e.data.size();
  }
  for (const PackedEntry& e : entries) file.insert(file.end(), e.data.begin(), e.data.end());
  return true;
}

bool writeArchive(const std::vector<ArchiveSource>& sources, uint32_t prefixBytes, std::vector<uint8_t>& file,
                  std::string& error) {
  std::vector<PackedEntry> entries(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    if (!packArchiveEntry(sources[i].name, sources[i].bytes, entries[i], error)) {
      // Prefixes the reason with the failing source's name.
      error = "\"" + sources[i].name + "\": " + error;
      return false;
    }
  }
  return buildArchiveFile(entries, prefixBytes, file, error);
}
