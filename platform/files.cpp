// Game-relative file lookup, file reading and crash-safe writing, the private
// temporary folder's removal and the single-instance lock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform_state.h"
#include "platform/encoding.h"

namespace plat {
namespace {

using plat::isLeadByte;

// Splits a CP932 name at '\' and '/', never inside a two-byte character
// (whose second byte may be 0x5C).
std::vector<std::string> splitComponents(std::string_view name) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = (unsigned char)name[i];
    if (isLeadByte(c) && i + 1 < name.size()) {
      cur += name[i];
      cur += name[++i];
    } else if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += name[i];
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool pathExists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
    if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
    if (x != y) return false;
  }
  return true;
}

const std::vector<std::string>& listDirectory(const std::string& dir) {
  PlatformState& s = state();
  auto it = s.dirCache.find(dir);
  if (it != s.dirCache.end()) return it->second;
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* ent = ::readdir(d)) names.emplace_back(ent->d_name);
    ::closedir(d);
  }
  return s.dirCache.emplace(dir, std::move(names)).first->second;
}

// Finds one component in `dir` from its cached listing: the exact bytes or
// their UTF-8 form first, then either of them ignoring ASCII case. Returns
// the name on disk, or "" when there is none.
std::string matchComponent(const std::string& dir, const std::string& cp932) {
  std::string utf8 = cp932ToUtf8(cp932);
  const std::vector<std::string>& entries = listDirectory(dir);
  for (const std::string& entry : entries) {
    if (entry == cp932 || entry == utf8) return entry;
  }
  for (const std::string& entry : entries) {
    if (equalsIgnoreCase(entry, cp932) || equalsIgnoreCase(entry, utf8)) return entry;
  }
  return {};
}

std::string resolve(std::string_view cp932Name, const std::string& base, bool forWriting) {
  std::string dir = base.empty() ? state().gameDir : base;
  std::vector<std::string> parts = splitComponents(cp932Name);
  if (parts.empty()) return {};
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == ".") continue;
    if (part == "..") { dir += "/.."; continue; }
    std::string found = matchComponent(dir, part);
    if (found.empty()) {
      if (!forWriting || i + 1 != parts.size()) return {};
      found = cp932ToUtf8(part);
    }
    dir += "/" + found;
  }
  return dir;
}

}  // namespace

