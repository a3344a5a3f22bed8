// Tests of the value readers (numbers, strings, arrays, colours), aliases and
// numeric limits, run in process on a script text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/engine.h"
#include "engine/labels.h"
#include "engine/values.h"
#include "tests/test_support.h"

using testkit::cp932;
using testkit::engineWith;
using testkit::reportOf;

namespace {

// %1 = 7, %7 = 42, $7 = "seven", aliases ten = 10 and greet = "hi", and
// ?3 declared as [4][5] with ?3[1][2] = 99.
EnginePtr populatedEngine(std::string_view script) {
  // Each alias needs both its entry and an index entry pointing at it. arrayDeclare takes
  // inclusive maxima, so ?3 holds 5 x 6 elements.
  auto e = engineWith(script);
  e->vars.numVars[1] = 7;
  e->vars.numVars[7] = 42;
  e->vars.strVars[7] = "seven";
  e->vars.numAliases.push_back({"ten", 10});
  e->vars.numAliasIndex["ten"] = 0;
  e->vars.strAliases.push_back({"greet", "hi"});
  e->vars.strAliasIndex["greet"] = 0;
  int32_t maxima[] = {4, 5};
  arrayDeclare(*e, 3, maxima, 2);
  int32_t at[] = {1, 2};
  arraySet(*e, 3, at, 2, 99);
  return e;
}

struct NumberCase {
  const char* name;
  const char* script;
  int32_t value;
  char next;  // the byte scriptPos is left on
};

// %%1 reads %1 = 7, then %7 = 42. ?3[%1-6][1+1] evaluates to ?3[1][2] = 99. 4294967295 is 2^32 - 1
// and wraps to -1. Index expressions allow operators but a plain number does not, so 2+3 stops at
// '+'. A value that ends the text leaves scriptPos on '\n'.
TEST(ReadNumber, ReadsEveryForm) {
  const NumberCase cases[] = {
      {"literal", "123", 123, '\n'},
      {"leading zeros and sign", "-0012", -12, '\n'},
      {"plus sign", "+5", 5, '\n'},
      {"sign alone is zero", "- ,", 0, ','},
      {"blanks after are consumed", "12 \t,x", 12, ','},
      {"variable", "%7", 42, '\n'},
      {"variable of variable", "%%1", 42, '\n'},
      {"numeric alias", "ten,", 10, ','},
      {"alias is case-insensitive", "TEN", 10, '\n'},
      {"array element", "?3[1][2]", 99, '\n'},
      {"array indexes are expressions", "?3[%1-6][1+1] :", 99, ':'},
      {"18 digits are accepted", "000000000000000042", 42, '\n'},
      {"beyond 32 bits wraps", "4294967295", -1, '\n'},
      {"no operators", "2+3", 2, '+'},
  };
  for (const NumberCase& c : cases) {
    // Each case gets a fresh engine, since reading moves scriptPos.
    auto e = populatedEngine(c.script);
    EXPECT_EQ(readNumber(*e), c.value) << c.name;
    EXPECT_EQ(e->script.bytes()[e->loop.scriptPos], c.next) << c.name;
  }
}

struct ErrorCase {
  const char* name;
  const char* script;
  const char* title;
  const char* message;  // UTF-8
};

// Runs read on an engine holding the case's text and checks the report it raises. Messages are
// compared as cp932 and printed as UTF-8 on failure.
void expectReports(const ErrorCase& c, const std::function<void(Engine&)>& read) {
  auto e = populatedEngine(c.script);
  testkit::Report r = reportOf([&] { read(*e); });
  ASSERT_TRUE(r.raised) << c.name;
  EXPECT_EQ(r.title, c.title) << c.name;
  EXPECT_EQ(r.message, cp932(c.message)) << c.name << ": " << plat::cp932ToUtf8(r.message);
}

TEST(ReadNumber, ReportsMalformedNumbers) {
  // 150 '%' signs before the 1 exceed the nesting the reader allows.
  std::string deep(150, '%');
  deep += "1";
  // Maxima are inclusive: ?3 accepts indexes up to 4 and 5 but not 5 or 6. Variable numbers run
  // from 0 to 4095. Nineteen digits are refused with the digits echoed, while eighteen pass.
  const ErrorCase cases[] = {
      {"19 digits", "1234567890123456789", "構文エラー", "数字が長すぎます。:1234567890123456789"},
      {"unknown alias", "eleven", "構文エラー", "数字がくるべきところに数字がありません。"},
      {"no value", ",", "構文エラー", "数字がくるべきところに数字がありません。"},
      {"too few indexes", "?3[1]", "エラー", "配列の添字指定が間違っています。"},
      {"too many indexes", "?3[1][1][1]", "エラー", "配列の添字指定が間違っています。"},
      {"undeclared array", "?9[0]", "エラー", "配列の添字指定が間違っています。"},
      {"first index above maximum", "?3[5][0]", "エラー",
       "配列の添字が宣言された範囲を超えています（第1次元 最大値4 指定値5）"},
      {"second index above maximum", "?3[0][6]", "エラー",
       "配列の添字が宣言された範囲を超えています（第2次元 最大値5 指定値6）"},
      {"negative index", "?3[0][-1]", "エラー", "配列の添字が負の値です（第2次元 指定値-1）"},
      {"unclosed bracket", "?3[1", "エラー", "配列変数指定が間違っています。"},
      {"variable number too large", "%4096", "エラー", "変数番号が範囲外です（指定値4096 範囲0～4095）"},
      {"negative variable number", "%-1", "エラー", "変数番号が範囲外です（指定値-1 範囲0～4095）"},
      {"nesting too deep", deep.c_str(), "エラー", "値の入れ子が深すぎます。"},
  };
  for (const ErrorCase& c : cases) expectReports(c, [](Engine& e) { readNumber(e); });
}

struct StringCase {
  const char* name;
  const char* script;
  const char* value;
  char next;
};

// A ("file") or [*label] condition picks the first string when the name is in its log and the
// second otherwise. A '/' in the condition matches '\' in the file log. Backquoted text keeps
// quotes and backslashes as written.
TEST(ReadString, ReadsPartsAndConcatenation) {
  const StringCase cases[] = {
      {"literal", "\"abc\" ,", "abc", ','},
      {"concatenation with blanks", "\"a\" + \"b\" +$7", "abseven", '\n'},
      {"string alias", "\"a\"+greet", "ahi", '\n'},
      {"variable of variable", "$%1", "seven", '\n'},
      {"empty literal", "\"\"", "", '\n'},
      {"two-byte text kept whole", "\"\x82\xA0\x81\x5C\"", "\x82\xA0\x81\x5C", '\n'},
      {"file condition with '/' matches '\\' in the log", "(\"dir/file.bmp\")\"yes\" \"no\"", "yes", '\n'},
      {"file condition, not logged", "(\"other.bmp\")\"yes\" \"no\"", "no", '\n'},
      {"label condition, logged", "[*seen]\"y\" $7", "y", '\n'},
      {"label condition, not logged", "[*unseen] \"y\" $7 ,", "seven", ','},
      {"backquoted literal, no escapes", "`It's \"so\" \\n` ,", "It's \"so\" \\n", ','},
      {"backquoted and quoted parts joined", "`a` + \"b\"+`c`", "abc", '\n'},
      {"a backquote as a two-byte character's second byte is no quote", "`\x83\x60x`", "\x83\x60x", '\n'},
  };
  for (const StringCase& c : cases) {
    auto e = populatedEngine(c.script);
    // The logs are filled before each read, so the condition cases see one logged file and one
    // logged label.
    nameLogAdd(e->labels.fileLog, "dir\\file.bmp");
    labelLogAdd(*e, "seen");
    // out starts as "stale" to show that readString replaces its target rather than appending to
    // it.
    std::string out = "stale";
    readString(*e, out);
    EXPECT_EQ(out, c.value) << c.name;
    EXPECT_EQ(e->script.bytes()[e->loop.scriptPos], c.next) << c.name;
  }
}

TEST(ReadString, ReportsMalformedStrings) {
  // 2047 bytes between the quotes is one too many, and the message echoes the first 2046.
  std::string tooLong = "\"" + std::string(2047, 'x') + "\"";
  std::string tooLongMessage = "文字列が長すぎます。:" + std::string(2046, 'x');
  const ErrorCase cases[] = {
      {"line feed inside", "\"abc\ndef\"", "構文エラー", "文字列中に改行が有ります。"},
      {"backquote not closed on its line", "`abc\ndef`", "構文エラー", "文字列中に改行が有ります。"},
      {"backquote closed only by a two-byte character", "`ab\x83`\n", "構文エラー", "文字列中に改行が有ります。"},
      {"unknown alias", "nothing", "構文エラー", "文字列が来るべきところに文字列がありません。"},
      {"number instead", "12", "構文エラー", "文字列が来るべきところに文字列がありません。"},
      {"dangling plus", "\"a\" +", "構文エラー", "文字列が来るべきところに文字列がありません。"},
      {"file condition without ')'", "(\"a\" \"b\" \"c\"", "エラー",
       "ファイル文字列指定は(\"ファイル名\")という形式です。"},
      {"label condition without ']'", "[*a \"b\" \"c\"", "エラー",
       "ファイル文字列指定は(\"ファイル名\")という形式です。"},
      {"literal of 2047 bytes", tooLong.c_str(), "構文エラー", tooLongMessage.c_str()},
  };
  for (const ErrorCase& c : cases) {
    expectReports(c, [](Engine& e) {
      std::string out;
      readString(e, out);
    });
  }
}

TEST(ReadString, KeepsTheReaderLimits) {
  // 2046 bytes is the longest literal accepted whole.
  std::string longest = "\"" + std::string(2046, 'x') + "\"";
  auto e = engineWith(longest);
  std::string out;
  readString(*e, out);
  EXPECT_EQ(out.size(), 2046u);

  // A concatenation is held at 2,047 bytes and never cut inside a character:
  // 1,600 bytes, then room for 223 of the next 300 two-byte characters.
  e = engineWith("$1+$1");
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "\x82\xA0";
  // $1 is 600 bytes of two-byte characters plus 1000 'a', 1600 bytes in all. The second $1 then
  // has 2046 - 1600 = 446 bytes of room, an even count, so the result ends on a whole character.
  e->vars.strVars[1] = wide + std::string(1000, 'a');
  readString(*e, out);
  EXPECT_EQ(out.size(), 2046u);
  EXPECT_EQ(out.substr(2044), "\x82\xA0");
}

TEST(ExpectComma, StepsOverTheCommaOrReports) {
  // Blanks and tabs on both sides of the comma are skipped, and the byte after them is returned.
  auto e = engineWith(" \t, \tx");
  EXPECT_EQ(expectComma(*e), 'x');
  e = engineWith("  x");
  testkit::Report r = reportOf([&] { expectComma(*e); });
  EXPECT_EQ(r.title, "構文エラー");
  EXPECT_EQ(r.message, cp932("コンマが必要なところにコンマが有りません。"));
}

// A colour may be a bare # literal, a string literal, a string variable or a concatenation, as
// long as the result is '#' followed by six hex digits.
TEST(ReadColor, AcceptsBareLiteralsAndStringValues) {
  struct Case {
    const char* script;
    int32_t value;
  } cases[] = {
      {"#75fe1b,", 0x75fe1b},
      {"\"#ABCDEF\"", 0xABCDEF},
      {"$9", 0x000010},
      {"\"#00\" + \"ff00\"", 0x00ff00},
  };
  for (const Case& c : cases) {
    auto e = engineWith(c.script);
    e->vars.strVars[9] = "#000010";
    EXPECT_EQ(readColorArgument(*e), c.value) << c.script;
  }
  // Refused are a non-hex digit, too few digits (bare or quoted), six digits without '#', and a
  // string variable not set to a colour.
  const char* bad[] = {"#75fg1b", "#12", "\"#12\"", "\"123456\"", "$0"};
  for (const char* script : bad) {
    auto e = engineWith(script);
    testkit::Report r = reportOf([&] { readColorArgument(*e); });
    EXPECT_EQ(r.title, "構文エラー") << script;
    EXPECT_EQ(r.message, cp932("カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"))
        << script;
  }
}

TEST(Arrays, AreRowMajorWithInclusiveMaxima) {
  auto e = populatedEngine("");
  // ?3[4][5]: 5 × 6 elements; [1][2] is flat element 1 × 6 + 2.
  const ArrayRecord* a = findArray(*e, 3);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->data.size(), 30u);
  EXPECT_EQ(a->data[8], 99);

