// Archives (arc.lar … arc9.lar and the additional folder's arc.lar): the file
// format, the 256-bucket index, lookup, reading entries with their coding
// decoded, extraction into the temporary folder and the foreign-archive route.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "archive/bitmap.h"
#include "platform/library.h"

constexpr int32_t kArchiveNumbered = 10;          // arc.lar, arc1.lar … arc9.lar
constexpr int32_t kExtraArchiveNumber = 10;       // arc.lar of the additional folder
constexpr int32_t kArchiveBuckets = 256;          // index buckets
constexpr size_t kMaxEntryNameBytes = 255;        // longest stored name, without its NUL
constexpr size_t kMaxForeignArchives = 50;        // `arc` lines
constexpr size_t kArchiveHeaderBytes = 6;         // count (2) and data base (4)
constexpr uint32_t kMaxArchiveEntries = 0xFFFF;   // the count is a 16-bit field

// Zero bytes an LZSS picture is decoded with beyond its unpacked length, so a
// picture whose stream ends a few bytes early still fills its pixel array.
constexpr size_t kLzssPictureSlack = 20;

// Entry codings.
constexpr uint8_t kEntryStored = 0;
constexpr uint8_t kEntrySpb = 1;
constexpr uint8_t kEntryLzss = 2;

// One record of an archive's directory, as stored in the file.
struct ArchiveRecord {
  std::string name;             // CP932, as stored (normally lower case, '\' separated)
  uint8_t kind = kEntryStored;  // kEntryStored, kEntrySpb, kEntryLzss; others unpack to nothing
  uint32_t offset = 0;          // data position relative to the data base
  uint32_t storedLength = 0;    // bytes in the archive
  uint32_t unpackedLength = 0;  // bytes after decoding
};

// An archive's header and directory. When damage ends the reading early the
// records read before it are kept and `damage` says what was wrong (it is
// empty exactly when the directory was read whole).
struct ArchiveDirectory {
  uint32_t prefixBytes = 0;  // bytes skipped before the count (lr2: 1, lr3: 2, both: 3)
  uint32_t dataBase = 0;     // data area, counted from the end of the prefix
  uint64_t fileSize = 0;     // bytes in the whole file
  std::vector<ArchiveRecord> records;
  std::string damage;        // why reading stopped early; empty when read whole
};

// One indexed file.
struct ArchiveEntry {
  std::string name;              // lower-cased, '\' separated, CP932
  uint8_t archiveNumber = 0;     // 0 arc.lar, 1..9 arcN.lar, 10 the additional folder's arc.lar
  uint8_t kind = kEntryStored;   // coding, as in ArchiveRecord
  uint64_t offset = 0;           // data base + record offset; readers add the prefix bytes
  uint32_t storedLength = 0;     // bytes in the archive
  uint32_t unpackedLength = 0;   // bytes after decoding
};

// The archive settings of a game and the index built from them.
struct ArchiveSet {
  bool archivesEnabled = false;   // lar, lr2, lr3
  bool archivePrefix1 = false;    // lr2: one prefix byte in every archive
  bool archivePrefix2 = false;    // lr3: two prefix bytes in every archive
  std::string archiveFolder;      // lardir (CP932, no trailing separator); empty = game folder
  std::string extraArchiveFolder; // addlardir: its arc.lar is searched last
  std::vector<std::string> foreignArchives;  // arc: "archive|plug-in", lower-cased, at most 50
  std::string baseFolder;         // host folder the names above are relative to; empty = game folder
  bool archiveIndexBuilt = false; // set by buildArchiveIndex, which runs once
  std::array<std::string, kArchiveNumbered + 1> indexedPaths;  // host path of each indexed archive
  std::vector<ArchiveEntry> entries;  // every indexed file, in insertion order
  std::array<std::vector<uint32_t>, kArchiveBuckets> buckets;  // entry numbers per name hash
};

// ---- names

// The form names are compared in: '/' becomes '\' and ASCII letters become
// lower case; the second byte of a two-byte character is left alone.
std::string normalizeEntryName(std::string_view cp932);
// Bucket of a normalized name: the sum of i × (signed byte i), reduced to 0..255.
uint32_t archiveNameHash(std::string_view normalized);
// The last path component of a CP932 name (either separator, never splitting a
// two-byte character). Empty when the name ends in a separator.
std::string lastPathComponent(std::string_view cp932);
// Game-relative CP932 name of archive `number` (0..10) under the current folders.
std::string archiveFileName(const ArchiveSet& set, int32_t number);
uint32_t archivePrefixBytes(const ArchiveSet& set);

// ---- settings changed by the commands lar, lr2, lr3, lardir, addlardir, arc

// `prefix` 0 for lar, 1 for lr2, 2 for lr3.
void enableArchives(ArchiveSet& set, int32_t prefix);
void setArchiveFolder(ArchiveSet& set, std::string_view cp932Folder);
void setExtraArchiveFolder(ArchiveSet& set, std::string_view cp932Folder);
// Appends "archive|plug-in", lower-cased. The 51st is refused with the message
// the script error shows ("SPI設定が多すぎます。", title "エラー").
bool addForeignArchive(ArchiveSet& set, std::string_view cp932Setting, std::string& error);

// ---- reading archive files

