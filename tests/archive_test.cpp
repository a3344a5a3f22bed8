// Tests of archive files: layout, names and hashing, the index and lookup,
// damaged archives, the writer's coding choice and extraction to the temp folder.
#include "archive/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <cstring>
#include <tuple>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/lzss.h"
#include "archive/spb.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::istringstream streamOf(const Bytes& b) { return std::istringstream(std::string(b.begin(), b.end())); }

// EXPECT_TRUE is not fatal, so after a failed write the caller still gets whatever writeArchive
// left in `file` and goes on with it.
Bytes buildArchive(const std::vector<ArchiveSource>& sources, uint32_t prefix = 0) {
  Bytes file;
  std::string error;
  EXPECT_TRUE(writeArchive(sources, prefix, file, error)) << error;
  return file;
}

// A 24-bit BMP file image of a w × h picture.
Bytes bmpFile(int32_t w, int32_t h, const std::string& kind) {
  Bitmap s;
  createBitmap(s, w, h, 24);
  // A fixed seed, so each kind always yields the same pixels and the writer's choice in the tests
  // below can be repeated.
  std::mt19937 rng(4);
  // Each row holds w × 3 component bytes. Any kind other than "noise" or "photo" falls through to
  // the gradient, and values keep only their low eight bits, so x / 3 + y = 300 is stored as 44.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w * 3; ++x)
      s.rowFromTop(y)[x] = kind == "noise"   ? uint8_t(rng())
                                  : kind == "photo" ? uint8_t(x / 3 + y + rng() % 4)  // smooth, grainy
                                                    : uint8_t(x / 3 + y);           // rows repeat, shifted
  Bytes bmp;
  encodeBmp(s, bmp);
  return bmp;
}

// ---- layout, names, hash

TEST(ArchiveLayout, OneLzssEntryHeader) {
  PackedEntry e;
  e.name = "a.bmp";
  e.kind = kEntryLzss;
  e.unpackedLength = 0x01020304;
  e.data = {0xAA, 0xBB, 0xCC};
  // The same entry with and without one prefix byte: the 25-byte header and the data must simply
  // move along by the prefix.
  for (uint32_t prefix : {0u, 1u}) {
    Bytes file;
    std::string error;
    ASSERT_TRUE(buildArchiveFile({e}, prefix, file, error)) << error;
    const Bytes header = {0x00, 0x01, 0x00, 0x00, 0x00, 0x19, 0x61, 0x2E, 0x62, 0x6D, 0x70, 0x00, 0x02,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04};
    // Prefix, 25 header bytes and 3 data bytes, so 28 or 29 in all; nothing else is written.
    ASSERT_EQ(file.size(), prefix + 25 + 3);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin() + prefix)) << "prefix " << prefix;
    EXPECT_EQ(file[25 + prefix], 0xAA);  // data at 25, or 26 with one prefix byte
  }
}

TEST(ArchiveNames, NormalizeHashAndLastComponent) {
  const std::string a = "\x83\x41";         // katakana A: its second byte is 'A'
  const std::string hyo = "\x95\x5C";       // a kanji whose second byte is '\'
  struct Case {
    std::string input, normalized, last;
  };
  // Lower case and '/' become '\' only in single-byte characters. A trailing byte 'A' or '\' after
  // a lead byte is left alone and never splits the name, ".." parts are kept rather than resolved,
  // and a trailing separator leaves an empty last component.
  const std::vector<Case> cases = {
      {"BG/Title.BMP", "bg\\title.bmp", "Title.BMP"},
      {a + ".wav", a + ".wav", a + ".wav"},
      {"dir\\" + hyo, "dir\\" + hyo, hyo},
      {hyo + "\\x.ogg", hyo + "\\x.ogg", "x.ogg"},
      {"..\\..\\evil.txt", "..\\..\\evil.txt", "evil.txt"},
      {"a/../../b", "a\\..\\..\\b", "b"},
      {"dir\\", "dir\\", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeEntryName(c.input), c.normalized) << c.input;
    EXPECT_EQ(lastPathComponent(c.input), c.last) << c.input;
  }
  // Σ i × c_i with signed bytes, reduced into 0..255.
  struct HashCase {
    std::string name;
    uint32_t bucket;
  };
  const std::vector<HashCase> hashes = {
      {"", 0}, {"z", 0}, {"ab", 98}, {"abc", (98 + 2 * 99) % 256}, {std::string("a\x82"), 256 - 126},
      {std::string("a\xFF\xFF"), 256 - 3},
  };
  // Indices start at 0, so a one-character name always lands in bucket 0. "abc" gives 0·97 + 1·98
  // + 2·99 = 296, which becomes 40. In "a\x82" the byte 0x82 counts as −126, which becomes 130.
  for (const HashCase& h : hashes) EXPECT_EQ(archiveNameHash(h.name), h.bucket) << h.name;
}

