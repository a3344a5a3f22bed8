// Game files: confined names (the normal form, the refusals, and resolution
// for reading and writing below the game and save folders), and appends that
// leave no part of a write behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <string>

#include "platform/platform.h"
#include "tests/test_support.h"

using testkit::cp932;
using testkit::TempGame;

TEST(ConfinedPath, NormalFormsAndRefusals) {
  struct Row {
    const char* name;
    std::string input;     // CP932
    const char* expected;  // normal form (UTF-8), or nullptr when refused
    const char* reason;    // part of the refusal
  };
  const Row rows[] = {
      {"plain", "a.txt", "a.txt", nullptr},
      {"backslashes", "save\\slot\\1.dat", "save/slot/1.dat", nullptr},
      {"mixed separators and doubles", "a\\\\b//c", "a/b/c", nullptr},
      {"dot components", ".\\a\\.\\b", "a/b", nullptr},
      {"climb inside", "a/../b", "b", nullptr},
      {"climb inside a missing folder", "x\\y\\..\\..\\z.csv", "z.csv", nullptr},
      {"trail byte 0x5C is no separator", cp932("表\\ソ.txt"), "表/ソ.txt", nullptr},
      {"trail byte 0x5C before ..", cp932("表\\..\\b"), "b", nullptr},
      {"three dots is a name", "...", "...", nullptr},
      {"empty", "", nullptr, "empty"},
      {"absolute slash", "/etc/passwd", nullptr, "absolute"},
      {"absolute backslash", "\\windows\\win.ini", nullptr, "absolute"},
      {"network share", "\\\\server\\share\\f", nullptr, "absolute"},
      {"drive letter", "C:\\game\\a.txt", nullptr, "drive"},
      {"drive-relative", "d:a.txt", nullptr, "drive"},
      {"parent", "../a.txt", nullptr, "climbs"},
      {"parent after backslash", "a\\..\\..\\b", nullptr, "climbs"},
      {"parent of a CP932 folder", cp932("表/../../b"), nullptr, "climbs"},
      {"only the folder", "a/..", nullptr, "names no file"},
      {"only dots", "./.", nullptr, "names no file"},
      {"NUL byte", std::string("a\0/../../b", 10), nullptr, "NUL"},
  };
  for (const Row& r : rows) {
    std::string normal, error;
    bool ok = plat::normaliseGameName(r.input, normal, error);
    if (r.expected) {
      EXPECT_TRUE(ok) << r.name << ": " << error;
      EXPECT_EQ(normal, cp932(r.expected)) << r.name;
    } else {
      EXPECT_FALSE(ok) << r.name << " gave " << normal;
      EXPECT_NE(error.find(r.reason), std::string::npos) << r.name << ": " << error;
    }
  }
}

// Names resolve case-insensitively below the folder they belong to, and a
// refused name finds nothing even when the file it points at exists.
TEST(ConfinedPath, ResolvesBelowGameAndSaveFolders) {
  TempGame root;
  root.write("outside.txt", "secret");
  root.write("game/Data/Table.CSV", "1,2");
  root.write("game/データ/表.txt", "x");
  root.write("save/s1.dat", "s");
  plat::Options o;
  o.gameDir = root.path("game");
  o.saveDir = root.path("save");
  std::string error;
  ASSERT_TRUE(plat::init(o, error)) << error;

  std::string host;
  EXPECT_TRUE(plat::resolveGameFile("data\\table.csv", plat::FileAccess::Read, host, error));
  EXPECT_EQ(host, root.path("game/Data/Table.CSV"));
  EXPECT_TRUE(plat::resolveGameFile(cp932("データ\\..\\データ\\表.txt"), plat::FileAccess::Read, host, error));
  EXPECT_EQ(host, root.path("game/データ/表.txt"));
  EXPECT_TRUE(plat::resolveGameFile("DATA/new.csv", plat::FileAccess::Write, host, error));
  EXPECT_EQ(host, root.path("game/Data/new.csv"));
  EXPECT_TRUE(plat::resolveGameFile("S1.DAT", plat::FileAccess::Read, host, error, plat::saveDir()));
  EXPECT_EQ(host, root.path("save/s1.dat"));

  const struct {
    const char* name;
    plat::FileAccess access;
    std::string base;
    const char* reason;
  } refusals[] = {
      {"../outside.txt", plat::FileAccess::Read, "", "climbs"},
      {"..\\outside.txt", plat::FileAccess::Write, "", "climbs"},
      {"../game/Data/Table.CSV", plat::FileAccess::Read, plat::saveDir(), "climbs"},
      {"missing.txt", plat::FileAccess::Read, "", "no such file"},
      {"nofolder/new.csv", plat::FileAccess::Write, "", "folder does not exist"},
  };
  for (const auto& r : refusals) {
    host = "unchanged";
    EXPECT_FALSE(plat::resolveGameFile(r.name, r.access, host, error, r.base)) << r.name;
    EXPECT_EQ(host, "") << r.name;
    EXPECT_NE(error.find(r.reason), std::string::npos) << r.name << ": " << error;
  }
  plat::shutdown();
}

// An append the file system cuts short (here a file size limit, as a full
// disk would) is taken back: the file still ends after the last whole append.
TEST(GameFiles, AppendsAreWholeOrNotAtAll) {
  testkit::TempDir dir;
  const std::string path = dir.path("t.csv");
  EXPECT_TRUE(plat::appendToFile(path, "12,", 3)) << "a missing file is created";
  EXPECT_TRUE(plat::appendToFile(path, "ab,", 3));
  rlimit old{}, small{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  small = old;
  small.rlim_cur = 10;
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool cut = plat::appendToFile(path, "0123456789,", 11);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(cut);
  EXPECT_EQ(testkit::readAll(path), "12,ab,");
  EXPECT_FALSE(plat::appendToFile(dir.dir(), "x", 1)) << "a folder is no file";
}
