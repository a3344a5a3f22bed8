// lumora-tool check: the findings of a script with one fault of each kind,
// a clean game, the scrambled form, the output forms, the exit statuses,
// agreement with the runtime's reports, and damaged scripts.
#include <gtest/gtest.h>

#include <sstream>

#include "check/command_shapes.h"
#include "engine/commands.h"
#include "tests/test_support.h"

using namespace testkit;

namespace {

struct ToolRun {
  int status = -1;
  std::string out;
};

ToolRun runCheck(const std::string& args) {
  TempDir scratch;
  std::string cmd = std::string("'") + LUMORA_TOOL_BINARY + "' check " + args + " >'" + scratch.path("out") +
                    "' 2>/dev/null </dev/null";
  int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readAll(scratch.path("out"))};
}

ToolRun runCheck(const TempGame& game, const std::string& options = "") {
  return runCheck(options + " '" + game.dir() + "'");
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One fault of each kind, each on its own line.
const char* kFaultyScript =
    "*define\n"
    "numalias score, 10\n"
    "defsub greet\n"
    "game\n"
    "*start\n"
    "mov %1, 5\n"
    "gosub *nowhere\n"                    // 7: a call to a missing label
    "select \"はい\", *yes, \"いいえ\", *nolabel\n"  // 8: a choice's missing label
    "bg \"nothere.bmp\", 1\n"             // 9: a missing picture
    "wave \"nothere.wav\"\n"              // 10: a missing sound
    "mpegplay \"nothere.mpg\", 1\n"       // 11: a missing movie
    "mov %2 5\n"                          // 12: a missing comma
    "itoa %3, 5\n"                        // 13: the wrong kind of variable
    "add %4, \"text\"\n"                  // 14: a string where a number is needed
    "flurble 1\n"                         // 15: an unknown command
    "for %5 = 1 to 3\n"                   // 16: a for whose next is in another block
    "*inner\n"                            //     reached by running on: no finding
    "next\n"                              // 18: a next without a for in its block
    "mode_ext\n"                          // 19: a define-block setting after game
    "mov %6, %score\n"                    // 20: read through an alias, never written
    "mov $7, $8\n"                        // 21: a string read, never written
    "bg $7, 1\n"                          //     a name built at run time: counted only
    "trap *gone\n"                        // 23: a trap to a missing label
    "greet\n"                             //     a user command
    "end\n"
    "*yes\n"
    "return\n"
    "*orphan\n"                           // 28: nothing jumps or runs here
    "return\n"
    "*greet\n"
    "return\n"
    "*yes\n"                              // 32: the label again
    "end\n";

const std::vector<std::string> kFaultyFindings = {
    "0.txt:7: error: label *nowhere does not exist",
    "0.txt:8: error: label *nolabel does not exist",
    "0.txt:9: warning: picture \"nothere.bmp\" is neither a file of the game nor in its archives",
    "0.txt:10: warning: sound \"nothere.wav\" is neither a file of the game nor in its archives",
    "0.txt:11: warning: movie \"nothere.mpg\" is neither a file of the game nor in its archives",
    "0.txt:12: error: mov: コンマが必要なところにコンマが有りません。",
    "0.txt:13: error: itoa: a string variable ($) is needed here",
    "0.txt:14: error: add: 数字がくるべきところに数字がありません。",
    "0.txt:15: error: unknown command \"flurble\"",
    "0.txt:16: error: for without a next in this label's block",
    "0.txt:18: error: next without a for in this label's block",
    "0.txt:19: error: \"mode_ext\" belongs in the define block, but this line runs after `game`",
    "0.txt:20: warning: variable %10 (score) is read but never written",
    "0.txt:21: warning: variable $8 is read but never written",
    "0.txt:23: error: label *gone does not exist",
    "0.txt:28: warning: label *orphan is never jumped to and no line runs into it",
    "0.txt:32: error: label *yes is defined twice: the runtime refuses to start (the first one is kept here)",
};

}  // namespace

