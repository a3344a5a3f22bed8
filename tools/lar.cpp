// lumora-tool lar: pack a folder into an archive, list an archive, extract it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_writer.h"
#include "archive/spb.h"
#include "platform/platform.h"
#include "tools/tool_commands.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kProgressMinFiles = 100;                   // smaller folders pack without a bar
constexpr uint64_t kProgressMinBytes = 32ull << 20;         // … unless they hold this much
constexpr int kProgressWidth = 30;                          // characters of the bar itself
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

const char* const kUsage =
    "usage: lumora-tool lar pack [--prefix N] DIR OUT.lar\n"
    "       lumora-tool lar list [--prefix N] FILE.lar\n"
    "       lumora-tool lar extract [--prefix N] FILE.lar DIR\n"
    "  --prefix N   archive starts with N (0-3) extra bytes, as for lr2 (1) and lr3 (2) games\n";

// One line on stderr, redrawn in place, for folders large enough to make a wait noticeable.
struct ProgressBar {
  size_t total = 0;
  bool shown = false;
  int lastFilled = -1;

  void update(size_t done) {
    if (!shown) return;
    int filled = total == 0 ? kProgressWidth : int(done * kProgressWidth / total);
    if (filled == lastFilled && done != total) return;
    lastFilled = filled;
    std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu", filled, "##############################", kProgressWidth - filled, "",
                 done, total);
    std::fflush(stderr);
  }
  void finish() {
    if (shown) std::fprintf(stderr, "\n");
  }
};

const char* kindName(uint8_t kind) {
  switch (kind) {
    case kEntryStored: return "stored";
    case kEntrySpb: return "spb";
    case kEntryLzss: return "lzss";
    default: return "unknown";
  }
}

// The entry's path below an extraction folder, or "" when a component could
// lead outside it (empty, ".", "..", a drive colon).
std::string safeRelativePath(const std::string& cp932Name) {
  std::string utf8 = plat::cp932ToUtf8(cp932Name);
  std::string result, part;
  // After conversion a '\' can only be a separator: two-byte characters are no longer bytes.
  for (size_t i = 0; i <= utf8.size(); ++i) {
    char c = i < utf8.size() ? utf8[i] : '\\';
    if (c != '\\' && c != '/') {
      part.push_back(c);
      continue;
    }
    if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos) return {};
    result += (result.empty() ? "" : "/") + part;
    part.clear();
  }
  return result;
}

// Reads "--prefix N" wherever it stands and removes it from the arguments.
bool takePrefixOption(std::vector<std::string>& args, uint32_t& prefix) {
  prefix = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--prefix") continue;
    if (i + 1 >= args.size() || args[i + 1].size() != 1 || args[i + 1][0] < '0' || args[i + 1][0] > '3') return false;
    prefix = uint32_t(args[i + 1][0] - '0');
    args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
    return true;
  }
  return true;
}

// Files below `dir`, sorted by their relative path so archives are reproducible.
std::vector<fs::path> filesBelow(const fs::path& dir, const fs::path& skip, std::string& error) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;  // a missing output file is no error here
    if (!it->is_regular_file(ignored) || fs::equivalent(it->path(), skip, ignored)) continue;
    files.push_back(it->path().lexically_relative(dir));
  }
  if (ec) error = dir.string() + ": " + ec.message();
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return a.generic_string() < b.generic_string();
  });
  return files;
}

// A host name as it can be shown on a terminal: UTF-8 as it is, anything else
// with its bytes from 0x80 up written as \xNN.
std::string shownName(const std::string& bytes) {
  if (plat::isUtf8(bytes)) return bytes;
  std::string shown;
  for (unsigned char c : bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    shown += c < 0x80 ? std::string(1, char(c)) : std::string(hex);
  }
  return shown;
}

// Archive name of one component of a host path. A UTF-8 name is converted;
// other bytes that read as CP932 (names copied from Windows disks) are taken
// as they are. UTF-8 is tried first because UTF-8 Japanese nearly always also
// reads as (wrong) CP932 pairs, while CP932 Japanese is almost never UTF-8. A
// UTF-8 name without a CP932 spelling, or bytes that are neither, are refused
// with the reason.
bool entryComponent(const std::string& bytes, std::string& cp932, std::string& reason) {
  std::string utf8;
  if (plat::isUtf8(bytes)) {
    if (plat::utf8ToCp932Strict(bytes, cp932)) return true;
    reason = "\"" + bytes + "\" has no Shift-JIS (CP932) form";
    return false;
  }
  cp932 = bytes;
  if (plat::cp932ToUtf8Strict(bytes, utf8)) return true;
  reason = "\"" + shownName(bytes) + "\" is neither UTF-8 nor Shift-JIS (CP932)";
  return false;
}

// Archive name of a relative host path: '\' separators, CP932, component by
// component. False with the reason for the first component that has none.
bool entryNameFor(const fs::path& relative, std::string& cp932, std::string& reason) {
  cp932.clear();
  for (const fs::path& part : relative) {
    std::string name;
    if (!entryComponent(part.string(), name, reason)) return false;
    cp932 += (cp932.empty() ? "" : "\\") + name;
  }
  return true;
}

