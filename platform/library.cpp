// Native libraries named by scripts: the name mapped to this system's library
// beside the game, loaded with dlopen, entry points found with dlsym, and the
// cache of loaded libraries.
#include "platform/library.h"

#include <dlfcn.h>

#include "platform/platform.h"

namespace plat {
namespace {

// Suffix of this system's libraries: a script's "foo.dll" is loaded as "foo.so".
constexpr std::string_view kNativeSuffix = ".so";
// Folder of the game searched second, so a game can keep its libraries apart.
constexpr std::string_view kPluginFolder = "plugin";

// "dir/Foo.DLL" -> "dir/Foo.so": the extension of the last component, if
// any, replaced. '.' and '/' are never the second byte of a two-byte
// character, so searching bytes is safe in CP932.
std::string nativeName(const std::string& normalised) {
  size_t start = normalised.rfind('/');
  start = start == std::string::npos ? 0 : start + 1;
  size_t dot = normalised.rfind('.');
  if (dot == std::string::npos || dot <= start) dot = normalised.size();
  return normalised.substr(0, dot) + std::string(kNativeSuffix);
}

// The host path of the native library for a normalised name: in the game
// folder, else in its plug-in folder; "" when neither has it.
std::string findNativeLibrary(const std::string& native) {
  std::string host = findFile(native);
  if (host.empty()) host = findFile(std::string(kPluginFolder) + "/" + native);
  return host;
}

std::string inQuotes(std::string_view cp932Name) { return "\"" + cp932ToUtf8(cp932Name) + "\""; }

}  // namespace

NativeLibrary* loadLibrary(std::string_view cp932Name, std::string& error) {
  std::string normalised;
  if (!normaliseGameName(cp932Name, normalised, error)) return nullptr;
  std::string native = nativeName(normalised);
  std::string host = findNativeLibrary(native);
  if (host.empty()) {
    error = inQuotes(cp932Name) + ": no " + inQuotes(native) + " in the game folder or its " +
            std::string(kPluginFolder) + " folder";
    return nullptr;
  }
  // RTLD_NOW: a library that needs a function nobody provides fails here,
  // with the function's name, rather than at its first call.
  void* handle = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = inQuotes(cp932Name) + ": " + (why ? why : "cannot be loaded");
    return nullptr;
  }
  return static_cast<NativeLibrary*>(handle);
}

LibraryEntry libraryEntry(NativeLibrary* library, const char* entryName, std::string& error) {
  if (library == nullptr) {
    error = "no library to look up " + std::string(entryName) + " in";
    return nullptr;
  }
  ::dlerror();
  void* address = ::dlsym(library, entryName);
  if (address == nullptr) {
    const char* why = ::dlerror();
    error = why ? why : std::string(entryName) + " has no address";
    return nullptr;
  }
  return reinterpret_cast<LibraryEntry>(address);
}

namespace {

// The slot holding `cp932Name`, taking the next free one (and loading the
// library into it) on first use; null when every slot holds another name.
LibrarySlot* cacheSlot(LibraryCache& cache, std::string_view cp932Name) {
  for (int32_t i = 0; i < cache.used; ++i) {
    if (cache.slots[i].name == cp932Name) return &cache.slots[i];
  }
  if (cache.used == kLibraryCacheSlots) return nullptr;
  LibrarySlot& slot = cache.slots[cache.used++];
  slot.name = cp932Name;
  slot.library = loadLibrary(cp932Name, slot.error);
  return &slot;
}

}  // namespace

LibraryEntry lookupLibraryEntry(LibraryCache& cache, std::string_view cp932Name, const char* entryName,
                                std::string& error) {
  LibrarySlot* slot = cacheSlot(cache, cp932Name);
  if (slot == nullptr) {
    error = inQuotes(cp932Name) + ": all " + std::to_string(kLibraryCacheSlots) + " library slots are taken";
    return nullptr;
  }
  if (slot->library == nullptr) {
    error = slot->error;
    return nullptr;
  }
  return libraryEntry(slot->library, entryName, error);
}

}  // namespace plat