  // Twenty dimensions is the most; the last index runs fastest.
  int32_t maxima[kMaxArrayDimensions];
  // Twenty dimensions with maximum 1 give 2^20 elements. Index [1][0]...[0][1] is flat element 1 x
  // 2^19 + 1, so the first index changes slowest.
  std::fill(maxima, maxima + kMaxArrayDimensions, 1);
  arrayDeclare(*e, 20, maxima, kMaxArrayDimensions);
  int32_t at[kMaxArrayDimensions] = {};
  at[0] = 1;
  at[19] = 1;
  arraySet(*e, 20, at, kMaxArrayDimensions, 5);
  EXPECT_EQ(findArray(*e, 20)->data[(1u << 19) + 1], 5);
  // Twenty-one indexes, one more than kMaxArrayDimensions, must be refused. scriptPos is stepped
  // over the '?' before readArrayRef is called.
  testkit::setScript(*e, "?20[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]");
  ++e->loop.scriptPos;
  int32_t number, indexes[kMaxArrayDimensions];
  EXPECT_EQ(reportOf([&] { readArrayRef(*e, number, indexes, 0); }).message,
            cp932("配列の添字指定が間違っています。"));
}

TEST(Arrays, ReportDeclarationAndAccessFaults) {
  auto e = populatedEngine("");
  int32_t maxima[] = {2};
  // 100001 x 100001 elements, about 10^10, is refused as too large. Giving one index to the
  // two-dimensional ?3 is refused as a bad index.
  int32_t huge[] = {100000, 100000};
  int32_t negative[] = {-1};
  int32_t at[] = {0};
  const struct {
    const char* name;
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {"declared twice", [&] { arrayDeclare(*e, 3, maxima, 1); }, "配列変数の二重宣言です。"},
      {"undeclared", [&] { arrayGet(*e, 8, at, 1); }, "未宣言の配列変数を使いました。"},
      {"negative maximum", [&] { arrayDeclare(*e, 4, negative, 1); }, "配列の添字が負の値です（第1次元 指定値-1）"},
      {"too large", [&] { arrayDeclare(*e, 5, huge, 2); }, "配列変数が大きすぎます。"},
      {"index missing", [&] { arrayGet(*e, 3, at, 1); }, "配列の添字指定が間違っています。"},
  };
  for (const auto& c : cases) {
    testkit::Report r = reportOf(c.run);
    EXPECT_EQ(r.title, "エラー") << c.name;
    EXPECT_EQ(r.message, cp932(c.message)) << c.name;
  }
}

