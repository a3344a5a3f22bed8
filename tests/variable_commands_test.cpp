// Tests of the variable, string and math commands: a fixture game run end to
// end, one small game per reported fault, the timed waits under scripted
// input, and the INI reader and random generator in process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/variable_commands.h"
#include "tests/test_support.h"

using testkit::runFixture;
using testkit::runGame;
using testkit::RunResult;
using testkit::TempGame;

namespace {

// The variable_logic fixture runs to its end and leaves each result in a variable, and each row
// names the variable and what it shows. Trigonometric results are scaled by 1000: sin 30 gives 500
// and tan 45 gives 1000.
TEST(VariableCommands, FixtureGameComputesEveryValue) {
  RunResult d = runFixture("variable_logic");
  ASSERT_EQ(d.status, 0) << d.title << ": " << d.message;
  const struct {
    const char* what;
    int var;
    int64_t value;
  } expected[] = {
      {"mov clamps to the intlimit", 48, 10},
      {"atoi applies no limits", 49, 20},
      {"later limited commands clamp it again", 5, 10},
      {"mov3", 50, 1}, {"mov3", 51, 2}, {"mov3 with an alias", 52, 103},
      {"mov10 first", 60, 1}, {"mov10 last", 69, 10},
      {"movl and mov into arrays", 70, 7},
      {"sub, mul, div, mod", 71, 4},
      {"div truncates toward zero", 72, -3},
      {"mod keeps the sign of the left side", 73, -1},
      {"inc", 74, 2}, {"dec", 75, -1},
      {"sin 30", 76, 500}, {"cos 90", 77, 0}, {"tan 45", 78, 1000}, {"sin -30", 79, -500},
      {"atoi with blanks and sign", 80, -42}, {"atoi of no digits", 81, 0},
      {"len counts bytes", 82, 4}, {"len of nothing", 83, 0},
      {"split into %", 84, 12}, {"split past the end", 85, 0},
      {"rnd stayed in range", 88, 0},
      {"getversion", 90, 275},
      {"waittimer 100", 97, 100},
      {"delay 50 and wait 30 on the virtual clock", 98, 180},
      {"cmp", 99, -1},
  };
  for (const auto& x : expected) EXPECT_EQ(d.num(x.var), x.value) << x.what;
  const struct {
    int var;
    const char* value;
  } strings[] = {
      {1, "abcdこんにちは"}, {2, "-120"}, {3, "－１２０"}, {4, "い"}, {5, ""}, {6, "bcdef"}, {7, ""},
      {8, "a"}, {9, "c"}, {10, ""}, {11, "あ"}, {12, "い"},
      {13, "Lumora demo"}, {14, "80"}, {15, ""}, {16, ""}, {17, ""},
  };
  for (const auto& s : strings) EXPECT_EQ(d.str(s.var), s.value) << "$" << s.var;
  // Random results vary from run to run, so only their ranges are checked.
  EXPECT_LE(d.num(91), 99);
  EXPECT_GE(d.num(92), 1);
  EXPECT_LE(d.num(92), 12);
  EXPECT_GE(d.num(93), 1);
  EXPECT_LE(d.num(94), 23);
}

// The define lines go after *define and the body after *start. Title and message are compared as
// written, with no cp932 conversion.
struct FaultCase {
  const char* name;
  const char* define;
  const char* body;
  const char* title;
  const char* message;
};

// Writes 10,001 alias lines, a0 to a10000, since i runs from 0 to 10000 inclusive; that is enough
// to pass the alias limit.
std::string manyAliases(const char* command, const char* value) {
  std::string lines;
  for (int i = 0; i <= 10000; ++i) lines += std::string(command) + " a" + std::to_string(i) + ", " + value + "\n";
  return lines;
}

// Each fault runs as its own game, which must stop with status 1. mov4 %4094 writes four variables
// from 4094, so it names 4096, the first out of range. numalias a and A collide because alias
// names ignore case. rnd with 0 or a negative bound, and rnd2 with an empty range, all report the
// zero-remainder error.
TEST(VariableCommands, ReportEveryFault) {
  std::string numAliases = manyAliases("numalias", "1");
  std::string strAliases = manyAliases("stralias", "\"x\"");
  const FaultCase cases[] = {
      {"mov", "", "mov 5, 1", "構文エラー", "movの第一引数は数字／文字変数／配列です。"},
      {"mov3", "", "mov3 $0, 1, 2, 3", "構文エラー", "mov3の第一引数は数字変数です。"},
      {"mov10", "", "mov10 0, 1", "構文エラー", "mov10の第一引数は数字変数です。"},
      {"movn_range", "", "mov4 %4094, 1, 2, 3, 4", "エラー", "変数番号が範囲外です（指定値4096 範囲0～4095）"},
      {"mov_range", "", "mov %4096, 1", "エラー", "変数番号が範囲外です（指定値4096 範囲0～4095）"},
      {"mov_undeclared", "", "mov ?1[0], 1", "エラー", "配列の添字指定が間違っています。"},
      {"movl", "", "movl %0, 1", "エラー", "movlの第一引数は?数字です。"},
      {"movl_full_index", "dim ?1[2]\n", "movl ?1[0], 1", "エラー", "配列の添字指定が間違っています。"},
      {"movl_too_few", "dim ?1[1][2]\n", "movl ?1[0], 1, 2", "構文エラー", "コンマが必要なところにコンマが有りません。"},
      {"add", "", "add ?1[0], 1", "構文エラー", "addの第一引数は数字／文字変数です。"},
      {"sub", "", "sub $0, 1", "構文エラー", "subの第一引数は数字変数です。"},
      {"mul", "", "mul 1, 1", "構文エラー", "mulの第一引数は数字変数です。"},
      {"div", "", "div $0, 1", "構文エラー", "divの第一引数は数字変数です。"},
      {"mod", "", "mod $0, 1", "構文エラー", "modの第一引数は数字変数です。"},
      {"inc", "", "inc $0", "構文エラー", "incの引数は数字変数です。"},
      {"dec", "", "dec 0", "構文エラー", "decの引数は数字変数です。"},
      {"rnd", "", "rnd $0, 2", "構文エラー", "rndの第一引数は数字変数です。"},
      {"rnd2", "", "rnd2 $0, 1, 2", "構文エラー", "rnd2の第一引数は数字変数です。"},
      {"sin", "", "sin $0, 1", "構文エラー", "sinの第一引数は数字変数です。"},
      {"cos", "", "cos $0, 1", "構文エラー", "cosの第一引数は数字変数です。"},
      {"tan", "", "tan $0, 1", "構文エラー", "tanの第一引数は数字変数です。"},
      {"len", "", "len $0, \"a\"", "構文エラー", "lenの第一引数は数字変数です。"},
      {"atoi", "", "atoi $0, \"1\"", "構文エラー", "atoiの第一引数は数字変数です。"},
      {"getversion", "", "getversion $0", "構文エラー", "getversionの第一引数は数字変数です。"},
      {"gettimer", "", "gettimer $0", "構文エラー", "gettimerの第一引数は数字変数です。"},
      {"itoa", "", "itoa %0, 1", "構文エラー", "itoaの第一引数は文字変数です。"},
      {"itoa2", "", "itoa2 %0, 1", "構文エラー", "itoaの第一引数は文字変数です。"},
      {"mid", "", "mid %0, \"a\", 0, 1", "構文エラー", "midの第一引数は文字変数です。"},
      {"getreg", "", "getreg %0, \"a\", \"b\"", "構文エラー", "getregの第一引数は文字変数です。"},
      {"getini", "", "getini %0, \"a\", \"b\", \"c\"", "構文エラー", "getiniの第一引数は文字変数です。"},
      {"getret", "", "getret 0", "構文エラー", "getretの第一引数は数字／文字変数／配列です。"},
      {"date_first", "", "date 1, %1, %2", "構文エラー", "dateの第一引数は数字変数です。"},
      {"date_second", "", "date %0, 1, %2", "構文エラー", "dateの第ニ引数は数字変数です。"},
      {"time_third", "", "time %0, %1, 2", "構文エラー", "timeの第三引数は数字変数です。"},
      {"time_second", "", "time %0, $1, %2", "構文エラー", "timeの第ニ引数は数字変数です。"},
      {"div_zero", "", "div %0, 0", "０除算エラー", "０で除算しました。"},
      {"mod_zero", "", "mod %0, 1-1", "０除算エラー", "０で剰余演算しました。"},
      {"rnd_zero", "", "rnd %0, 0", "０除算エラー", "０で剰余演算しました。"},
      {"rnd_negative", "", "rnd %0, -3", "０除算エラー", "０で剰余演算しました。"},
      {"rnd2_empty_range", "", "rnd2 %0, 5, 4", "０除算エラー", "０で剰余演算しました。"},
      {"split_separator", "", "split \"a,b\", \",,\", $0", "エラー", "splitの分割文字は一文字です"},
      {"split_target", "dim ?1[2]\n", "split \"a,b\", \",\", ?1[0]", "エラー",
       "splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）"},
      {"dim", "dim 1[2]\n", "", "エラー", "Dim文の第一引数は~数字です。"},
      {"dim_twice", "dim ?1[2]\ndim ?1[3]\n", "", "エラー", "配列変数の二重宣言です。"},
      {"numalias_twice", "numalias a, 1\nnumalias A, 2\n", "", "エラー", "数字エイリアスaが二重定義されています。"},
      {"stralias_twice", "stralias a, \"1\"\nstralias a, \"2\"\n", "", "エラー",
       "文字列エイリアスaが二重定義されています。"},
      {"numalias_count", numAliases.c_str(), "", "エラー", "数字エイリアスが多すぎます。"},
      {"stralias_count", strAliases.c_str(), "", "エラー", "文字列エイリアスが多すぎます。"},
      {"intlimit_range", "intlimit 5000, 0, 1\n", "", "エラー", "変数番号が範囲外です（指定値5000 範囲0～4095）"},
  };
  for (const FaultCase& c : cases) {
    // Builds the script from *define, the case's define lines, game, *start, the body and end.
    std::string script = std::string("*define\n") + c.define + "game\n*start\n" + c.body + "\nend\n";
    TempGame game(script);
    RunResult d = runGame(game);
    EXPECT_EQ(d.status, 1) << c.name;
    EXPECT_EQ(d.title, c.title) << c.name;
    EXPECT_EQ(d.message, c.message) << c.name;
  }
}

// Waits under scripted input: the click and the Enter key come 1000 ms after
// the first poll, during a wait that would otherwise last 5000 ms.
TEST(TimedWaits, EndEarlyOnlyForTheirInputs) {
  // A delay ends on a click or Enter, a wait only on Enter, and waittimer on neither.
  const struct {
    const char* name;
    const char* wait;
    const char* input;
    bool endsEarly;
  } cases[] = {
      {"delay_click", "delay 5000", "wait 1000\nclick\n", true},
      {"delay_enter", "delay 5000", "wait 1000\nkey Return\n", true},
      {"wait_click", "wait 5000", "wait 1000\nclick\n", false},
      {"wait_enter", "wait 5000", "wait 1000\nkey Return\n", true},
      {"waittimer_click", "waittimer 5000", "wait 1000\nclick\n", false},
  };
  for (const auto& c : cases) {
    // resettimer just before the wait makes gettimer read the wait's length.
    std::string script = std::string("*define\ngame\n*start\nresettimer\n") + c.wait + "\ngettimer %0\nend\n";
    TempGame game(script);
    game.write("input.txt", c.input);
    RunResult d = runGame(game, {"--input", game.path("input.txt")});
    ASSERT_EQ(d.status, 0) << c.name << ": " << d.message;
    // Only bounds are checked: an early end must show less than 5000 ms, not exactly 1000.
    if (c.endsEarly) EXPECT_LT(d.num(0), 5000) << c.name;
    else EXPECT_GE(d.num(0), 5000) << c.name;
  }
}

// Section and key names match regardless of case, and blanks around names, values and section
// names are trimmed. Double or single quotes are stripped, and the first of two equal keys wins. A
// key outside any section is not found by an empty section name. A missing key, section or value
// gives an empty string.
TEST(IniLookup, ReadsLikeTheProfileCall) {
  const std::string ini =
      "; comment\r\n"
      "top=outside\r\n"
      "[Window]\r\n"
      "  Title = \"Lumora demo\" \r\n"
      "empty=\r\n"
      "quoted='single'\r\n"
      "[ sound ]\n"
      "volume=80\n"
      "volume=90\n"
      "[\x83\x41]\n"  // a two-byte section name: its second byte is not folded
      "k=v\n";
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"window", "TITLE", "Lumora demo"},
      {"Window", "empty", ""},
      {"Window", "quoted", "single"},
      {"SOUND", "volume", "80"},  // the first of two
      {"Window", "volume", ""},
      {"", "top", ""},
      {"\x83\x41", "k", "v"},
      {"\x83\x61", "k", ""},
      {"missing", "k", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(iniLookup(ini, c.section, c.key), c.value) << c.section << "/" << c.key;
  // A 300-byte value comes back cut to 255 bytes.
  std::string longValue = "[s]\nk=" + std::string(300, 'v') + "\n";
  EXPECT_EQ(iniLookup(longValue, "s", "k").size(), 255u);
}

// Seed 1 must yield the fixed reference sequence, and reseeding with the same seed must repeat the
// first value.
TEST(Random, IsTheReferenceGeneratorAndReproducible) {
  auto e = testkit::engineWith("");
  seedRandom(*e, 1);
  const int32_t reference[] = {16838, 5758, 10113, 17515, 31051};
  for (int32_t value : reference) EXPECT_EQ(nextRandom(*e), value);
  seedRandom(*e, 12345);
  int32_t first = nextRandom(*e);
  seedRandom(*e, 12345);
  EXPECT_EQ(nextRandom(*e), first);
}

}  // namespace