std::string findFile(std::string_view cp932Name, const std::string& base) {
  std::string p = resolve(cp932Name, base, false);
  struct stat st;
  if (p.empty() || ::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return p;
}

bool fileExists(std::string_view cp932Name) { return !findFile(cp932Name).empty(); }

std::string pathForWriting(std::string_view cp932Name, const std::string& base) {
  return resolve(cp932Name, base, true);
}

namespace {

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Fills `error` with the name (as UTF-8, for a person to read) and why it was refused.
bool refuseName(std::string_view cp932Name, const char* why, std::string& error) {
  error = "\"" + cp932ToUtf8(cp932Name) + "\": " + why;
  return false;
}

}  // namespace

bool normaliseGameName(std::string_view cp932Name, std::string& normalised, std::string& error) {
  normalised.clear();
  if (cp932Name.empty()) return refuseName(cp932Name, "empty file name", error);
  if (cp932Name.find('\0') != std::string_view::npos) return refuseName(cp932Name, "the name holds a NUL byte", error);
  unsigned char first = (unsigned char)cp932Name[0];
  if (first == '/' || first == '\\') return refuseName(cp932Name, "absolute names are refused", error);
  if (cp932Name.size() >= 2 && isAsciiLetter(first) && cp932Name[1] == ':')
    return refuseName(cp932Name, "names with a drive letter are refused", error);
  // Resolved on the text alone: "a/../b" is "b" whether or not "a" exists,
  // as scripts written for Windows expect.
  std::vector<std::string> kept;
  for (const std::string& part : splitComponents(cp932Name)) {
    if (part == ".") continue;
    if (part != "..") { kept.push_back(part); continue; }
    if (kept.empty()) return refuseName(cp932Name, "\"..\" climbs out of the folder", error);
    kept.pop_back();
  }
  if (kept.empty()) return refuseName(cp932Name, "the name names no file", error);
  for (const std::string& part : kept) normalised += (normalised.empty() ? "" : "/") + part;
  return true;
}

bool resolveGameFile(std::string_view cp932Name, FileAccess access, std::string& hostPath, std::string& error,
                     const std::string& base) {
  hostPath.clear();
  std::string name;
  if (!normaliseGameName(cp932Name, name, error)) return false;
  if (access == FileAccess::Read) {
    hostPath = findFile(name, base);
    if (hostPath.empty()) return refuseName(cp932Name, "no such file", error);
  } else {
    hostPath = pathForWriting(name, base);
    if (hostPath.empty()) return refuseName(cp932Name, "its folder does not exist", error);
    if (!folderInside(hostPath, base)) {
      hostPath.clear();
      return refuseName(cp932Name, "its folder is a link to outside the game's folders", error);
    }
  }
  return true;
}

namespace {

// The path with every link followed; "" when it does not exist.
std::string realPathOf(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result(real);
  std::free(real);
  return result;
}

}  // namespace

bool folderInside(const std::string& hostPath, const std::string& base) {
  size_t slash = hostPath.rfind('/');
  std::string folder = realPathOf(slash == std::string::npos ? "." : hostPath.substr(0, std::max<size_t>(slash, 1)));
  std::string root = realPathOf(base.empty() ? state().gameDir : base);
  if (folder.empty() || root.empty()) return false;
  if (root == "/" || folder == root) return true;
  return folder.compare(0, root.size() + 1, root + "/") == 0;
}

const std::string& gameDir() { return state().gameDir; }
const std::string& saveDir() { return state().saveDir; }
const std::string& tempFolder() { return state().tempFolder; }

namespace {

constexpr size_t kReadChunk = 65536;
constexpr size_t kEndProbe = 256;

// Appends a whole file to any byte container, reading straight into it.
template <typename Buffer>
bool appendFile(const std::string& hostPath, Buffer& out) {
  int fd = ::open(hostPath.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? size_t(st.st_size) : 0;
  size_t start = out.size();
  bool ok = true;
  // A file of known size is read in one go, the byte past it finding the
  // end; one that tells no size, in large chunks. A short read is most
  // likely the end, which a small read then confirms.
  for (size_t chunk = expected > 0 ? expected + 1 : kReadChunk;;) {
    size_t old = out.size();
    out.resize(old + chunk);
    ssize_t n = ::read(fd, out.data() + old, chunk);
    out.resize(old + size_t(n > 0 ? n : 0));
    if (n <= 0) { ok = n == 0; break; }
    chunk = size_t(n) < chunk ? kEndProbe : kReadChunk;
  }
  ::close(fd);
  if (!ok) out.resize(start);
  return ok;
}

}  // namespace

bool readFile(const std::string& hostPath, std::vector<uint8_t>& out) {
  out.clear();
  return appendFile(hostPath, out);
}

bool readFileAppend(const std::string& hostPath, std::string& out) { return appendFile(hostPath, out); }

namespace {

// Makes a rename inside the folder of `hostPath` durable: without it a power
// cut may bring back the folder's old entry, and with it the old file.
void syncFolderOf(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool writeFileAtomic(const std::string& hostPath, const void* data, size_t size) {
  std::string tmp = hostPath + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w <= 0) { ::close(fd); ::unlink(tmp.c_str()); return false; }
    p += w;
    left -= size_t(w);
  }
  bool ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tmp.c_str(), hostPath.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  syncFolderOf(hostPath);
  invalidateDirectoryCache();
  return true;
}

std::vector<std::string> filesIn(const std::string& hostDir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(hostDir.c_str())) {
    while (dirent* ent = ::readdir(d)) {
      struct stat st;
      std::string child = hostDir + "/" + ent->d_name;
      if (::stat(child.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(ent->d_name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool fileModifiedTime(const std::string& hostPath, int32_t out[6]) {
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) return false;
  localTimeFields(st.st_mtime, out);
  return true;
}

bool folderWritable(const std::string& hostDir) { return ::access(hostDir.c_str(), W_OK) == 0; }

namespace {

// Opens a file for appending; a file that had to be created changes its
// folder's listing.
int openForAppend(const std::string& hostPath) {
  int fd = ::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = ::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) invalidateDirectoryCache();
  return fd;
}

}  // namespace

bool appendToFile(const std::string& hostPath, const void* data, size_t size) {
  int fd = openForAppend(hostPath);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  while (ok && left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    if (ok) p += w, left -= size_t(w);
  }
  // A part of the bytes went out: cut the file back to where it ended before.
  if (!ok && left < size && ::ftruncate(fd, st.st_size) != 0) {
    // Nothing more to try; the caller hears of the failure either way.
  }
  ok = (::close(fd) == 0) && ok;
  return ok;
}

bool removeFile(const std::string& hostPath) {
  bool ok = ::unlink(hostPath.c_str()) == 0;
  invalidateDirectoryCache();
  return ok;
}

bool makeDirectory(const std::string& hostPath) {
  if (pathExists(hostPath)) return true;
  size_t slash = hostPath.find_last_of('/');
  if (slash != std::string::npos && slash > 0) makeDirectory(hostPath.substr(0, slash));
  bool ok = ::mkdir(hostPath.c_str(), 0755) == 0 || pathExists(hostPath);
  invalidateDirectoryCache();
  return ok;
}

void invalidateDirectoryCache() {
  PlatformState& s = state();
  s.dirCache.clear();
  s.foldersChanged = true;
}

bool foldersChangedThisRun() { return state().foldersChanged; }

void removeTree(const std::string& hostPath) {
  removeContents(hostPath);
  ::rmdir(hostPath.c_str());
}

void removeContents(const std::string& hostPath) {
  if (DIR* d = ::opendir(hostPath.c_str())) {
    while (dirent* ent = ::readdir(d)) {
      std::string name = ent->d_name;
      if (name == "." || name == "..") continue;
      std::string child = hostPath + "/" + name;
      struct stat st;
      if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) removeTree(child);
      else ::unlink(child.c_str());
    }
    ::closedir(d);
  }
}

bool acquireInstanceLock() {
  PlatformState& s = state();
  if (s.lockFd >= 0) return true;
  s.lockPath = s.saveDir + "/lumora.lock";
  // Close-on-exec: a program started for the script must not inherit the
  // lock and keep it after this run has ended.
  int fd = ::open(s.lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return true;  // a read-only game folder cannot hold the lock: run anyway
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  s.lockFd = fd;
  return true;
}

void releaseInstanceLock() {
  PlatformState& s = state();
  if (s.lockFd < 0) return;
  ::flock(s.lockFd, LOCK_UN);
  ::close(s.lockFd);
  s.lockFd = -1;
}

}  // namespace plat