TEST(ArchiveSettings, FoldersAndForeignArchiveLimit) {
  ArchiveSet set;
  setArchiveFolder(set, "data\\");
  // Archive 0 is plain arc.lar and archive n is arc<n>.lar; the separator already given is not
  // doubled.
  EXPECT_EQ(archiveFileName(set, 0), "data\\arc.lar");
  EXPECT_EQ(archiveFileName(set, 3), "data\\arc3.lar");
  // The folder is stored unchanged: its last byte is the kanji's trailing byte, not a separator.
  setArchiveFolder(set, "\x95\x5C");  // ends in a kanji, not a separator
  EXPECT_EQ(set.archiveFolder, "\x95\x5C");
  // With no extra folder set, the extra archive has no file name. Setting "extra" without a
  // trailing separator still yields extra\arc.lar.
  EXPECT_EQ(archiveFileName(set, kExtraArchiveNumber), "");
  setExtraArchiveFolder(set, "extra");
  EXPECT_EQ(archiveFileName(set, kExtraArchiveNumber), "extra\\arc.lar");
  // Calls with 1 and then 2 leave 3 prefix bytes, so the settings combine rather than the later
  // one replacing the first.
  enableArchives(set, 1);
  enableArchives(set, 2);
  EXPECT_EQ(archivePrefixBytes(set), 3u);

  std::string error;
  // Foreign archive names are stored in lower case. The fifty-first is refused with the limit
  // message, and the list keeps its fifty.
  for (int i = 1; i <= 50; ++i) ASSERT_TRUE(addForeignArchive(set, "A" + std::to_string(i) + ".ARC|X.DLL", error));
  EXPECT_EQ(set.foreignArchives[0], "a1.arc|x.dll");
  EXPECT_FALSE(addForeignArchive(set, "b.arc|x.dll", error));
  EXPECT_EQ(error, "SPI設定が多すぎます。");
  EXPECT_EQ(set.foreignArchives.size(), 50u);
}

// ---- damaged archives

TEST(ArchiveDamage, EveryTruncationFailsCleanly) {
  // The whole file is read first to learn where the data begins, then every shorter cut of it is
  // tried.
  Bytes file = buildArchive({{"one.txt", text("first entry data")}, {"two.txt", text("second")}});
  ArchiveDirectory whole;
  std::string error;
  auto in = streamOf(file);
  ASSERT_TRUE(readArchiveDirectory(in, 0, whole, error)) << error;
  size_t dataStart = whole.dataBase;
  for (size_t cut = 0; cut < file.size(); ++cut) {
    Bytes part(file.begin(), file.begin() + long(cut));
    auto s = streamOf(part);
    ArchiveDirectory dir;
    bool ok = readArchiveDirectory(s, 0, dir, error);
    // The directory reads only when the cut keeps every byte before the data base. A cut exactly
    // at dataBase gives a whole directory with no data.
    ASSERT_EQ(ok, cut >= dataStart) << "cut " << cut;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    // The directory is whole; the data that is cut off must be refused, not read.
    for (const ArchiveRecord& r : dir.records) {
      Bytes bytes;
      // A record counts as readable exactly when its last stored byte lies before the cut.
      // readStoredBytes must succeed for those and refuse the rest.
      bool inside = dir.dataBase + r.offset + r.storedLength <= cut;
      EXPECT_EQ(readStoredBytes(s, dir.fileSize, 0, uint64_t(dir.dataBase) + r.offset, r.storedLength, bytes, error),
                inside)
          << "cut " << cut << " " << r.name;
    }
  }
}

