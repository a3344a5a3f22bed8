// Native libraries: script names mapped to this system's libraries and kept
// inside the game, failures with reasons, the cache's slots, and a plug-in
// calling back into the program that loaded it.
#include "platform/library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "include/lumora_plugin.h"
#include "tests/test_support.h"

using testkit::TempGame;

namespace {
int hostCallCount = 0;  // calls the test plug-in made into this program
}

// Called by the test plug-in: the program side of a plug-in's callback.
extern "C" int lumoTestHostCall(const char* argument) {
  ++hostCallCount;
  return int(std::strlen(argument)) * 10;
}

namespace {

// A game folder holding copies of the test plug-in under several names, one
// just outside it, and a damaged library.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    place("game/Echo.so");
    place("game/Plugin/Inner.so");
    place("outside.so");
    root.write("game/bad.so", "not a library", true);
    plat::Options o;
    o.gameDir = root.path("game");
    std::string error;
    ASSERT_TRUE(plat::init(o, error)) << error;
  }
  void TearDown() override { plat::shutdown(); }
  void place(const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(root.path(name)).parent_path());
    std::filesystem::copy_file(LUMORA_TEST_PLUGIN, root.path(name));
  }
  TempGame root;
};

TEST_F(LibraryTest, LoadsByBaseNameOrRefusesWithReason) {
  const struct {
    const char* name;
    const char* entry;
    const char* reason;  // part of the reason, or nullptr when the entry is found
  } rows[] = {
      {"echo.dll", "LumoPlugInMain", nullptr},
      {"ECHO.DLL", "LumoPlugInMain", nullptr},
      {"echo", "LumoPlugInMain", nullptr},
      {"inner.dll", "LumoPlugInMain", nullptr},
      {"plugin\\INNER.dll", "LumoPlugInMain", nullptr},
      {"x\\..\\echo.dll", "LumoPlugInMain", nullptr},
      {"echo.dll", "Draw", "Draw"},
      {"bad.dll", "LumoPlugInMain", "bad.so"},
      {"missing.dll", "LumoPlugInMain", "missing.so"},
      {"../outside.dll", "LumoPlugInMain", "climbs"},
      {"/tmp/outside.dll", "LumoPlugInMain", "absolute"},
      {"C:\\game\\echo.dll", "LumoPlugInMain", "drive"},
  };
  for (const auto& r : rows) {
    std::string error;
    plat::NativeLibrary* library = plat::loadLibrary(r.name, error);
    plat::LibraryEntry entry = library ? plat::libraryEntry(library, r.entry, error) : nullptr;
    if (r.reason == nullptr) {
      EXPECT_NE(entry, nullptr) << r.name << ": " << error;
    } else {
      EXPECT_EQ(entry, nullptr) << r.name;
      EXPECT_NE(error.find(r.reason), std::string::npos) << r.name << ": " << error;
    }
  }
}

TEST_F(LibraryTest, PluginCallsBackIntoTheProgram) {
  plat::LibraryCache cache;
  std::string error;
  auto main = reinterpret_cast<LumoPlugInMainProc>(plat::lookupLibraryEntry(cache, "echo.dll", "LumoPlugInMain", error));
  ASSERT_NE(main, nullptr) << error;
  int result = 0;
  char text[LUMO_RESULT_TEXT_SIZE] = {};
  int before = hostCallCount;
  EXPECT_EQ(main(nullptr, nullptr, "hello", &result, text), 1);
  EXPECT_EQ(hostCallCount, before + 1);
  EXPECT_EQ(result, 50);
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(plat::lookupLibraryEntry(cache, "echo.dll", "LumoPlugInMain", error),
            reinterpret_cast<plat::LibraryEntry>(main));
  EXPECT_EQ(cache.used, 1);
}

TEST_F(LibraryTest, CacheKeepsFailedSlotsAndFillsUp) {
  plat::LibraryCache cache;
  std::string error, first;
  EXPECT_EQ(plat::lookupLibraryEntry(cache, "late.dll", "LumoPlugInMain", first), nullptr);
  place("game/late.so");
  plat::invalidateDirectoryCache();
  // The slot is taken by the failure: the library that has since appeared is not loaded.
  EXPECT_EQ(plat::lookupLibraryEntry(cache, "late.dll", "LumoPlugInMain", error), nullptr);
  EXPECT_EQ(error, first);
  // Names are compared byte for byte, so two spellings of one file take two slots.
  EXPECT_NE(plat::lookupLibraryEntry(cache, "echo.dll", "LumoPlugInMain", error), nullptr);
  EXPECT_NE(plat::lookupLibraryEntry(cache, "Echo.dll", "LumoPlugInMain", error), nullptr);
  EXPECT_EQ(cache.used, 3);

  for (int i = 0; cache.used < plat::kLibraryCacheSlots; ++i)
    plat::lookupLibraryEntry(cache, "missing" + std::to_string(i) + ".dll", "LumoPlugInMain", error);
  EXPECT_NE(plat::lookupLibraryEntry(cache, "Echo.dll", "LumoPlugInMain", error), nullptr);
  EXPECT_EQ(plat::lookupLibraryEntry(cache, "inner.dll", "LumoPlugInMain", error), nullptr);
  EXPECT_NE(error.find("slots"), std::string::npos) << error;
  EXPECT_EQ(cache.used, plat::kLibraryCacheSlots);
}

}  // namespace
