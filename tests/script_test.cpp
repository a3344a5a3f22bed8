// Script loading: which files make the script, the header line, and the map
// from an offset back to a file and line.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/test_support.h"

using namespace testkit;

TEST(ScriptHeader, ModesAndGlobalBorder) {
  struct Case { const char* text; int32_t width, height, border; } cases[] = {
      {";mode800,value500\n", 800, 600, 500},
      {";mode400,value300\n", 400, 300, 300},
      {";mode320\n", 320, 240, 200},
      {";value300\n", 640, 480, 300},
      {";mode640,value500\n", 640, 480, 200},  // not a mode line: ",value" is not read
      {"*define\n;mode800\n", 640, 480, 200},  // only the very start counts
  };
  for (const Case& c : cases) {
    ScriptHeader h = parseScriptHeader(c.text);
    EXPECT_EQ(h.width, c.width) << c.text;
    EXPECT_EQ(h.height, c.height) << c.text;
    EXPECT_EQ(h.globalBorder, c.border) << c.text;
  }
}

namespace {

std::string scrambled(const std::string& text, uint8_t key) {
  std::string out = text;
  for (char& c : out) c = char(uint8_t(c) ^ key);
  return out;
}

}  // namespace

TEST(ScriptLoading, FilePrecedence) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string startsWith;
  } cases[] = {
      {"0.txt beats scrambled", {{"0.txt", "text0"}, {"lumotale.dat", scrambled("dat", kScrambleKeyDat)}}, "text0"},
      {"00.txt beats scrambled", {{"00.txt", "text00"}, {"lumotale.zat", scrambled("zat", kScrambleKeyZat)}}, "text00"},
      {"0.txt beats 00.txt", {{"0.txt", "plain"}, {"00.txt", "padded"}}, "plain\n"},
      {"scrambled beats 1.txt", {{"1.txt", "one"}, {"lumotale.dat", scrambled("dat", kScrambleKeyDat)}}, "dat\n"},
      {"zat beats dat", {{"lumotale.zat", scrambled("zat", kScrambleKeyZat)}, {"lumotale.dat", scrambled("dat", kScrambleKeyDat)}}, "zat\n"},
      {"case-insensitive names", {{"LUMOTALE.ZAT", scrambled("upper", kScrambleKeyZat)}}, "upper\n"},
  };
  for (const Case& c : cases) {
    TempGame game;
    for (const auto& [name, text] : c.files) game.write(name, text, true);
    InProcessGame run(game);
    loadScript(run.e());
    EXPECT_EQ(run.e().script.text.substr(0, c.startsWith.size()), c.startsWith) << c.name;
  }
}

TEST(ScriptLoading, NumberedFilesKeepTheirLinesAcrossGaps) {
  TempGame game;
  game.write("0.txt", "a\r\nb");
  game.write("2.txt", "x\ny\nz");
  game.write("5.txt", "five");
  game.write("05.txt", "zero-five");
  InProcessGame run(game);
  loadScript(run.e());
  const ScriptBuffer& s = run.e().script;
  EXPECT_EQ(s.fromTextFiles, 1);
  EXPECT_EQ(s.text.substr(0, 11), "a\nb\n\nx\ny\nz\n");  // CR LF read as LF; file 1 is one line feed
  EXPECT_EQ(s.text.find("zero-five"), std::string::npos);
  EXPECT_EQ(s.length(), int32_t(s.text.size()));
  EXPECT_EQ(s.bytes()[s.length()], '\0');
  LineInfo z = lineOf(s, int32_t(s.text.find('z')));
  EXPECT_EQ(z.file, 2);
  EXPECT_EQ(z.line, 3);
  // An offset is counted in the file whose bytes come before it.
  LineInfo five = lineOf(s, int32_t(s.text.find("five")) + 1);
  EXPECT_EQ(five.file, 5);
  EXPECT_EQ(five.line, 1);
}

TEST(ScriptLoading, ScrambledScriptDropsCarriageReturnsAndCountsFromFile99) {
  TempGame game;
  std::string text;
  for (int i = 0; i < 120; ++i) text += "l\r\n";
  game.write("lumotale.zat", scrambled(text, kScrambleKeyZat), true);
  InProcessGame run(game);
  loadScript(run.e());
  const ScriptBuffer& s = run.e().script;
  EXPECT_EQ(s.fromTextFiles, 0);
  EXPECT_EQ(s.text.find('\r'), std::string::npos);
  EXPECT_EQ(s.length(), 241);
  // Every file end is 0 but the last, so the file number climbs to 99 by
  // offset 99 and lines count from the line feeds after it.
  LineInfo at200 = lineOf(s, 200);
  EXPECT_EQ(at200.file, 99);
  EXPECT_EQ(at200.line, 52);
}

TEST(ScriptLoading, NoScriptGivesOneLineFeedPerFile) {
  TempGame game;
  InProcessGame run(game);
  loadScript(run.e());
  EXPECT_EQ(run.e().script.text, std::string(100, '\n'));
}

namespace {

// The script buffer and global border loadScript makes in `folder`, from
// `given` bytes when set.
std::pair<ScriptBuffer, int32_t> loadedIn(const TempGame& folder, std::optional<std::string> given = {}) {
  InProcessGame run(folder);
  run.e().script.given = std::move(given);
  loadScript(run.e());
  return {run.e().script, run.e().vars.globalBorder};
}

}  // namespace

TEST(ScriptLoading, BytesHandedInLoadLikeAFolderWithOnly0Txt) {
  struct Case { const char* name; std::string bytes; } cases[] = {
      {"header, CR LF and a two-byte character", ";mode400,value300\r\n*start\r\n\x82\xa0\r\nend"},
      {"a lone CR and a NUL", std::string("a\rb\r\r\nc\0d", 10)},
      {"nothing", ""},
  };
  // Every file of this folder must be passed over.
  TempGame other;
  other.write("0.txt", "other", true);
  other.write("1.txt", "one", true);
  other.write("lumotale.zat", scrambled("zat", kScrambleKeyZat), true);
  for (const Case& c : cases) {
    TempGame folder;
    folder.write("0.txt", c.bytes, true);
    auto [fromFile, fileBorder] = loadedIn(folder);
    auto [handedIn, border] = loadedIn(other, c.bytes);
    EXPECT_EQ(handedIn.text, fromFile.text) << c.name;
    EXPECT_TRUE(std::equal(fromFile.fileEnds, fromFile.fileEnds + kMaxScriptFiles, handedIn.fileEnds)) << c.name;
    EXPECT_EQ(handedIn.fromTextFiles, 1) << c.name;
    EXPECT_EQ(border, fileBorder) << c.name;
  }
}