TEST(ArchiveDamage, LyingFieldsAreRefused) {
  Bytes good = buildArchive({{"one.txt", text("first entry data")}, {"two.txt", text("second")}});
  // Record 1 starts at 6: "one.txt\0" (8), kind at 14, offset 15, stored 19, unpacked 23.
  struct Case {
    const char* name;
    size_t at;
    Bytes bytes;
    bool directoryOk;   // the directory reads whole
    size_t records;     // records read
    bool dataOk;        // the first record's data can be read
  };
  // Only the too-high count spoils the directory, and even then the two real records are read and
  // the first one's data is usable. The other rows keep the directory whole, so lying offsets,
  // lengths and bases must be caught when the data is read.
  const std::vector<Case> cases = {
      {"count_too_high", 0, {0xFF, 0xFF}, false, 2, true},
      {"offset_past_end", 15, {0x7F, 0, 0, 0}, true, 2, false},
      {"offset_wraps_32_bits", 15, {0xFF, 0xFF, 0xFF, 0xFF}, true, 2, false},
      {"stored_length_past_end", 19, {0, 0, 0x10, 0}, true, 2, false},
      {"base_past_end", 2, {0xFF, 0xFF, 0xFF, 0xF0}, true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = good;
    std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + long(c.at));
    auto in = streamOf(file);
    ArchiveDirectory dir;
    std::string error;
    EXPECT_EQ(readArchiveDirectory(in, 0, dir, error), c.directoryOk);
    ASSERT_EQ(dir.records.size(), c.records);
    EXPECT_EQ(dir.damage.empty(), c.directoryOk);
    Bytes bytes;
    const ArchiveRecord& r = dir.records[0];
    // The sum is formed in 64 bits, so an offset of 0xFFFFFFFF plus the base cannot wrap round to
    // a small in-range position.
    EXPECT_EQ(readStoredBytes(in, dir.fileSize, 0, uint64_t(dir.dataBase) + r.offset, r.storedLength, bytes, error),
              c.dataOk);
  }
  // A name that never ends within 255 bytes.
  Bytes endless = {0x00, 0x01, 0x00, 0x00, 0x01, 0x10};
  endless.insert(endless.end(), 300, 'n');
  auto in = streamOf(endless);
  ArchiveDirectory dir;
  std::string error;
  EXPECT_FALSE(readArchiveDirectory(in, 0, dir, error));
  // The refusal must name the 255-byte limit on entry names.
  EXPECT_NE(error.find("255"), std::string::npos) << error;
}

// ---- writer

