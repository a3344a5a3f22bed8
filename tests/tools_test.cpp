// lumora-tool scramble / unscramble: a scrambled script plays like its text files.
#include <gtest/gtest.h>

#include "tests/test_support.h"

using namespace testkit;

// Each archive name is scrambled from the same source. The result must not show the script text in
// plain form, must run with the variable and transcript line the source gives, and must unscramble
// to the exact bytes of 0.txt, CRLF line ends included.
TEST(ScrambleTool, ScrambledGameRunsLikeItsTextFilesAndUnscramblesBack) {
  for (const char* kind : {"lumotale.dat", "lumotale.zat"}) {
    TempGame source, shipped;
    source.write("0.txt", "*define\r\ngame\r\n*start\r\nmov %1, 42\r\n「テキスト」\r\nend\r\n");
    // The tool path is single-quoted for the shell, as are the paths below.
    std::string tool = std::string("'") + LUMORA_TOOL_BINARY + "' ";
    ASSERT_EQ(std::system((tool + "scramble '" + source.dir() + "' '" + shipped.path(kind) + "'").c_str()), 0);
    EXPECT_EQ(shipped.read(kind).find("*define"), std::string::npos);  // not readable as plain text
    RunResult r = runGame(shipped, {"--transcript", "-"});
    EXPECT_EQ(r.status, 0) << kind << r.err;
    EXPECT_EQ(r.state["numVars"]["1"], 42) << kind;
    EXPECT_EQ(r.out, "「テキスト」\n") << kind;
    ASSERT_EQ(std::system((tool + "unscramble '" + shipped.path(kind) + "' '" + shipped.path("back.txt") + "'").c_str()), 0);
    EXPECT_EQ(shipped.read("back.txt"), source.read("0.txt")) << kind;
  }
}