TEST(ScriptCheck, ReportsEachSeededFaultAtItsLine) {
  TempGame game(kFaultyScript);
  ToolRun r = runCheck(game);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines = linesOf(r.out);
  ASSERT_EQ(lines.size(), kFaultyFindings.size() + 1) << r.out;
  for (size_t i = 0; i < kFaultyFindings.size(); ++i) EXPECT_EQ(lines[i], kFaultyFindings[i]);
  EXPECT_EQ(lines.back(),
            "11 errors, 6 warnings; 26 statements, 20 commands read by shape, 1 only to the end of the statement, "
            "1 user commands, 1 names built at run time not checked");
}

// A row under a misspelt name would never be used.
TEST(ScriptCheck, EveryShapeRowNamesACommand) {
  for (size_t i = 0; i < commandShapeCount(); ++i) {
    EXPECT_TRUE(isCommandName(commandShapeAt(i).name)) << commandShapeAt(i).name;
  }
}

TEST(ScriptCheck, TheDemoIsClean) {
  ToolRun r = runCheck(std::string("'") + LUMORA_SOURCE_DIR + "/examples/demo'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.rfind("0 errors, 0 warnings;", 0), 0u) << r.out;
}

// Forms a careless checker takes for faults: a picture in an archive and a
// loose one behind a tag, a list of choices over several lines, a user
// command with its parameters, a loop in one block, a conditional jump.
TEST(ScriptCheck, SoundFormsGiveNoFindings) {
  TempGame game(
      "*define\ndefsub twice\nlar\ngame\n*start\n"
      "bg \"packed.bmp\", 1\nlsp 1, \":a;loose.png\", 0, 0\n"
      "bg `packed.bmp`, 1\nputtext `チ:x`\n"  // チ's second byte is a backquote
      "select \"一\", *one,\n       \"二\", *two\n"
      "*one\nif %1 == 0 goto *two\n*two\n"
      "twice %1\nfor %2 = 1 to 3 : inc %1 : next\nend\n"
      "*twice\ngetparam %3\nmov %1, %3 * 2\nreturn\n");
  game.write("loose.png", "x", true);
  game.write("pack/packed.bmp", "x", true);
  std::string pack = std::string("'") + LUMORA_TOOL_BINARY + "' lar pack '" + game.path("pack") + "' '" +
                     game.path("arc.lar") + "' >/dev/null";
  ASSERT_EQ(std::system(pack.c_str()), 0);
  std::filesystem::remove_all(game.path("pack"));
  ToolRun r = runCheck(game);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.rfind("0 errors, 0 warnings;", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" 0 names built at run time"), std::string::npos) << r.out;
}

TEST(ScriptCheck, ScrambledScriptGivesTheSameLines) {
  TempGame source(kFaultyScript);
  std::vector<std::string> plain = linesOf(runCheck(source).out);
  for (const char* kind : {"lumotale.dat", "lumotale.zat"}) {
    TempGame shipped;
    std::string tool = std::string("'") + LUMORA_TOOL_BINARY + "' ";
    ASSERT_EQ(std::system((tool + "scramble '" + source.dir() + "' '" + shipped.path(kind) + "'").c_str()), 0);
    ToolRun r = runCheck(shipped);
    EXPECT_EQ(r.status, 1) << kind;
    std::vector<std::string> scrambled = linesOf(r.out);
    ASSERT_EQ(scrambled.size(), plain.size()) << kind << r.out;
    for (size_t i = 0; i + 1 < plain.size(); ++i) {
      EXPECT_EQ(scrambled[i], std::string(kind) + plain[i].substr(std::string("0.txt").size())) << kind;
    }
  }
}

