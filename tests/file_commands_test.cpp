// The game's files as scripts use them: the CSV channel written and read
// back, damaged CSV files, whole files read, tested, created and removed,
// archived files, names kept inside the game's folders, and the reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "archive/archive_writer.h"
#include "engine/csv.h"
#include "tests/test_support.h"

using namespace testkit;

namespace {

// A game that runs `body` as soon as it starts.
std::string gameScript(const std::string& body, const std::string& define = "") {
  return "*define\n" + define + "game\n*start\n" + body + "end\n";
}

// The CSV file written by one run of the script, as its bytes lie on disk.
TEST(FileCommands, CsvValuesWrittenAndReadBack) {
  for (bool scrambled : {false, true}) {
    const std::string w = scrambled ? "wc" : "w", r = scrambled ? "rc" : "r";
    TempGame game(gameScript(R"(readfile $9,"lf.txt"
csvopen "data\t.csv",")" + w + R"("
csvwrite "a","表ソ","x,y"
csvwrite $9
csvwrite 3*4,-5,n,s
csvwrite $9
csvclose
csvopen "DATA/T.CSV",")" + r + R"("
csvread $1,$2,$3,$4
csvread %1,%2,%3,$5
csveof %4
csvread $6
csveof %5
csvread %6,$7
csveof %7
csvclose
)",
                             "numalias n,7\nstralias s,\"ok\"\n"));
    game.write("lf.txt", "\n");
    game.write("data/readme.txt", "the game's own folder");
    InProcessGame run(game);
    Engine& e = run.e();
    ASSERT_EQ(runProgram(e), 0) << e.app.exitInfo.message;

    // Values follow one another without a line end; a comma inside a text
    // value makes two fields when read back, as the format has no quoting.
    std::string plain = cp932("a,表ソ,x,y\n12,-5,7,ok\n");
    std::string onDisk = readAll(plat::saveDir() + "/data/t.csv");
    if (scrambled) csvScramble(onDisk);
    EXPECT_EQ(onDisk, plain) << w;
    const std::vector<std::string> texts = {"a", "表ソ", "x", "y", "ok", "", ""};
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(e.vars.strVars[i + 1], cp932(texts[i])) << w << " $" << i + 1;
    const std::vector<int32_t> numbers = {12, -5, 7, 0, 1, 0, 1};
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(e.vars.numVars[i + 1], numbers[i]) << w << " %" << i + 1;
    EXPECT_FALSE(e.csv.open);
  }
}