TEST(ArchiveWriter, ChoosesCodingPerEntry) {
  std::mt19937 rng(9);
  Bytes noise(4000);
  for (uint8_t& b : noise) b = uint8_t(rng());
  Bytes repetitive(4000, 'r');
  Bytes palette = bmpFile(16, 16, "gradient");
  palette[28] = 8;  // an 8-bit picture: SPB cannot stand in for it
  struct Case {
    const char* name;
    Bytes bytes;
    uint8_t kind;
  };
  // In this table the .jpg and .ogg entries stay stored even when they would compress. The .wav
  // and .bmp entries come out as LZSS or SPB even as noise, the empty entry is stored, and SPB
  // appears only for 24-bit pictures.
  const std::vector<Case> cases = {
      {"bg\\photo.bmp", bmpFile(64, 48, "photo"), kEntrySpb},
      {"bg\\gradient.bmp", bmpFile(64, 48, "gradient"), kEntryLzss},  // LZSS copies whole shifted rows
      {"bg\\noise.BMP", bmpFile(64, 48, "noise"), kEntrySpb},  // 8.75 bits a byte beats LZSS's 9
      {"palette.bmp", palette, kEntryLzss},
      {"noise.bmp", noise, kEntryLzss},  // not a picture, still never stored
      {"photo.jpg", repetitive, kEntryStored},
      {"se\\click.wav", repetitive, kEntryLzss},
      {"bgm.ogg", noise, kEntryStored},
      {"empty.txt", {}, kEntryStored},
  };
  std::vector<ArchiveSource> sources;
  for (const Case& c : cases) {
    PackedEntry packed;
    std::string error;
    ASSERT_TRUE(packArchiveEntry(c.name, c.bytes, packed, error)) << error;
    EXPECT_EQ(packed.kind, c.kind) << c.name;
    sources.push_back({c.name, c.bytes});
  }
  // Everything reads back as it went in; SPB entries as the same pixels.
  Bytes file = buildArchive(sources);
  auto in = streamOf(file);
  ArchiveDirectory dir;
  std::string error;
  ASSERT_TRUE(readArchiveDirectory(in, 0, dir, error)) << error;
  ASSERT_EQ(dir.records.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const ArchiveRecord& r = dir.records[i];
    // Names come back normalized, so bg\noise.BMP is listed in lower case.
    EXPECT_EQ(r.name, normalizeEntryName(cases[i].name));
    Bytes stored, bytes;
    ASSERT_TRUE(readStoredBytes(in, dir.fileSize, 0, uint64_t(dir.dataBase) + r.offset, r.storedLength, stored, error));
    // An SPB entry holds a coded picture, not the BMP file's bytes, so both sides are decoded to
    // pixels before they are compared.
    if (r.kind == kEntrySpb) {
      Bitmap fromSpb, fromBmp;
      ASSERT_TRUE(spbDecode(stored.data(), stored.size(), fromSpb, error));
      ASSERT_TRUE(decodeBmp(cases[i].bytes.data(), cases[i].bytes.size(), fromBmp, error));
      EXPECT_EQ(fromSpb.pixels, fromBmp.pixels) << r.name;
    } else {
      ASSERT_TRUE(decodeEntryBytes(r.kind, stored, r.unpackedLength, bytes, error));
      EXPECT_EQ(bytes, cases[i].bytes) << r.name;
    }
  }
}

TEST(ArchiveWriter, RefusesWhatTheFormatCannotHold) {
  std::vector<uint8_t> file;
  std::string error;
  EXPECT_FALSE(writeArchive({{"A.txt", {}}, {"a.TXT", {}}}, 0, file, error));  // same name to the index
  // An empty name is refused; 255 bytes is the longest name accepted, and 256 is refused.
  EXPECT_FALSE(writeArchive({{"", {}}}, 0, file, error));
  EXPECT_FALSE(writeArchive({{std::string(256, 'n'), {}}}, 0, file, error));
  EXPECT_TRUE(writeArchive({{std::string(255, 'n'), {}}}, 0, file, error)) << error;
}

// ---- a game folder with archives on disk

class ArchiveFolder : public ::testing::Test {
 protected:
  fs::path game;
  fs::path temp;
  ArchiveSet set;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A random number in the root keeps repeated or parallel runs apart. Each test then gets its
    // own game and tmp folders, named after the test.
    fs::path root = fs::temp_directory_path() / ("lumora_archive_test_" + std::to_string(std::random_device{}()));
    game = root / info->name() / "game";
    temp = root / info->name() / "tmp";
    fs::create_directories(game);
    fs::create_directories(temp);
    // The set searches the game folder with archives switched on; later tests change only what
    // they need.
    set.baseFolder = game.string();
    set.archivesEnabled = true;
  }
  // Two levels above game is the random root, so everything a test wrote, the temp folder
  // included, is removed with it.
  void TearDown() override { fs::remove_all(game.parent_path().parent_path()); }

  void put(const fs::path& relative, const Bytes& bytes) {
    fs::create_directories((game / relative).parent_path());
    std::ofstream(game / relative, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
  }
  // Reads an entry that findArchiveEntry found in the archive at `path`. A failure is reported,
  // but the empty bytes are still returned.
  Bytes read(const ArchiveEntry& entry, const std::string& path) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(readArchiveEntry(set, entry, path, bytes, error)) << error;
    return bytes;
  }
};

