// Archive files: directory reading, the name index, lookup, entry reading and
// extraction into the temporary folder.
#include "archive/archive.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "archive/lzss.h"
#include "archive/spb.h"
#include "platform/library.h"
#include "platform/platform.h"

namespace {

constexpr size_t kRecordFixedBytes = 13;      // kind (1), offset, stored and unpacked length (4 each)
constexpr size_t kPlainRecordFixedBytes = 8;  // plain archives: offset and length
constexpr const char* kPlainArchivePlugin = "lumounarc.dll";
constexpr uint64_t kCutEntryGrowth = 2;       // a cut entry is believed up to this many times its archive's size

using plat::isLeadByte;

uint32_t bigEndian16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

bool readExact(std::istream& in, void* to, size_t count) {
  in.read(static_cast<char*>(to), std::streamsize(count));
  return size_t(in.gcount()) == count;
}

// Size of the stream, leaving it at its start. False when it cannot seek.
bool streamSize(std::istream& in, uint64_t& size) {
  in.clear();
  in.seekg(0, std::ios::end);
  std::streamoff end = in.tellg();
  in.seekg(0, std::ios::beg);
  if (end < 0 || !in) return false;
  size = uint64_t(end);
  return true;
}

// Reads a NUL-terminated name of at most kMaxEntryNameBytes bytes.
bool readName(std::istream& in, std::string& name, std::string& error) {
  name.clear();
  for (;;) {
    int c = in.get();
    if (c == std::char_traits<char>::eof()) {
      error = "entry name cut off by the end of the archive";
      return false;
    }
    if (c == 0) return true;
    if (name.size() == kMaxEntryNameBytes) {
      error = "entry name longer than 255 bytes";
      return false;
    }
    name.push_back(char(c));
  }
}

bool readRecord(std::istream& in, ArchiveRecord& record, std::string& error) {
  if (!readName(in, record.name, error)) return false;
  uint8_t fixed[kRecordFixedBytes];
  if (!readExact(in, fixed, sizeof fixed)) {
    error = "record of \"" + plat::cp932ToUtf8(record.name) + "\" cut off by the end of the archive";
    return false;
  }
  record.kind = fixed[0];
  record.offset = bigEndian32(fixed + 1);
  record.storedLength = bigEndian32(fixed + 5);
  record.unpackedLength = bigEndian32(fixed + 9);
  return true;
}

// Reads the prefix and the header, leaving the stream at the first record.
bool readHeader(std::istream& in, uint32_t prefixBytes, ArchiveDirectory& dir, uint32_t& count, std::string& error) {
  dir = ArchiveDirectory{};
  dir.prefixBytes = prefixBytes;
  if (!streamSize(in, dir.fileSize)) {
    error = "archive cannot be read";
    return false;
  }
  uint8_t header[3 + kArchiveHeaderBytes];
  if (!readExact(in, header, prefixBytes + kArchiveHeaderBytes)) {
    error = "archive header cut off (" + std::to_string(dir.fileSize) + " bytes)";
    return false;
  }
  count = bigEndian16(header + prefixBytes);
  dir.dataBase = bigEndian32(header + prefixBytes + 2);
  return true;
}

ArchiveEntry entryFromRecord(const ArchiveRecord& record, int32_t number, uint32_t dataBase) {
  ArchiveEntry entry;
  entry.name = normalizeEntryName(record.name);
  entry.archiveNumber = uint8_t(number);
  entry.kind = record.kind;
  entry.offset = uint64_t(dataBase) + record.offset;
  entry.storedLength = record.storedLength;
  entry.unpackedLength = record.unpackedLength;
  return entry;
}

std::string archiveHostPath(const ArchiveSet& set, int32_t number) {
  std::string name = archiveFileName(set, number);
  return name.empty() ? std::string() : plat::findFile(name, set.baseFolder);
}

// The order archives are searched in without the index: arc.lar … up to the
// first missing one, then the additional folder's arc.lar.
std::vector<int32_t> searchOrder(const ArchiveSet& set, std::vector<std::string>& paths) {
  std::vector<int32_t> numbers;
  for (int32_t k = 0; k < kArchiveNumbered; ++k) {
    std::string path = archiveHostPath(set, k);
    if (path.empty()) break;
    numbers.push_back(k);
    paths.push_back(path);
  }
  if (!set.extraArchiveFolder.empty()) {
    std::string path = archiveHostPath(set, kExtraArchiveNumber);
    if (!path.empty()) {
      numbers.push_back(kExtraArchiveNumber);
      paths.push_back(path);
    }
  }
  return numbers;
}

// Reads the records of each archive in turn until one matches `key`. A damaged
// archive ends the whole search.
bool sequentialSearch(const ArchiveSet& set, const std::string& key, ArchiveEntry& entry, std::string& path,
                      std::string& error) {
  std::vector<std::string> paths;
  std::vector<int32_t> numbers = searchOrder(set, paths);
  uint32_t prefix = archivePrefixBytes(set);
  for (size_t a = 0; a < numbers.size(); ++a) {
    std::ifstream in(paths[a], std::ios::binary);
    ArchiveDirectory dir;
    uint32_t count = 0;
    std::string why;
    if (!in || !readHeader(in, prefix, dir, count, why)) {
      error = paths[a] + ": " + (in ? why : "cannot be opened");
      return false;
    }
    ArchiveRecord record;
    for (uint32_t i = 0; i < count; ++i) {
      if (!readRecord(in, record, why)) {
        error = paths[a] + ": " + why;
        return false;
      }
      // Stored names are normalized too, so this route finds what the index finds.
      if (normalizeEntryName(record.name) == key) {
        entry = entryFromRecord(record, numbers[a], dir.dataBase);
        path = paths[a];
        return true;
      }
    }
  }
  return false;
}

// Host name for an extracted file: the last component of the name, refused
// when it could still point outside the temporary folder.
bool tempFileName(std::string_view cp932Name, std::string& utf8Name) {
  utf8Name = plat::cp932ToUtf8(lastPathComponent(cp932Name));
  if (utf8Name.empty() || utf8Name == "." || utf8Name == "..") return false;
  return utf8Name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

bool writeTempFile(const std::string& tempFolder, std::string_view cp932Name, const std::vector<uint8_t>& bytes,
                   std::string& path, std::string& error) {
  std::string file;
  if (!tempFileName(cp932Name, file)) {
    error = "\"" + plat::cp932ToUtf8(cp932Name) + "\" has no usable file name to extract to";
    return false;
  }
  path = tempFolder + "/" + file;
  if (!plat::writeFileAtomic(path, bytes.data(), bytes.size())) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// The part of a record's data that lies inside the file; `missing` receives
// how many of its bytes lie past the end. False when the file cannot be read.
bool readAvailableBytes(std::istream& in, uint64_t fileSize, uint64_t start, uint32_t storedLength,
                        std::vector<uint8_t>& bytes, uint32_t& missing, std::string& error) {
  bytes.clear();
  const uint64_t available = start >= fileSize ? 0 : std::min<uint64_t>(storedLength, fileSize - start);
  missing = storedLength - uint32_t(available);
  if (available == 0) return true;
  bytes.resize(size_t(available));
  in.clear();
  in.seekg(std::streamoff(start), std::ios::beg);
  if (!in || !readExact(in, bytes.data(), bytes.size())) {
    bytes.clear();
    error = "entry data cannot be read";
    return false;
  }
  return true;
}

// An entry's stored bytes as far as its archive holds them.
struct StoredData {
  std::vector<uint8_t> bytes;  // the part inside the file
  uint32_t missing = 0;        // bytes of the entry past the end of the file
  uint64_t fileSize = 0;       // bytes in the whole archive

  // The stored length believed when the rest is filled with zeros. A cut
  // entry may well have been longer than what is left of its archive, but
  // not without limit: a lying length in a small file cannot make the reader
  // allocate more than a few times the file's size.
  uint64_t boundedStoredLength(const ArchiveEntry& entry) const {
    return std::min<uint64_t>(entry.storedLength, fileSize * kCutEntryGrowth);
  }
};

// Reads an entry for the engine. Data cut off by the end of the archive is
// not fatal: what is there is used, the rest counts as zero, and a warning
// on stderr says which entry is damaged.
bool readEntryData(const std::string& hostPath, uint32_t prefix, const ArchiveEntry& entry, StoredData& data,
                   std::string& error) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in || !streamSize(in, data.fileSize)) {
    error = hostPath + ": cannot be opened";
    return false;
  }
  if (!readAvailableBytes(in, data.fileSize, prefix + entry.offset, entry.storedLength, data.bytes, data.missing,
                          error)) {
    return false;
  }
  if (data.missing > 0) {
    std::fprintf(stderr,
                 "lumora: warning: %s: entry \"%s\" is cut off by the end of the archive (%u of %u bytes missing); "
                 "using what is there, the rest as zero\n",
                 hostPath.c_str(), plat::cp932ToUtf8(entry.name).c_str(), data.missing, entry.storedLength);
  }
  return true;
}

// Decodes an entry read by readEntryData. A cut entry keeps its full length
// with the part that was cut off left zero.
bool decodeEntryData(const ArchiveEntry& entry, const StoredData& data, std::vector<uint8_t>& bytes,
                     std::string& error) {
  if (!decodeEntryBytes(entry.kind, data.bytes, entry.unpackedLength, bytes, error)) return false;
  if (data.missing == 0) return true;
  uint64_t full = 0;
  if (entry.kind == kEntryStored) full = data.boundedStoredLength(entry);
  if (entry.kind == kEntryLzss)
    full = std::min<uint64_t>(entry.unpackedLength, lzssMaxDecodedSize(size_t(data.boundedStoredLength(entry))));
  if (bytes.size() < full) bytes.resize(size_t(full), 0);
  return true;
}

// What a foreign-archive plug-in's GetFileInfo fills in (428 bytes, no padding).
struct ForeignFileInfo {
  uint8_t method[8];        // the plug-in's name for the coding
  uint32_t position;        // where the entry is, as GetFile wants it; 0 = not found
  uint32_t compressedSize;
  uint32_t fileSize;
  int32_t timestamp;
  char path[200];
  char fileName[200];
  uint32_t crc;
};
static_assert(sizeof(ForeignFileInfo) == 428, "the plug-ins' record layout");

using GetFileInfoProc = int (*)(const char* archive, int32_t length, const char* name, uint32_t flags,
                                ForeignFileInfo* info);
using GetFileProc = int (*)(const char* archive, int32_t position, const char* destination, uint32_t flags,
                            void* progress, int32_t data);
constexpr uint32_t kFileInfoIgnoreCase = 128;  // the flags GetFileInfo is called with
constexpr uint32_t kGetFileToDisk = 0;

// The plain archive format read by the engine itself (plug-in lumounarc.dll).
bool extractFromPlain(const std::string& host, std::string_view cp932Name, const std::string& tempFolder,
                      std::string& path, std::string& error) {
  std::ifstream in(host, std::ios::binary);
  std::vector<uint8_t> bytes;
  std::string why;
  if (!in || !readPlainArchiveEntry(in, cp932Name, bytes, why)) return false;
  return writeTempFile(tempFolder, cp932Name, bytes, path, error);
}

// A foreign-archive plug-in: GetFileInfo finds the entry, GetFile writes it
// into the temporary folder under its last path component. A library
// without either entry point, a non-zero return or no file written: no match.
bool extractThroughPlugin(plat::LibraryCache& libraries, const std::string& library, const std::string& host,
                          std::string_view cp932Name, const std::string& tempFolder, std::string& path) {
  std::string reason, file;
  auto info = reinterpret_cast<GetFileInfoProc>(plat::lookupLibraryEntry(libraries, library, "GetFileInfo", reason));
  auto get = reinterpret_cast<GetFileProc>(plat::lookupLibraryEntry(libraries, library, "GetFile", reason));
  if (info == nullptr || get == nullptr || !tempFileName(cp932Name, file)) return false;
  ForeignFileInfo found{};
  const std::string name(cp932Name);
  if (info(host.c_str(), 0, name.c_str(), kFileInfoIgnoreCase, &found) != 0 || found.position == 0) return false;
  if (get(host.c_str(), int32_t(found.position), tempFolder.c_str(), kGetFileToDisk, nullptr, 0) != 0) return false;
  path = tempFolder + "/" + file;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The foreign archives (`arc`) in order: the first that has the file unpacks it.
bool extractFromForeign(const ArchiveSet& set, plat::LibraryCache* libraries, std::string_view cp932Name,
                        const std::string& tempFolder, std::string& path, std::string& error) {
  for (const std::string& setting : set.foreignArchives) {
    size_t bar = setting.find('|');
    if (bar == std::string::npos) continue;
    std::string archive = setting.substr(0, bar);
    std::string plugin = setting.substr(bar + 1);
    std::string host = plat::findFile(archive, set.baseFolder);
    if (host.empty()) continue;
    if (lastPathComponent(plugin) == kPlainArchivePlugin) {
      if (extractFromPlain(host, cp932Name, tempFolder, path, error)) return true;
      if (!error.empty()) return false;
    } else if (libraries != nullptr && extractThroughPlugin(*libraries, plugin, host, cp932Name, tempFolder, path)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- names

std::string normalizeEntryName(std::string_view cp932) {
  std::string out(cp932);
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t c = uint8_t(out[i]);
    if (isLeadByte(c)) {
      ++i;  // the second byte may look like a letter or '\' but is part of the character
    } else if (c == '/') {
      out[i] = '\\';
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = char(c - 'A' + 'a');
    }
  }
  return out;
}

uint32_t archiveNameHash(std::string_view normalized) {
  int64_t sum = 0;
  for (size_t i = 0; i < normalized.size(); ++i) sum += int64_t(i) * int8_t(uint8_t(normalized[i]));
  // Reducing a negative sum into 0..255 is the same as keeping its low byte.
  return uint32_t(uint64_t(sum) & 0xFF);
}

std::string lastPathComponent(std::string_view cp932) {
  size_t start = 0;
  for (size_t i = 0; i < cp932.size(); ++i) {
    uint8_t c = uint8_t(cp932[i]);
    if (isLeadByte(c)) {
      ++i;
    } else if (c == '\\' || c == '/') {
      start = i + 1;
    }
  }
  return std::string(cp932.substr(std::min(start, cp932.size())));
}

std::string archiveFileName(const ArchiveSet& set, int32_t number) {
  if (number == kExtraArchiveNumber) {
    return set.extraArchiveFolder.empty() ? std::string() : set.extraArchiveFolder + "\\arc.lar";
  }
  if (number < 0 || number >= kArchiveNumbered) return {};
  std::string file = number == 0 ? std::string("arc.lar") : "arc" + std::to_string(number) + ".lar";
  return set.archiveFolder.empty() ? file : set.archiveFolder + "\\" + file;
}

uint32_t archivePrefixBytes(const ArchiveSet& set) {
  return (set.archivePrefix1 ? 1u : 0u) + (set.archivePrefix2 ? 2u : 0u);
}

// ---- settings

void enableArchives(ArchiveSet& set, int32_t prefix) {
  set.archivesEnabled = true;
  if (prefix == 1) set.archivePrefix1 = true;
  if (prefix == 2) set.archivePrefix2 = true;
}

namespace {
// Drops trailing separators (but not the second byte of a final two-byte character).
std::string withoutTrailingSeparator(std::string_view cp932) {
  std::string folder(cp932);
  for (;;) {
    std::string last = lastPathComponent(folder);
    if (!last.empty() || folder.empty()) return folder;
    folder.pop_back();
  }
}
}  // namespace

void setArchiveFolder(ArchiveSet& set, std::string_view cp932Folder) {
  set.archiveFolder = withoutTrailingSeparator(cp932Folder);
}

void setExtraArchiveFolder(ArchiveSet& set, std::string_view cp932Folder) {
  set.extraArchiveFolder = withoutTrailingSeparator(cp932Folder);
}

bool addForeignArchive(ArchiveSet& set, std::string_view cp932Setting, std::string& error) {
  if (set.foreignArchives.size() >= kMaxForeignArchives) {
    error = "SPI設定が多すぎます。";
    return false;
  }
  std::string setting(cp932Setting);
  for (size_t i = 0; i < setting.size(); ++i) {
    uint8_t c = uint8_t(setting[i]);
    if (isLeadByte(c)) ++i;
    else if (c >= 'A' && c <= 'Z') setting[i] = char(c - 'A' + 'a');
  }
  set.foreignArchives.push_back(std::move(setting));
  return true;
}

// ---- reading archive files

bool readArchiveDirectory(std::istream& in, uint32_t prefixBytes, ArchiveDirectory& dir, std::string& error) {
  uint32_t count = 0;
  if (prefixBytes > 3) {
    error = "at most 3 prefix bytes";
    dir = ArchiveDirectory{};
    dir.damage = error;
    return false;
  }
  if (!readHeader(in, prefixBytes, dir, count, error)) {
    dir.damage = error;
    return false;
  }
  // Every record takes at least 14 bytes, so a count the file cannot hold is
  // noticed before anything is reserved for it.
  dir.records.reserve(std::min<uint64_t>(count, dir.fileSize / (kRecordFixedBytes + 1)));
  for (uint32_t i = 0; i < count; ++i) {
    ArchiveRecord record;
    if (!readRecord(in, record, error)) {
      error = "record " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " + error;
      dir.damage = error;
      return false;
    }
    dir.records.push_back(std::move(record));
  }
  return true;
}

bool openArchive(const std::string& hostPath, uint32_t prefixBytes, ArchiveDirectory& dir, std::string& error) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    dir = ArchiveDirectory{};
    error = hostPath + ": cannot be opened";
    return false;
  }
  if (readArchiveDirectory(in, prefixBytes, dir, error)) return true;
  error = hostPath + ": " + error;
  return false;
}

bool readStoredBytes(std::istream& in, uint64_t fileSize, uint32_t prefixBytes, uint64_t offset,
                     uint32_t storedLength, std::vector<uint8_t>& bytes, std::string& error) {
  const uint64_t start = uint64_t(prefixBytes) + offset;
  uint32_t missing = 0;
  if (!readAvailableBytes(in, fileSize, start, storedLength, bytes, missing, error)) return false;
  if (missing == 0 && start <= fileSize) return true;
  bytes.clear();
  error = "entry data at " + std::to_string(start) + " (" + std::to_string(storedLength) +
          " bytes) lies past the end of the archive (" + std::to_string(fileSize) + " bytes)";
  return false;
}

bool decodeEntryBytes(uint8_t kind, const std::vector<uint8_t>& stored, uint32_t unpackedLength,
                      std::vector<uint8_t>& bytes, std::string& error) {
  switch (kind) {
    case kEntryStored:
      bytes = stored;
      return true;
    case kEntryLzss:
      lzssDecode(stored.data(), stored.size(), unpackedLength, bytes);
      return true;
    case kEntrySpb:
      error = "an SPB entry is a picture and cannot be read as a file";
      return false;
    default:
      bytes.clear();  // unknown codings unpack to nothing
      return true;
  }
}

// ---- the index and lookup

bool buildArchiveIndex(ArchiveSet& set, std::string& error) {
  if (set.archiveIndexBuilt) return true;
  set.archiveIndexBuilt = true;
  uint32_t prefix = archivePrefixBytes(set);
  // Numbered archives first; the additional folder's only when no number is missing.
  for (int32_t k = 0; k <= kArchiveNumbered; ++k) {
    std::string path = archiveHostPath(set, k);
    if (path.empty()) return true;
    ArchiveDirectory dir;
    bool whole = openArchive(path, prefix, dir, error);
    for (const ArchiveRecord& record : dir.records) {
      ArchiveEntry entry = entryFromRecord(record, k, dir.dataBase);
      set.buckets[archiveNameHash(entry.name)].push_back(uint32_t(set.entries.size()));
      set.entries.push_back(std::move(entry));
    }
    set.indexedPaths[size_t(k)] = path;
    if (!whole) return false;
  }
  return true;
}

bool findArchiveEntry(const ArchiveSet& set, std::string_view cp932Name, ArchiveEntry& entry,
                      std::string& archiveHostPath, std::string& error) {
  error.clear();
  std::string key = normalizeEntryName(cp932Name);
  if (set.archiveIndexBuilt) {
    for (uint32_t index : set.buckets[archiveNameHash(key)]) {
      const ArchiveEntry& candidate = set.entries[index];
      if (candidate.name != key) continue;
      entry = candidate;
      archiveHostPath = set.indexedPaths[candidate.archiveNumber];
      return true;
    }
    // The additional folder's archive is missing from the index when a
    // numbered one is missing, so only it makes a miss worth a second look.
    if (set.extraArchiveFolder.empty()) return false;
  }
  return sequentialSearch(set, key, entry, archiveHostPath, error);
}

bool readArchiveEntryStored(const ArchiveSet& set, const ArchiveEntry& entry, const std::string& archiveHostPath,
                            std::vector<uint8_t>& bytes, std::string& error) {
  StoredData data;
  if (!readEntryData(archiveHostPath, archivePrefixBytes(set), entry, data, error)) return false;
  bytes = std::move(data.bytes);
  return true;
}

bool readArchiveEntry(const ArchiveSet& set, const ArchiveEntry& entry, const std::string& archiveHostPath,
                      std::vector<uint8_t>& bytes, std::string& error) {
  StoredData data;
  if (!readEntryData(archiveHostPath, archivePrefixBytes(set), entry, data, error)) return false;
  return decodeEntryData(entry, data, bytes, error);
}

bool readArchiveBmp(const ArchiveSet& set, const ArchiveEntry& entry, const std::string& archiveHostPath,
                    std::vector<uint8_t>& bmp, std::string& error) {
  StoredData data;
  if (!readEntryData(archiveHostPath, archivePrefixBytes(set), entry, data, error)) return false;
  const size_t unpacked =
      std::min<uint64_t>(entry.unpackedLength, lzssMaxDecodedSize(size_t(data.boundedStoredLength(entry))));
  bmp.assign(unpacked + kLzssPictureSlack, 0);
  const size_t decoded = lzssDecode(data.bytes.data(), data.bytes.size(), bmp.data(), bmp.size());
  // The decoder may have used the bytes past what it decoded as scratch.
  std::fill(bmp.begin() + long(decoded), bmp.end(), uint8_t(0));
  return true;
}

bool readArchivePicture(const ArchiveSet& set, const ArchiveEntry& entry, const std::string& archiveHostPath,
                        Bitmap& picture, std::string& error) {
  StoredData data;
  if (!readEntryData(archiveHostPath, archivePrefixBytes(set), entry, data, error)) return false;
  return spbDecode(data.bytes.data(), data.bytes.size(), picture, error);
}

bool extractToTemp(const ArchiveSet& set, std::string_view cp932Name, const std::string& tempFolderHostPath,
                   std::string& extractedHostPath, std::string& error, plat::LibraryCache* libraries) {
  error.clear();
  ArchiveEntry entry;
  std::string archivePath, lookupError;
  if (set.archivesEnabled && findArchiveEntry(set, cp932Name, entry, archivePath, lookupError)) {
    if (entry.kind == kEntrySpb) {
      error = plat::cp932ToUtf8(entry.name) + "が開けませんでした。";
      return false;
    }
    std::vector<uint8_t> bytes;
    if (!readArchiveEntry(set, entry, archivePath, bytes, error)) {
      error = plat::cp932ToUtf8(entry.name) + ": " + error;
      return false;
    }
    return writeTempFile(tempFolderHostPath, cp932Name, bytes, extractedHostPath, error);
  }
  return extractFromForeign(set, libraries, cp932Name, tempFolderHostPath, extractedHostPath, error);
}

bool larGetFile(const ArchiveSet& set, std::string_view cp932Name, std::string& archiveHostPath, int32_t& offset,
                int32_t& length) {
  ArchiveEntry entry;
  std::string error;
  if (!findArchiveEntry(set, cp932Name, entry, archiveHostPath, error)) return false;
  // The export hands out 32-bit numbers; an entry beyond them cannot be described.
  if (entry.offset > uint64_t(INT32_MAX) || entry.unpackedLength > uint32_t(INT32_MAX)) return false;
  offset = int32_t(entry.offset);
  length = int32_t(entry.unpackedLength);
  return true;
}

bool readPlainArchiveEntry(std::istream& in, std::string_view cp932Name, std::vector<uint8_t>& bytes,
                           std::string& error) {
  ArchiveDirectory dir;
  uint32_t count = 0;
  if (!readHeader(in, 0, dir, count, error)) return false;
  std::string key = normalizeEntryName(cp932Name);
  std::string name;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t fixed[kPlainRecordFixedBytes];
    if (!readName(in, name, error)) return false;
    if (!readExact(in, fixed, sizeof fixed)) {
      error = "record cut off by the end of the archive";
      return false;
    }
    if (normalizeEntryName(name) != key) continue;
    uint64_t offset = uint64_t(dir.dataBase) + bigEndian32(fixed);
    return readStoredBytes(in, dir.fileSize, 0, offset, bigEndian32(fixed + 4), bytes, error);
  }
  error = "not in the archive";
  return false;
}