TEST(ScriptCheck, JsonQuietAndExitStatuses) {
  TempGame faulty(kFaultyScript);
  ToolRun json = runCheck(faulty, "--json");
  EXPECT_EQ(json.status, 1);
  nlohmann::json doc = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(doc.is_object()) << json.out;
  ASSERT_EQ(doc["findings"].size(), kFaultyFindings.size());
  EXPECT_EQ(doc["findings"][5]["file"], "0.txt");
  EXPECT_EQ(doc["findings"][5]["line"], 12);
  EXPECT_EQ(doc["findings"][5]["level"], "error");
  EXPECT_EQ(doc["findings"][5]["message"], "mov: コンマが必要なところにコンマが有りません。");
  EXPECT_EQ(doc["summary"]["errors"], 11);
  EXPECT_EQ(doc["summary"]["warnings"], 6);

  ToolRun quiet = runCheck(faulty, "--quiet");
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out.find("warning:"), std::string::npos) << quiet.out;
  EXPECT_EQ(linesOf(quiet.out).size(), 11u + 1u);

  TempGame warningsOnly("*define\ngame\n*start\nbg \"nothere.bmp\",1\nend\n");
  EXPECT_EQ(runCheck(warningsOnly).status, 0);
  EXPECT_EQ(runCheck("").status, 2);
  EXPECT_EQ(runCheck("--frobnicate '" + warningsOnly.dir() + "'").status, 2);
  EXPECT_EQ(runCheck("'" + warningsOnly.dir() + "' '" + warningsOnly.dir() + "'").status, 2);
}

// The checker names the same file and line as the runtime's report of the
// same fault, padded file names and later files included.
TEST(ScriptCheck, PlacesAgreeWithTheRuntimesReports) {
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    const char* place;  // as the runtime names it: "FILE line:N"
  } rows[] = {
      {"first file", {{"0.txt", "*define\ngame\n*start\nmov %1, 1\nflurble\n"}}, "0.txt line:5"},
      {"padded file", {{"0.txt", "*define\ngame\n*start\ngoto *b\n"}, {"02.txt", "\n*b\nmov %1,2\nflurble\n"}},
       "02.txt line:4"},
      {"after a gap", {{"00.txt", "*define\ngame\n*start\ngoto *c\n"}, {"12.txt", "*c\n\nmov %1,\n"}},
       "12.txt line:3"},
  };
  for (const Row& row : rows) {
    TempGame game;
    for (const auto& [name, script] : row.files) game.write(name, script);
    RunResult run = runGame(game);
    ASSERT_NE(run.err.find(row.place), std::string::npos) << row.name << run.err;
    std::string place = row.place;
    std::string expected = place.substr(0, place.find(' ')) + ":" + place.substr(place.find(':') + 1) + ": error:";
    ToolRun r = runCheck(game);
    EXPECT_EQ(r.out.rfind(expected, 0), 0u) << row.name << "\n" << r.out;
  }
}

// Damaged scripts give findings and a summary, never a crash.
TEST(ScriptCheck, DamagedScriptsGiveFindings) {
  std::string garbage;
  uint32_t seed = 12345;
  for (int i = 0; i < 8192; ++i) {
    seed = seed * 1103515245u + 12345u;
    garbage += char(std::max(1u, seed >> 24));  // no NUL: the walk goes through it all
  }
  struct Row {
    const char* name;
    std::string bytes;
    const char* finding;  // a line the output must hold
  } rows[] = {
      {"binary garbage", garbage, ": error: unknown command"},
      {"NUL bytes", std::string("*define\ngame\n*start\nmov %1,1\n") + std::string(2, '\0') + "junk\nend\n",
       "0.txt:5: error: a NUL byte: the runtime reads no further than here"},
      {"lone lead bytes", "*define\ngame\n*start\nmov $1,\"\x82\"\n\x82", ""},
      {"overlong name", "*define\ngame\n*start\n" + std::string(100000, 'a') + "\nend\n",
       "0.txt:4: error: 長すぎるトークンです:"},
      {"overlong literal", "*define\ngame\n*start\nmov $1,\"" + std::string(5000, 'x') + "\"\nend\n",
       "0.txt:4: error: mov: 文字列が長すぎます。:"},
      {"overlong text line", "*define\ngame\n*start\n" + std::string(200000, '\x82') + "\nend\n", ""},
  };
  for (const Row& row : rows) {
    TempGame game;
    game.write("0.txt", row.bytes, true);
    ToolRun r = runCheck(game);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << row.name << " status " << r.status;
    std::vector<std::string> lines = linesOf(r.out);
    ASSERT_FALSE(lines.empty()) << row.name;
    EXPECT_NE(lines.back().find(" statements, "), std::string::npos) << row.name;
    if (*row.finding != '\0') {
      EXPECT_NE(r.out.find(row.finding), std::string::npos) << row.name << "\n" << r.out;
    }
  }
}