// Lookup results must be the same through the index and by the sequential route.
TEST_F(ArchiveFolder, LookupOrderAndGaps) {
  // Both arc.lar and arc1.lar hold bg\a.txt; the earlier archive must win.
  put("arc.lar", buildArchive({{"bg\\a.txt", text("from arc")}, {"only0.txt", text("zero")}}));
  put("arc1.lar", buildArchive({{"bg\\a.txt", text("from arc1")}, {"only1.txt", text("one")}}));
  put("arc3.lar", buildArchive({{"only3.txt", text("three")}}));  // arc2 is missing: never read
  struct Case {
    const char* query;
    const char* content;  // nullptr: not found
  };
  // The search stops at the first missing number, so only3.txt in arc3.lar is never found.
  const std::vector<Case> cases = {
      {"bg\\a.txt", "from arc"}, {"BG/A.TXT", "from arc"}, {"only1.txt", "one"},
      {"only3.txt", nullptr},    {"missing.txt", nullptr},
  };
  // The sequential pass comes first, because the index is built only on the second pass and stays
  // for every lookup after it.
  for (bool indexed : {false, true}) {
    std::string error;
    if (indexed) {
      ASSERT_TRUE(buildArchiveIndex(set, error)) << error;
    }
    for (const Case& c : cases) {
      ArchiveEntry entry;
      std::string path;
      bool found = findArchiveEntry(set, c.query, entry, path, error);
      ASSERT_EQ(found, c.content != nullptr) << c.query << (indexed ? " indexed" : " sequential");
      // A miss is not an error: the error text stays empty for misses as well as hits.
      EXPECT_TRUE(error.empty()) << error;
      if (found) {
        EXPECT_EQ(read(entry, path), text(c.content)) << c.query;
      }
    }
  }
}

TEST_F(ArchiveFolder, EmptyArchiveSkippedAndExtraFolderSearchedLast) {
  // An archive with no entries; the search goes on past it to arc1.lar.
  put("arc.lar", buildArchive({}));
  put("arc1.lar", buildArchive({{"one.txt", text("one")}}));
  put("more/arc.lar", buildArchive({{"one.txt", text("extra one")}, {"extra.txt", text("extra")}}));
  setExtraArchiveFolder(set, "more\\");
  std::string error;
  ASSERT_TRUE(buildArchiveIndex(set, error)) << error;
  // one.txt is both in arc1.lar and in the extra folder, and the main folder's copy wins.
  // extra.txt is found only in the extra folder.
  for (auto [query, content] : {std::pair{"one.txt", "one"}, std::pair{"extra.txt", "extra"}}) {
    ArchiveEntry entry;
    std::string path;
    ASSERT_TRUE(findArchiveEntry(set, query, entry, path, error)) << query;
    EXPECT_EQ(read(entry, path), text(content));
  }
}

TEST_F(ArchiveFolder, PrefixBytesShiftTheData) {
  // The archive is written with one leading byte, and enableArchives(set, 1) makes the reader skip
  // it.
  put("arc.lar", buildArchive({{"a.txt", text("shifted by one")}}, 1));
  enableArchives(set, 1);
  std::string error, path;
  ASSERT_TRUE(buildArchiveIndex(set, error)) << error;
  ArchiveEntry entry;
  ASSERT_TRUE(findArchiveEntry(set, "a.txt", entry, path, error));
  EXPECT_EQ(read(entry, path), text("shifted by one"));
  int32_t offset = -1, length = -1;
  ASSERT_TRUE(larGetFile(set, "A.TXT", path, offset, length));
  // The offset is 6 header bytes, 6 for "a.txt" and its terminator, and 13 bytes of record fields.
  // 14 is the length of "shifted by one".
  EXPECT_EQ(offset, 6 + 6 + 13);  // index offset: no prefix byte
  EXPECT_EQ(length, 14);
}

TEST_F(ArchiveFolder, DamagedArchiveKeepsEarlierEntriesAndEndsTheIndex) {
  Bytes second = buildArchive({{"kept.txt", text("kept")}, {"lost.txt", text("lost")}});
  // 6 header bytes, 9 for "kept.txt" and its terminator, and 13 record bytes, then 4 bytes of the
  // next record. kept.txt's record is whole; lost.txt's is not.
  second.resize(6 + 9 + 13 + 4);  // cut inside the second record
  put("arc.lar", buildArchive({{"first.txt", text("first")}}));
  put("arc1.lar", second);
  put("arc2.lar", buildArchive({{"after.txt", text("after")}}));
  std::string error;
  // Building fails but keeps what it read, first.txt and kept.txt in archive order. arc2.lar after
  // the damage is never indexed, so after.txt is not found.
  EXPECT_FALSE(buildArchiveIndex(set, error));
  EXPECT_FALSE(error.empty());
  ASSERT_EQ(set.entries.size(), 2u);
  EXPECT_EQ(set.entries[1].name, "kept.txt");
  ArchiveEntry entry;
  std::string path;
  EXPECT_FALSE(findArchiveEntry(set, "after.txt", entry, path, error));
}