// setNumericLimit takes a variable, a minimum and a maximum. Only limited variables are clamped,
// here 20 to 10 and -3 to 0, and only when applyNumericLimits runs.
TEST(NumericLimits, ClampOnlyLimitedVariables) {
  auto e = engineWith("");
  setNumericLimit(*e, 5, 0, 10);
  setNumericLimit(*e, 6, 3, -1);  // max -1: never clamped, whatever the min
  e->vars.numVars[5] = 20;
  e->vars.numVars[6] = -50;
  applyNumericLimits(*e);
  EXPECT_EQ(e->vars.numVars[5], 10);
  EXPECT_EQ(e->vars.numVars[6], -50);
  e->vars.numVars[5] = -3;
  applyNumericLimits(*e);
  EXPECT_EQ(e->vars.numVars[5], 0);
  setNumericLimit(*e, 5, -1, -1);  // lifted
  e->vars.numVars[5] = 99;
  applyNumericLimits(*e);
  EXPECT_EQ(e->vars.numVars[5], 99);
}

// With globalBorder 200, variables below 200 are cleared and those from 200 up, such as %200 and
// $4095, are kept. clearDeclarations drops arrays and aliases, so ?3 can be declared again.
TEST(Variables, ClearingKeepsGlobalsAndDeclarationsStartOver) {
  auto e = populatedEngine("");
  e->vars.globalBorder = 200;
  e->vars.numVars[199] = 1;
  e->vars.numVars[200] = 2;
  e->vars.strVars[4095] = "g";
  clearLocalVariables(*e);
  EXPECT_EQ(e->vars.numVars[199], 0);
  EXPECT_EQ(e->vars.numVars[200], 2);
  EXPECT_EQ(e->vars.strVars[4095], "g");
  clearDeclarations(*e);
  EXPECT_EQ(findArray(*e, 3), nullptr);
  EXPECT_TRUE(e->vars.numAliasIndex.empty());
  int32_t maxima[] = {1};
  arrayDeclare(*e, 3, maxima, 1);  // no double declaration after a new cycle
}

}  // namespace
