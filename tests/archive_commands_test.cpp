// The archive commands of the define block and the index built when the game starts.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "archive/archive.h"
#include "archive/archive_writer.h"
#include "tests/test_support.h"

using namespace testkit;

namespace {

// Packs the sources into an in-memory archive with `prefix` leading bytes and writes it under
// `name`. A failed ASSERT_TRUE here returns only from this helper, so the calling test goes on and
// fails later at the lookup.
void writeArchiveFile(const TempGame& game, const std::string& name, uint32_t prefix,
                      const std::vector<ArchiveSource>& sources) {
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(writeArchive(sources, prefix, file, error)) << error;
  game.write(name, std::string(file.begin(), file.end()), true);
}

}  // namespace

TEST(ArchiveCommands, DefineBlockSettingsAndTheIndexAtGameStart) {
  struct Case {
    const char* name;
    const char* define;
    std::string archive;  // where the archive goes
    // The lr2 and lr3 rows pair 1 and 2 leading bytes with their commands, so the entry is found
    // with length 3 only if the reader skips exactly that many.
    uint32_t prefix;
    bool enabled;  // archives on, so the index is built at the game start
  } cases[] = {
      {"lar", "lar", "arc.lar", 0, true},
      {"lr2 skips one byte", "lr2", "arc.lar", 1, true},
      {"lr3 skips two bytes", "lr3", "arc.lar", 2, true},
      {"lardir with a trailing separator", "lar\nlardir \"data\\\"", "data/arc.lar", 0, true},
      {"addlardir searched last", "lar\naddlardir \"more\"", "more/arc.lar", 0, true},
      {"archives off", "", "arc.lar", 0, false},
  };
  // A fresh TempGame for each case, so no archive from an earlier case is left in the folder.
  for (const Case& c : cases) {
    TempGame game;
    writeArchiveFile(game, c.archive, c.prefix, {{"bg\\sky.txt", {'s', 'k', 'y'}}});
    game.write("0.txt", std::string("*define\n") + c.define + "\ngame\n*start\nend\n");
    InProcessGame run(game);
    Engine& e = run.e();
    EXPECT_EQ(runProgram(e), 0) << c.name;
    EXPECT_EQ(e.archives.archivesEnabled, c.enabled) << c.name;
    EXPECT_EQ(e.archives.archiveIndexBuilt, c.enabled) << c.name;
    if (!c.enabled) continue;
    ArchiveEntry entry;
    std::string path, error;
    // Upper case and a forward slash, so a hit also shows that the query is normalized before
    // matching.
    EXPECT_TRUE(findArchiveEntry(e.archives, "BG/SKY.TXT", entry, path, error)) << c.name << error;
    EXPECT_EQ(entry.unpackedLength, 3u) << c.name;
  }
}

// Fifty arc lines run to a normal end. One more line in the same folder makes the run exit with
// status 1 and this exact message.
TEST(ArchiveCommands, FiftyForeignArchivesAndNoMore) {
  TempGame game;
  std::string define;
  for (int i = 0; i < 50; ++i) define += "arc \"a" + std::to_string(i) + ".dat|x.spi\"\n";
  game.write("0.txt", "*define\n" + define + "game\n*start\nend\n");
  EXPECT_EQ(runGame(game).status, 0);
  game.write("0.txt", "*define\n" + define + "arc \"b.dat|x.spi\"\ngame\n*start\nend\n");
  RunResult r = runGame(game);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.state["exit"]["message"], "SPI設定が多すぎます。");
}