TEST_F(ArchiveFolder, ExtractWritesOnlyIntoTheTempFolder) {
  // Names that climb with ".." or end in "..", plus a picture entry, beside two plain entries.
  put("arc.lar", buildArchive({{"voice\\v1.wav", Bytes(3000, 'w')},
                               {"bgm.ogg", text("stored bytes")},
                               {"..\\..\\evil.txt", text("evil")},
                               {"a/../../b", text("bee")},
                               {"x\\..", text("dots")},
                               {"pic.bmp", bmpFile(32, 32, "photo")}}));
  std::string error;
  ASSERT_TRUE(buildArchiveIndex(set, error)) << error;
  struct Case {
    const char* query;
    const char* file;  // expected name in the temp folder; nullptr: refused
  };
  // The last name component becomes the file name in the temp folder, so ..\..\evil.txt lands as
  // evil.txt inside it. x\.. has ".." as its last component and is refused, as is the BMP entry.
  const std::vector<Case> cases = {{"VOICE/v1.wav", "v1.wav"}, {"bgm.ogg", "bgm.ogg"}, {"..\\..\\evil.txt", "evil.txt"},
                                   {"a/../../b", "b"},         {"x\\..", nullptr},     {"pic.bmp", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::string path;
    bool ok = extractToTemp(set, c.query, temp.string(), path, error);
    ASSERT_EQ(ok, c.file != nullptr) << error;
    if (ok) {
      EXPECT_EQ(fs::path(path), temp / c.file);
      EXPECT_TRUE(fs::exists(temp / c.file));
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  std::string path;
  EXPECT_FALSE(extractToTemp(set, "pic.bmp", temp.string(), path, error));
  EXPECT_EQ(error, "pic.bmpが開けませんでした。");
  // A name found in no archive returns false with an empty error, which tells a miss apart from a
  // failure.
  EXPECT_FALSE(extractToTemp(set, "nowhere.wav", temp.string(), path, error));
  EXPECT_TRUE(error.empty());
  // Nothing appeared beside or above the temp folder.
  size_t outside = 0;
  // Walks the whole test root, game folder included. Any regular file outside the temp folder,
  // other than the archive, counts.
  for (const auto& e : fs::recursive_directory_iterator(temp.parent_path().parent_path()))
    if (e.is_regular_file() && e.path().parent_path() != temp && e.path().filename() != "arc.lar") ++outside;
  EXPECT_EQ(outside, 0u);
  Bytes voice;
  std::ifstream in(temp / "v1.wav", std::ios::binary);
  voice.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(voice, Bytes(3000, 'w'));
}

// An entry cut off by the end of its archive is read as far as it goes, the
// rest zero, with a warning naming it; a length that lies cannot make the
// reader allocate without bound.
TEST_F(ArchiveFolder, EntryCutByTheEndGivesWhatIsThere) {
  Bytes wave(3000);
  // Only the letters a to z, so any zero byte in the output is filler, not data.
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = uint8_t('a' + (i * 7 + i / 26) % 26);  // no zero byte
  const uint32_t kLie = 0xFFFFFFF0;
  const struct {
    const char* name;
    uint8_t kind;
    size_t cut;              // bytes missing at the end of the archive
    uint32_t storedLength;   // 0: as written
    uint32_t unpackedLength; // 0: as written
  } rows[] = {
      {"stored", kEntryStored, 100, 0, 0},
      {"lzss", kEntryLzss, 100, 0, 0},
      {"stored, lying length", kEntryStored, 0, kLie, 0},
      {"lzss, lying lengths", kEntryLzss, 0, kLie, kLie},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PackedEntry packed;
    packed.name = "v.wav";
    packed.kind = row.kind;
    packed.unpackedLength = uint32_t(wave.size());
    // LZSS rows store the coded bytes but keep the true unpacked length of 3000.
    if (row.kind == kEntryLzss) lzssEncode(wave.data(), wave.size(), packed.data);
    else packed.data = wave;
    Bytes file;
    std::string error;
    ASSERT_TRUE(buildArchiveFile({packed}, 0, file, error)) << error;
    // The record: "v.wav\0" at 6, kind at 12, offset 13, stored length 17, unpacked length 21.
    auto patch = [&](size_t at, uint32_t v) {
      // Most significant byte first, as the header test shows with 0x01020304 written as 01 02 03
      // 04.
      for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    if (row.storedLength) patch(17, row.storedLength);
    if (row.unpackedLength) patch(21, row.unpackedLength);
    // The lying rows cut nothing: their lengths already reach past the end.
    file.resize(file.size() - row.cut);
    put("arc.lar", file);
    std::string path;
    // The warning goes to standard error, so that stream is captured and searched.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(extractToTemp(set, "v.wav", temp.string(), path, error)) << error;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"v.wav\" is cut off by the end of the archive"), std::string::npos) << err;
    std::ifstream in(path, std::ios::binary);
    const Bytes out(std::istreambuf_iterator<char>(in), {});
    // With true lengths the output keeps all 3000 bytes. The first matches, the last falls in the
    // missing 100 bytes and is zero, and every byte is either the original or zero.
    if (row.storedLength == 0) {
      ASSERT_EQ(out.size(), wave.size());
      EXPECT_EQ(out.front(), wave.front());
      EXPECT_EQ(out.back(), 0);
      for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(out[i] == wave[i] || out[i] == 0) << "byte " << i;
    } else {
      // With a lying stored length the whole wave still comes first, and the size stays under 64
      // times the archive's, whatever the record claims.
      EXPECT_TRUE(std::equal(wave.begin(), wave.end(), out.begin())) << "what is there comes first";
      EXPECT_LT(out.size(), 64 * file.size()) << "bounded by the archive's size";
    }
  }
}

// lar pack takes each name component as UTF-8 (converted) or, when it is not
// UTF-8, as CP932 bytes (names copied from Windows disks); a component that
// is neither, or UTF-8 without a CP932 spelling, is refused and named.
TEST_F(ArchiveFolder, ToolPacksNamesInEitherEncoding) {
#ifndef LUMORA_TOOL_BINARY
  GTEST_SKIP() << "lumora-tool not built";
#else
  const std::string haikei = "\x94\x77\x8C\x69";  // 背景 in CP932
  const std::string hyo = "\x95\x5C";               // 表 in CP932: its second byte is '\\'
  const struct {
    const char* name;
    std::string hostName;  // bytes of the file name on disk
    std::string entry;     // expected entry name (CP932); empty: refused
    std::string shown;     // what the refusal shows
  } rows[] = {
      {"UTF-8", "背景/立ち絵.txt", haikei + "\\" + "\x97\xA7\x82\xBF\x8A\x47.txt", ""},
      {"CP932", haikei + "/" + hyo + ".txt", haikei + "\\" + hyo + ".txt", ""},
      {"neither", "bad\xFF\xFE.txt", "", "bad\\xff\\xfe.txt"},
      {"UTF-8 without a CP932 form", "\xF0\x9F\x98\x80.txt", "", "\xF0\x9F\x98\x80.txt"},
  };
  const std::string tool = LUMORA_TOOL_BINARY;
  int folder = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row packs its own folder (src1, src2, …), so files from earlier rows never enter a
    // later archive; names.lar and err.txt are overwritten each time.
    const fs::path src = game / ("src" + std::to_string(++folder));
    put(fs::path("src" + std::to_string(folder)) / row.hostName, text("x"));
    const std::string lar = (game / "names.lar").string(), err = (game / "err.txt").string();
    // Standard error goes to err.txt, so the message of a refusal can be searched afterwards.
    const int status = std::system((tool + " lar pack '" + src.string() + "' '" + lar + "' >/dev/null 2>'" + err + "'").c_str());
    std::ifstream errIn(err);
    const std::string message(std::istreambuf_iterator<char>(errIn), {});
    if (row.entry.empty()) {
      EXPECT_NE(status, 0);
      // The refused name must appear in the message: with "\xff"-style escapes for bytes that are
      // not text, and as it is for valid UTF-8.
      EXPECT_NE(message.find(row.shown), std::string::npos) << message;
      continue;
    }
    ASSERT_EQ(status, 0) << message;
    ArchiveDirectory dir;
    std::string error;
    ASSERT_TRUE(openArchive(lar, 0, dir, error)) << error;
    ASSERT_EQ(dir.records.size(), 1u);
    EXPECT_EQ(dir.records[0].name, row.entry);
  }
#endif
}

// A plain archive (count, base; name, offset, length records) read without a plug-in.
TEST_F(ArchiveFolder, PlainForeignArchive) {
  // The header; its last byte is set below, once the size of the records is known.
  Bytes plain = {0x00, 0x02, 0x00, 0x00, 0x00, 0x00};
  for (auto [name, offset, length] : {std::tuple{"a.wav", 0, 2}, std::tuple{"dir\\b.wav", 2, 3}}) {
    plain.insert(plain.end(), name, name + std::strlen(name) + 1);
    // Offset and then length, each as four bytes, most significant first.
    for (uint32_t v : {uint32_t(offset), uint32_t(length)})
      for (int i = 3; i >= 0; --i) plain.push_back(uint8_t(v >> (8 * i)));
  }
  // The records end at byte 38: 6 header bytes, 6 + 8 for a.wav and 10 + 8 for dir\b.wav. One byte
  // can hold that because it is below 256.
  plain[5] = uint8_t(plain.size());  // data base: right after the records
  // "AA" is a.wav's data at offset 0 and "bbb" is dir\b.wav's at offset 2, both counted from the
  // data base.
  for (char c : std::string("AAbbb")) plain.push_back(uint8_t(c));
  put("data.arc", plain);
  // Archives are off, so only the foreign route can find the entry.
  set.archivesEnabled = false;
  std::string error, path;
  ASSERT_TRUE(addForeignArchive(set, "other.arc|some.dll", error));  // plug-ins come later: no match
  ASSERT_TRUE(addForeignArchive(set, "DATA.ARC|plugin\\LumoUnArc.dll", error));
  ASSERT_TRUE(extractToTemp(set, "DIR/B.WAV", temp.string(), path, error)) << error;
  // The extracted file takes the query's last component as written, upper case included.
  EXPECT_EQ(fs::path(path), temp / "B.WAV");
  EXPECT_EQ(fs::file_size(path), 3u);
  EXPECT_FALSE(extractToTemp(set, "c.wav", temp.string(), path, error));
}

// The tool, end to end, when the build made it.
TEST_F(ArchiveFolder, ToolPacksListsAndExtracts) {
#ifndef LUMORA_TOOL_BINARY
  GTEST_SKIP() << "lumora-tool not built";
#else
  // A picture, a long run of one byte and a short text, so the packer may code each differently;
  // extraction must still give back every original byte.
  put("src/bg/back.bmp", bmpFile(40, 30, "photo"));
  put("src/se/click.wav", Bytes(5000, 'c'));
  put("src/readme.txt", text("hello"));
  std::string tool = LUMORA_TOOL_BINARY;
  std::string lar = (game / "arc.lar").string(), out = (game / "out").string();
  ASSERT_EQ(std::system((tool + " lar pack '" + (game / "src").string() + "' '" + lar + "' >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system((tool + " lar list '" + lar + "' >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system((tool + " lar extract '" + lar + "' '" + out + "'").c_str()), 0);
  for (const char* f : {"bg/back.bmp", "se/click.wav", "readme.txt"}) {
    std::ifstream a(game / "src" / f, std::ios::binary), b(game / "out" / f, std::ios::binary);
    Bytes original(std::istreambuf_iterator<char>(a), {}), back(std::istreambuf_iterator<char>(b), {});
    EXPECT_EQ(back, original) << f;
  }
#endif
}

}  // namespace