// Quotes, carriage returns, an over-long field, a NUL and a lone lead byte
// are read without harm; the numeric limits hold after a read.
TEST(FileCommands, DamagedCsvFilesAreReadWithoutHarm) {
  TempGame game(gameScript(R"(intlimit 3,0,10
csvopen "bad.csv","r"
csvread $1,$2,$3,$4,%3,$5
csveof %4
)"));
  game.write("bad.csv", "\"abc,de\"f\r\n" + std::string(600, 'z') + "," + std::string("x\0y", 3) + ",99,\x82", true);
  InProcessGame run(game);
  Engine& e = run.e();
  ASSERT_EQ(runProgram(e), 0) << e.app.exitInfo.message;
  EXPECT_EQ(e.vars.strVars[1], "\"abc");
  EXPECT_EQ(e.vars.strVars[2], "de\"f");
  EXPECT_EQ(e.vars.strVars[3], std::string(kCsvMaxFieldBytes, 'z'));
  EXPECT_EQ(e.vars.strVars[4], "x");
  EXPECT_EQ(e.vars.numVars[3], 10) << "the limit of %3";
  EXPECT_EQ(e.vars.strVars[5], "\x82");
  EXPECT_EQ(e.vars.numVars[4], 1);
}

// The same script with the save folder apart and with the game folder
// holding the saves: what the script sees is the same, and what it writes
// lands in the save folder.
TEST(FileCommands, FilesReadTestedCreatedAndRemoved) {
  const std::string script = gameScript(R"(readfile $1,"NOTE.TXT"
mov $2,"unchanged"
readfile $2,"missing.txt"
fileexist %1,"sub\X.txt"
fileexist %2,"missing.txt"
filecreate "old.txt"
fileexist %3,"old.txt"
readfile $3,"old.txt"
filecreate "new.txt"
fileexist %4,"new.txt"
fileremove "new.txt"
fileexist %5,"new.txt"
fileremove "missing.txt"
)");
  for (bool apart : {true, false}) {
    TempGame game(script);
    game.write("note.txt", cp932("一行目\n二行目") + std::string("\0after", 6), true);
    game.write("old.txt", "content");
    game.write("sub/x.txt", "x");
    TempDir saves;
    RunResult run = runGame(game, apart ? std::vector<std::string>{"--save-dir", saves.dir()} : std::vector<std::string>{});
    ASSERT_EQ(run.status, 0) << run.message << run.err;
    EXPECT_EQ(run.str(1), "一行目\n二行目") << "up to the NUL";
    EXPECT_EQ(run.str(2), "unchanged");
    EXPECT_EQ(run.str(3), "") << "filecreate empties";
    const int64_t exists[] = {1, 0, 1, 1, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(run.num(i + 1), exists[i]) << "%" << i + 1 << (apart ? " apart" : "");
    const std::string written = apart ? saves.dir() : game.dir();
    EXPECT_EQ(readAll(written + "/old.txt"), "");
    EXPECT_EQ(game.read("old.txt"), apart ? "content" : "") << "the game's own file stays when saves are apart";
    EXPECT_FALSE(std::filesystem::exists(written + "/new.txt"));
  }
}

// Archived files are found and read like files on disk, and only readfile
// leaves a copy behind; with archives off only the disk counts.
TEST(FileCommands, ArchivedFilesAreFoundAndRead) {
  std::string table = "5," + cp932("表") + "\n";
  csvScramble(table);
  std::vector<ArchiveSource> sources = {{"tbl\\t.csv", {table.begin(), table.end()}},
                                        {"doc.txt", {'d', 'o', 'c'}}};
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(writeArchive(sources, 0, archive, error)) << error;
  for (bool archivesOn : {true, false}) {
    TempGame game(gameScript(R"(fileexist %1,"TBL/T.CSV"
fileexist %2,"doc.txt"
readfile $2,"doc.txt"
)" + std::string(archivesOn ? "csvopen \"tbl\\t.csv\",\"rc\"\ncsvread %3,$1\ncsvclose\n" : ""),
                             archivesOn ? "lar\n" : ""));
    game.write("arc.lar", std::string(archive.begin(), archive.end()), true);
    InProcessGame run(game);
    Engine& e = run.e();
    ASSERT_EQ(runProgram(e), 0) << e.app.exitInfo.message;
    EXPECT_EQ(e.vars.numVars[1], archivesOn ? 1 : 0);
    EXPECT_EQ(e.vars.numVars[2], archivesOn ? 1 : 0);
    if (archivesOn) {
      EXPECT_EQ(e.vars.numVars[3], 5);
      EXPECT_EQ(e.vars.strVars[1], cp932("表"));
      EXPECT_EQ(e.vars.strVars[2], "doc");
      EXPECT_EQ(readAll(plat::saveDir() + "/doc.txt"), "doc") << "readfile leaves the file on disk";
    }
    for (const std::string& folder : {game.dir(), plat::saveDir()}) {
      EXPECT_FALSE(std::filesystem::exists(folder + "/tbl")) << "the CSV file is read without a copy";
    }
    EXPECT_TRUE(std::filesystem::is_empty(plat::tempFolder())) << "nothing is left in the temporary folder";
  }
}