// Reads the header and the directory of an archive. Returns false with a
// reason when the file cannot be read, the header is cut off, or a record is
// damaged (cut off, an over-long name); `dir.records` then holds the records
// read before the damage.
bool readArchiveDirectory(std::istream& in, uint32_t prefixBytes, ArchiveDirectory& dir, std::string& error);
bool openArchive(const std::string& hostPath, uint32_t prefixBytes, ArchiveDirectory& dir, std::string& error);

// Reads the `storedLength` bytes of a record's data, strictly: false with a
// reason when they lie (partly) outside the file (the archive tool reports
// such damage; the engine's readers below go on with what is there).
bool readStoredBytes(std::istream& in, uint64_t fileSize, uint32_t prefixBytes, uint64_t offset,
                     uint32_t storedLength, std::vector<uint8_t>& bytes, std::string& error);
// Turns stored bytes into the file they stand for: stored → as is, LZSS →
// decoded (at most `unpackedLength` bytes), unknown kinds → empty. SPB
// entries are pictures, not files: false with a reason.
bool decodeEntryBytes(uint8_t kind, const std::vector<uint8_t>& stored, uint32_t unpackedLength,
                      std::vector<uint8_t>& bytes, std::string& error);

// ---- the index and lookup

// Indexes arc.lar, arc1.lar … (stopping at the first missing one), then the
// additional folder's arc.lar. An empty archive is skipped; a damaged one ends
// the build, keeping the entries read so far, and makes the result false with
// the reason (the index is usable either way). Runs once per ArchiveSet.
bool buildArchiveIndex(ArchiveSet& set, std::string& error);

// Looks a name up (any case, either separator): through the index when it is
// built, else (or, with an additional folder, after an index miss) by reading
// the archives in order. On success fills `entry` and the archive's host path.
// False when not found; `error` is then empty, or says which archive was damaged.
bool findArchiveEntry(const ArchiveSet& set, std::string_view cp932Name, ArchiveEntry& entry,
                      std::string& archiveHostPath, std::string& error);

// The engine's readers below take an entry whose data runs past the end of
// its archive as far as it goes: what is there is used, the rest counts as
// zero, and a warning on stderr names the entry. Nothing outside the file is
// read, and a cut entry's length is believed only up to twice its archive's
// size, so a lying record cannot make them allocate without bound.

// The raw stored bytes of an entry, as far as the archive holds them (JPEG
// pictures and picture plug-ins read these; their decoders cope with a cut file).
bool readArchiveEntryStored(const ArchiveSet& set, const ArchiveEntry& entry, const std::string& archiveHostPath,
                            std::vector<uint8_t>& bytes, std::string& error);
// The entry as a file (see decodeEntryBytes); a cut entry keeps its full
// length, zero where its data was cut off.
bool readArchiveEntry(const ArchiveSet& set, const ArchiveEntry& entry, const std::string& archiveHostPath,
                      std::vector<uint8_t>& bytes, std::string& error);
// An LZSS-coded BMP entry as a BMP file image: its unpacked length plus
// kLzssPictureSlack bytes, zero wherever the stream gave nothing, so that a
// stream a few bytes short still gives the whole pixel array.
bool readArchiveBmp(const ArchiveSet& set, const ArchiveEntry& entry, const std::string& archiveHostPath,
                    std::vector<uint8_t>& bmp, std::string& error);
// An SPB entry decoded into a 24-bit picture.
bool readArchivePicture(const ArchiveSet& set, const ArchiveEntry& entry, const std::string& archiveHostPath,
                        Bitmap& picture, std::string& error);

// Makes an archived file (archives first, then the foreign archives) a real
// file in `tempFolderHostPath`, named by the last component of `cp932Name`, and
// returns its host path; the caller deletes it after use. No stored name can
// place it anywhere else: a last component that is empty, "." or "..", or
// that still holds a separator or a drive colon is refused.
// False when nothing matched (`error` empty) or with the message to show
// ("%sが開けませんでした。" for an SPB entry, or why the entry could not be read).
// Foreign archives read by plug-ins load them through `libraries`; without
// it only the plain format is read.
bool extractToTemp(const ArchiveSet& set, std::string_view cp932Name, const std::string& tempFolderHostPath,
                   std::string& extractedHostPath, std::string& error, plat::LibraryCache* libraries = nullptr);

// The lookup behind the plug-in export LARGetFile: on a match the archive's
// host path, the index offset (without prefix bytes) and the unpacked length.
bool larGetFile(const ArchiveSet& set, std::string_view cp932Name, std::string& archiveHostPath, int32_t& offset,
                int32_t& length);

// ---- foreign archives read without a plug-in (plug-in file name lumounarc.dll)

// Finds `cp932Name` in a plain archive (count, data base, then name, offset,
// length records; no prefix, no coding) and returns its bytes.
bool readPlainArchiveEntry(std::istream& in, std::string_view cp932Name, std::vector<uint8_t>& bytes,
                           std::string& error);

// ---- the engine side (archive/archive_commands.cpp)

struct Engine;
// Clears the settings the define block gives again; the index stays.
void startArchiveCycle(Engine& e);
// Builds the index once, when the game first starts, if archives are on.
void buildArchiveIndexAtGameStart(Engine& e);

// The archive commands.
struct CommandGroup;
extern const CommandGroup kArchiveCommands;