int packCommand(const std::string& dir, const std::string& out, uint32_t prefix) {
  if (!fs::is_directory(dir)) {
    std::fprintf(stderr, "lar pack: %s is not a folder\n", dir.c_str());
    return kExitFailed;
  }
  std::string error;
  std::vector<fs::path> files = filesBelow(dir, out, error);
  if (!error.empty()) {
    std::fprintf(stderr, "lar pack: %s\n", error.c_str());
    return kExitFailed;
  }
  uint64_t totalBytes = 0;
  for (const fs::path& f : files) {
    std::error_code ec;
    uintmax_t size = fs::file_size(fs::path(dir) / f, ec);
    if (!ec) totalBytes += size;
  }
  ProgressBar bar{files.size(), files.size() >= kProgressMinFiles || totalBytes >= kProgressMinBytes};
  std::vector<PackedEntry> entries(files.size());
  size_t counts[3] = {0, 0, 0};
  uint64_t inBytes = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string host = (fs::path(dir) / files[i]).string();
    if (!entryNameFor(files[i], name, error)) error = "file name " + error;
    else if (!plat::readFile(host, bytes)) error = "cannot be read";
    else packArchiveEntry(name, bytes, entries[i], error);
    if (!error.empty()) {
      bar.finish();
      std::fprintf(stderr, "lar pack: %s: %s\n", shownName(host).c_str(), error.c_str());
      return kExitFailed;
    }
    inBytes += bytes.size();
    ++counts[std::min<uint8_t>(entries[i].kind, 2)];
    bar.update(i + 1);
  }
  bar.finish();
  std::vector<uint8_t> archive;
  if (!buildArchiveFile(entries, prefix, archive, error) || !plat::writeFileAtomic(out, archive.data(), archive.size())) {
    std::fprintf(stderr, "lar pack: %s: %s\n", out.c_str(), error.empty() ? "cannot be written" : error.c_str());
    return kExitFailed;
  }
  std::printf("%s: %zu entries (%zu stored, %zu lzss, %zu spb), %llu bytes packed into %zu\n", out.c_str(),
              files.size(), counts[kEntryStored], counts[kEntryLzss], counts[kEntrySpb],
              (unsigned long long)inBytes, archive.size());
  return kExitOk;
}

int listCommand(const std::string& file, uint32_t prefix) {
  ArchiveDirectory dir;
  std::string error;
  bool whole = openArchive(file, prefix, dir, error);
  int status = whole ? kExitOk : kExitFailed;
  std::printf("%-7s %10s %10s  %s\n", "kind", "stored", "unpacked", "name");
  for (const ArchiveRecord& r : dir.records) {
    uint64_t start = uint64_t(prefix) + dir.dataBase + r.offset;
    bool inside = start <= dir.fileSize && r.storedLength <= dir.fileSize - start;
    std::printf("%-7s %10u %10u  %s%s\n", kindName(r.kind), r.storedLength, r.unpackedLength,
                plat::cp932ToUtf8(r.name).c_str(), inside ? "" : "  (data past the end of the archive)");
    if (!inside) status = kExitFailed;
  }
  if (!whole) std::fprintf(stderr, "lar list: %s\n", error.c_str());
  return status;
}

// The bytes an entry extracts to: SPB pictures become BMP files.
bool extractedBytes(std::ifstream& in, const ArchiveDirectory& dir, const ArchiveRecord& r,
                    std::vector<uint8_t>& bytes, std::string& error) {
  std::vector<uint8_t> stored;
  if (!readStoredBytes(in, dir.fileSize, dir.prefixBytes, uint64_t(dir.dataBase) + r.offset, r.storedLength, stored,
                       error)) {
    return false;
  }
  if (r.kind != kEntrySpb) return decodeEntryBytes(r.kind, stored, r.unpackedLength, bytes, error);
  Bitmap picture;
  if (!spbDecode(stored.data(), stored.size(), picture, error)) return false;
  encodeBmp(picture, bytes);
  return true;
}

int extractCommand(const std::string& file, const std::string& outDir, uint32_t prefix) {
  ArchiveDirectory dir;
  std::string error;
  int status = kExitOk;
  if (!openArchive(file, prefix, dir, error)) {
    std::fprintf(stderr, "lar extract: %s\n", error.c_str());
    status = kExitFailed;  // still extract what was read before the damage
  }
  std::ifstream in(file, std::ios::binary);
  ProgressBar bar{dir.records.size(), dir.records.size() >= kProgressMinFiles};
  for (size_t i = 0; i < dir.records.size(); ++i) {
    const ArchiveRecord& r = dir.records[i];
    std::string relative = safeRelativePath(r.name);
    std::vector<uint8_t> bytes;
    error.clear();
    if (relative.empty()) {
      error = "name could lead outside the folder; skipped";
    } else if (extractedBytes(in, dir, r, bytes, error)) {
      fs::path target = fs::path(outDir) / relative;
      std::error_code ec;
      fs::create_directories(target.parent_path(), ec);
      if (!plat::writeFileAtomic(target.string(), bytes.data(), bytes.size())) error = "cannot write " + target.string();
    }
    if (!error.empty()) {
      std::fprintf(stderr, "%slar extract: %s: %s\n", bar.shown ? "\n" : "", plat::cp932ToUtf8(r.name).c_str(),
                   error.c_str());
      status = kExitFailed;
    }
    bar.update(i + 1);
  }
  bar.finish();
  return status;
}

}  // namespace

int larToolMain(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (!args.empty() && args[0] == "lar") args.erase(args.begin());
  uint32_t prefix = 0;
  if (!takePrefixOption(args, prefix) || args.empty()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::string& verb = args[0];
  if (verb == "pack" && args.size() == 3) return packCommand(args[1], args[2], prefix);
  if (verb == "list" && args.size() == 2) return listCommand(args[1], prefix);
  if (verb == "extract" && args.size() == 3) return extractCommand(args[1], args[2], prefix);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}
