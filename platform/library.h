// Native libraries named by scripts ("foo.dll"): loading, entry points, and
// the cache every library load of the program goes through.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

struct NativeLibrary;             // a loaded library; never unloaded
using LibraryEntry = void (*)();  // an entry point; cast it to its real type before calling

// Loads the library a script names by its file name, game-relative (CP932,
// either separator): on this system the native library of the same base name
// ("plugin\Foo.DLL" -> "plugin/Foo.so"), found case-insensitively in the game
// folder, or else in its "plugin" folder. Absolute names and names climbing
// out with ".." are refused. Null with a reason when nothing loaded.
NativeLibrary* loadLibrary(std::string_view cp932Name, std::string& error);
// The named entry point of a loaded library; null with a reason when it has none.
LibraryEntry libraryEntry(NativeLibrary* library, const char* entryName, std::string& error);

constexpr int32_t kLibraryCacheSlots = 256;

struct LibrarySlot {
  std::string name;                 // the file name as the script wrote it
  NativeLibrary* library = nullptr; // null when loading failed
  std::string error;                // why loading failed
};

// Libraries by the name the script wrote (byte comparison). Slots fill in
// order and are never freed: a name that failed to load keeps its slot and
// fails again without a new attempt.
struct LibraryCache {
  LibrarySlot slots[kLibraryCacheSlots];  // slots [0, used) are taken
  int32_t used = 0;
};

// Looks up an entry point of the library named `cp932Name`, loading it into
// the next free slot on first use. Null with a reason when the library did
// not load, lacks the entry point, or every slot holds another name.
LibraryEntry lookupLibraryEntry(LibraryCache& cache, std::string_view cp932Name, const char* entryName,
                                std::string& error);

}  // namespace plat
