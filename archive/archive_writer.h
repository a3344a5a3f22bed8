// Building archive files: choosing each entry's coding and laying out the file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"

// A file to pack: its name inside the archive (CP932, either separator) and its bytes.
struct ArchiveSource {
  std::string name;
  std::vector<uint8_t> bytes;
};

// An entry ready to be laid out.
struct PackedEntry {
  std::string name;             // normalized: lower case, '\' separated
  uint8_t kind = kEntryStored;  // coding chosen
  uint32_t unpackedLength = 0;  // bytes of the original file
  std::vector<uint8_t> data;    // bytes as stored
};

// Codes one file for an archive. BMP pictures are always coded (the image
// loader refuses a stored BMP): SPB when that is smaller and gives back the
// same pixels, else LZSS. Pictures the loader reads raw (JPEG and plug-in
// formats) are stored. Anything else is LZSS when that is smaller, else stored.
// False with a reason for names that cannot be stored or files over 4 GB.
bool packArchiveEntry(std::string_view cp932Name, const std::vector<uint8_t>& bytes, PackedEntry& packed,
                      std::string& error);

// Lays out an archive: `prefixBytes` zero bytes (for lr2/lr3 games), count,
// data base, the records in the given order, then the data. False with a
// reason for duplicate names (ignoring case and separator style), more than
// 65535 entries, or offsets beyond 32 bits.
bool buildArchiveFile(const std::vector<PackedEntry>& entries, uint32_t prefixBytes, std::vector<uint8_t>& file,
                      std::string& error);

// packArchiveEntry for each source, then buildArchiveFile.
bool writeArchive(const std::vector<ArchiveSource>& sources, uint32_t prefixBytes, std::vector<uint8_t>& file,
                  std::string& error);