// Names that leave the game's folders: a change is a script error, a read
// finds nothing. Allowed names land where their normal form says.
TEST(FileCommands, NamesStayInsideTheGameFolders) {
  const struct {
    const char* name;      // as written in the script (UTF-8)
    const char* created;   // path below the save folder; nullptr when refused
    const char* reason;    // part of the refusal
  } rows[] = {
      {"/tmp/lumora-outside.txt", nullptr, "absolute"},
      {"\\outside.txt", nullptr, "absolute"},
      {"C:\\outside.txt", nullptr, "drive letter"},
      {"..\\outside.txt", nullptr, "climbs"},
      {"a/../../outside.txt", nullptr, "climbs"},
      {"sub\\..\\..\\outside.txt", nullptr, "climbs"},
      {"sub\\new.txt", "sub/new.txt", nullptr},
      {"SUB/./x/../Neu.txt", "sub/Neu.txt", nullptr},
      {"表\\..\\ソ.txt", "ソ.txt", nullptr},
  };
  for (const auto& r : rows) {
    TempDir root;
    std::filesystem::create_directories(root.path("game/sub"));
    std::filesystem::create_directories(root.path("save"));
    std::ofstream(root.path("outside.txt")) << "keep";
    std::ofstream(root.path("game/0.txt")) << cp932(gameScript("filecreate \"" + std::string(r.name) + "\"\n"));
    RunResult run = runGame(root.path("game"), {"--save-dir", root.path("save")});
    EXPECT_EQ(readAll(root.path("outside.txt")), "keep") << r.name;
    if (r.created) {
      EXPECT_EQ(run.status, 0) << r.name << ": " << run.message;
      EXPECT_TRUE(std::filesystem::exists(root.path("save/" + std::string(r.created)))) << r.name;
    } else {
      EXPECT_EQ(run.title, "エラー") << r.name;
      EXPECT_NE(run.message.find(r.reason), std::string::npos) << r.name << ": " << run.message;
    }
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/lumora-outside.txt"));
}

// Every command on a name outside, or in a folder of the game that is a
// link to elsewhere: nothing outside is read, changed or removed; reads and
// whole-file changes say why on stderr and go on as for a missing file.
TEST(FileCommands, NoCommandReachesOutside) {
  const struct {
    const char* line;
    const char* title;   // the report that ends the game; "" when it goes on
    const char* reason;  // part of what stderr says
  } rows[] = {
      {"readfile $1,\"../outside.txt\"", "", "climbs out"},
      {"fileexist %1,\"../outside.txt\"", "", "climbs out"},
      {"fileexist %1,\"/etc/passwd\"", "", "absolute"},
      {"fileremove \"../outside.txt\"", "エラー", "climbs out"},
      {"csvopen \"../outside.txt\",\"w\"", "エラー", "climbs out"},
      {"csvopen \"../outside.txt\",\"r\"", "エラー", "climbs out"},
      {"filecreate \"out\\outside.txt\"", "", "a link to outside"},
      {"fileremove \"out\\outside.txt\"", "", "a link to outside"},
      {"csvopen \"out\\outside.txt\",\"w\"", "エラー", "a link to outside"},
  };
  for (const auto& r : rows) {
    TempDir root;
    std::filesystem::create_directories(root.path("game"));
    std::filesystem::create_directories(root.path("elsewhere"));
    std::filesystem::create_directory_symlink("../elsewhere", root.path("game/out"));
    std::ofstream(root.path("outside.txt")) << "keep";
    std::ofstream(root.path("elsewhere/outside.txt")) << "keep";
    std::ofstream(root.path("game/0.txt")) << cp932(gameScript(std::string(r.line) + "\nmov %2,1\n"));
    RunResult run = runGame(root.path("game"));
    EXPECT_EQ(readAll(root.path("outside.txt")), "keep") << r.line;
    EXPECT_EQ(readAll(root.path("elsewhere/outside.txt")), "keep") << r.line;
    EXPECT_EQ(run.title, r.title) << r.line;
    EXPECT_EQ(run.str(1), "") << r.line;
    EXPECT_EQ(run.num(1), 0) << r.line;
    EXPECT_EQ(run.num(2), *r.title ? 0 : 1) << r.line;
    EXPECT_NE(run.err.find(r.reason), std::string::npos) << r.line << ": " << run.err;
  }
}

TEST(FileCommands, ReportEveryFault) {
  expectReports("*define\ngame\n*start\n",
                {
                    {"second open", "csvopen \"a.csv\",\"w\"\ncsvopen \"b.csv\",\"w\"\n", "エラー",
                     "CSVファイルを二つ同時に開こうとしました。"},
                    {"missing file", "csvopen \"missing.csv\",\"r\"\n", "エラー", "csvファイルが開けません。"},
                    {"missing folder", "csvopen \"nofolder\\x.csv\",\"w\"\n", "エラー", "csvファイルが開けません。"},
                    {"csvread target", "csvopen \"a.csv\",\"w\"\ncsvclose\ncsvopen \"a.csv\",\"r\"\ncsvread 5\n",
                     "エラー", "csvreadの指定が間違っています。"},
                    {"csvwrite word", "csvopen \"a.csv\",\"w\"\ncsvwrite word\n", "エラー",
                     "csvwriteの指定が間違っています。"},
                    {"csveof target", "csveof $1\n", "構文エラー", "csveofの第一引数は数字変数です。"},
                    {"readfile target", "readfile %1,\"a\"\n", "構文エラー", "readfileの第一引数は文字変数です。"},
                    {"fileexist target", "fileexist $1,\"a\"\n", "エラー", "fileexistの第一引数は数字変数です。"},
                    {"read with nothing open", "csvread $1\n", "エラー", "csvread: no CSV file is open"},
                    {"write to a file being read",
                     "csvopen \"a.csv\",\"w\"\ncsvclose\ncsvopen \"a.csv\",\"r\"\ncsvwrite 1\n", "エラー",
                     "csvwrite: the CSV file is open for reading"},
                    {"mode kept from the last open", "csvopen \"a.csv\",\"w\"\ncsvclose\ncsvopen \"a.csv\",\"x\"\ncsvread $1\n",
                     "エラー", "csvread: the CSV file is open for writing"},
                });
}

// The channel closes at the reset to start: the game opens it again.
TEST(FileCommands, ResetClosesTheChannel) {
  TempGame game(gameScript(R"(add %250,1
csvopen "a.csv","w"
if %250==1 wait 5000
)"));
  game.write("input.txt", "wait 1000\nmenu 40028\nanswer yes\n");
  RunResult run = runGame(game, {"--input", game.path("input.txt")});
  EXPECT_EQ(run.status, 0) << run.title << ": " << run.message;
  EXPECT_EQ(run.num(250), 2) << "the game started twice";
}

}  // namespace
