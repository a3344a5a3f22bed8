// Tests of the expression evaluator and of the condition commands if, notif
// and cmp, run in process on a script text.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/engine.h"
#include "engine/flow_commands.h"
#include "engine/labels.h"
#include "engine/values.h"
#include "tests/test_support.h"

using testkit::cp932;
using testkit::engineWith;
using testkit::reportOf;

namespace {

// %0 = 1, %1 = 3, %5 = 5, $1 = "b", numeric alias ten = 10, ?3[2] = 7.
EnginePtr conditionEngine(std::string_view script) {
  // The variables are set after the engine is built on the script, so every case of every test
  // reads the same values; the alias needs both its list entry and an index entry under "ten"
  // pointing at position 0.
  auto e = engineWith(script);
  e->vars.numVars[0] = 1;
  e->vars.numVars[1] = 3;
  e->vars.numVars[5] = 5;
  e->vars.strVars[1] = "b";
  e->vars.numAliases.push_back({"ten", 10});
  e->vars.numAliasIndex["ten"] = 0;
  // ?3 is declared with one bound of 2 and then element 2 is set to 7; the 1 passed to each call
  // matches the single entry in maxima and at.
  int32_t maxima[] = {2};
  int32_t at[] = {2};
  arrayDeclare(*e, 3, maxima, 1);
  arraySet(*e, 3, at, 1, 7);
  return e;
}

// Each case names the expected value and the byte found at scriptPos once evaluation returns,
// which shows where reading stopped.
struct ValueCase {
  const char* expression;
  int32_t value;
  char next;  // where the expression stops
};

// Worked cases: "2+3*4" gives 14 because 3*4 is taken first; "3*-2" gives -2 because the minus is
// read as a subtraction from zero at the additive level. The last five rows expect
// two's-complement wrapping: 2^31 becomes INT_MIN, 2^32 becomes 0, and INT_MIN divided by -1 gives
// INT_MIN with remainder 0.
TEST(EvalExpression, ComputesLeftToRightWithTwoPrecedenceLevels) {
  const ValueCase cases[] = {
      {"2+3*4", 14, '\n'},
      {"(2+3)*4", 20, '\n'},
      {"10-2-3", 5, '\n'},
      {"100/10/5", 2, '\n'},
      {"7 mod 3", 1, '\n'},
      {"7 MOD 2*3", 3, '\n'},        // mod binds like * and associates left: (7 mod 2)*3
      {"2*3 mod 4", 2, '\n'},
      {"-7/2", -3, '\n'},            // truncation toward zero
      {"-7 mod 3", -1, '\n'},        // the remainder has the sign of the left side
      {"-%5", -5, '\n'},
      {"(-2)", -2, '\n'},
      {"3*-2", -2, '\n'},            // 3*0-2
      {"10--2", 8, '\n'},            // 10-0-2
      {"-(2+3)*2", -10, '\n'},
      {"ten*2+?3[2]", 27, '\n'},
      {"  %0 + %1 ,x", 4, ','},
      {"1 2", 1, '2'},               // an operand after an operand ends it
      {"(1+2)*3 == 9", 9, '='},
      {"%5 mod(2)", 5, 'm'},         // "mod" must be followed by a blank
      {"%1 to 9", 3, 't'},
      {"2147483647+1", INT_MIN, '\n'},
      {"65536*65536", 0, '\n'},
      {"-2147483648", INT_MIN, '\n'},
      {"(0-2147483647-1)/(0-1)", INT_MIN, '\n'},
      {"(0-2147483647-1) mod (0-1)", 0, '\n'},
  };
  // A fresh engine for each case starts reading at the expression's first byte; checking both the
  // value and the stop byte fails a case that reads too far or too little even when its value is
  // right.
  for (const ValueCase& c : cases) {
    auto e = conditionEngine(c.expression);
    EXPECT_EQ(evalExpression(*e), c.value) << c.expression;
    EXPECT_EQ(e->script.bytes()[e->loop.scriptPos], c.next) << c.expression;
  }
}

struct ErrorCase {
  const char* expression;
  const char* title;
  const char* message;
};

// A fault raises a report with a title and a message; in the table, a reading fault such as an
// open parenthesis wins over a division by zero met later.
TEST(EvalExpression, ReportsEveryFault) {
  // 65 nested parentheses, one level more than the 64 that the end of this test accepts.
  std::string deep = std::string(65, '(') + "1" + std::string(65, ')');
  const ErrorCase cases[] = {
      {"*2", "エラー", "式が間違っています"},
      {"1+*2", "エラー", "式が間違っています"},
      {"+1", "エラー", "式が間違っています"},
      {"mod 2", "エラー", "式が間違っています"},
      {"()", "エラー", "式が間違っています"},
      {"(1+)", "エラー", "式が間違っています"},
      {"2(3)", "エラー", "式が間違っています"},
      {"1)+(2", "エラー", "式が間違っています"},
      {"(1+2", "エラー", "式のカッコの対応が間違っています"},
      {"1+2)", "エラー", "式のカッコの対応が間違っています"},
      {"(1/0", "エラー", "式のカッコの対応が間違っています"},  // reading faults come first
      {"1+", "構文エラー", "数字がくるべきところに数字がありません。"},
      {"1/0", "０除算エラー", "０で除算しました。"},
      {"5 mod 0", "０除算エラー", "０で剰余演算しました。"},
      {"7 mod -3", "０除算エラー", "０で剰余演算しました。"},  // 7 mod 0 - 3: unary minus is a subtraction
      {"1/(%0-1)+2", "０除算エラー", "０で除算しました。"},
      {deep.c_str(), "エラー", "式のカッコが深すぎます"},
  };
  // ASSERT_TRUE stops at the first case that raises nothing, so no empty report is compared;
  // messages are held as CP932 bytes and are turned into UTF-8 only for the failure text.
  for (const ErrorCase& c : cases) {
    auto e = conditionEngine(c.expression);
    testkit::Report r = reportOf([&] { evalExpression(*e); });
    ASSERT_TRUE(r.raised) << c.expression;
    EXPECT_EQ(r.title, c.title) << c.expression;
    EXPECT_EQ(r.message, cp932(c.message)) << c.expression << ": " << plat::cp932ToUtf8(r.message);
  }
  // Sixty-four levels are still fine.
  auto e = conditionEngine(std::string(64, '(') + "1" + std::string(64, ')'));
  EXPECT_EQ(evalExpression(*e), 1);
}

struct ConditionCase {
  const char* condition;
  bool runs;
};

// Runs `command` on "<condition> X\nY": X is reached when the rest of the
// line runs, Y when it is skipped.
void expectConditions(void (*command)(Engine&), const ConditionCase* cases, size_t count) {
  // The file log and the label log are filled before the command runs, so the fchk and lchk cases
  // have an entry to find; the table expects "dir/file.bmp" to match "DIR\FILE.BMP" despite the
  // different case and separator.
  for (size_t i = 0; i < count; ++i) {
    auto e = conditionEngine(std::string(cases[i].condition) + " X\nY");
    nameLogAdd(e->labels.fileLog, "DIR\\FILE.BMP");
    labelLogAdd(*e, "seen");
    command(*e);
    EXPECT_EQ(e->script.bytes()[e->loop.scriptPos], cases[i].runs ? 'X' : 'Y') << cases[i].condition;
  }
}

// "%0 == 2 && 1/0 == 1" raises no division report, so the second test is never evaluated once the
// first fails. With %1 = 3, "%0 = 1 & %1 <> 3" is skipped, which shows <> read as inequality.
TEST(If, RunsTheLineWhenEveryConditionHolds) {
  const ConditionCase cases[] = {
      {"%0 == 1 && %1 > 2", true},
      {"%0 == 1 && %1 > 5", false},
      {"%0 == 2 && 1/0 == 1", false},  // the first deciding condition ends it
      {"%0 = 1 & %1 <> 3", false},
      {"%0 != 2", true},
      {"%0+1 >= 2", true},
      {"%1 <= 2", false},
      {"%1 < 4", true},
      {"ten > 9", true},
      {"\"a\" < $1", true},
      {"\"b\" == $1", true},
      {"\"ab\" > \"a\"", true},            // a shorter prefix is smaller
      {"\"\x82\xA0\" > \"z\"", true},      // unsigned bytes
      {"$1 + \"c\" == \"bc\"", true},
      {"fchk \"dir/file.bmp\"", true},
      {"fchk \"other.bmp\"", false},
      {"lchk *seen && %0 == 1", true},
      {"lchk *unseen", false},
  };
  expectConditions(cmdIf, cases, std::size(cases));
}

// Each condition is tested on its own: "%0 == 2 && %1 == 3" is skipped because %1 == 3 holds even
// though the conjunction is false.
TEST(Notif, RunsTheLineWhenNoConditionHolds) {
  const ConditionCase cases[] = {
      {"%0 == 2 & %1 == 4", true},
      {"%0 == 1 & %1 == 4", false},
      {"%0 == 2 && %1 == 3", false},
      {"\"a\" == $1", true},
  };
  expectConditions(cmdNotif, cases, std::size(cases));
}

// The two cases with runMode 1 expect the report that fchk and lchk are not allowed in the
// definition block; every other case runs with runMode 0.
TEST(If, ReportsBadConditions) {
  const struct {
    const char* condition;
    int32_t runMode;
    const char* message;
  } cases[] = {
      {"%0 ! 1", 0, "if条件式が間違っています。"},
      {"%0 ~ 1", 0, "if条件式が間違っています。"},
      {"%0", 0, "if条件式が間違っています。"},
      {"flag == 1", 0, "if条件式が間違っています。"},
      {"Lx == 1", 0, "if条件式が間違っています。"},
      {"fchk \"a.bmp\"", 1, "fchk条件式は、定義ブロックでは使えません。"},
      {"lchk *a", 1, "lchk条件式は、定義ブロックでは使えません。"},
  };
  for (const auto& c : cases) {
    auto e = conditionEngine(c.condition);
    e->loop.runMode = RunMode(c.runMode);
    testkit::Report r = reportOf([&] { cmdIf(*e); });
    EXPECT_EQ(r.title, "エラー") << c.condition;
    EXPECT_EQ(r.message, cp932(c.message)) << c.condition;
  }
}

TEST(Cmp, OrdersStringsByUnsignedBytes) {
  const struct {
    const char* arguments;
    int32_t result;
  } cases[] = {
      {"%2, \"a\", \"b\"", -1},
      {"%2, \"b\", \"b\"", 0},
      {"%2, $1, \"a\"", 1},
      {"%2, \"\x82\xA0\", \"a\"", 1},
      {"%2, \"ab\", \"abc\"", -1},
  };
  // Limits of 5..6 are set on %2 and the value 99 is written first; the expected results -1, 0 and
  // 1 fall outside those limits, so cmp writes %2 without clamping.
  for (const auto& c : cases) {
    auto e = conditionEngine(c.arguments);
    setNumericLimit(*e, 2, 5, 6);  // cmp applies no limits
    e->vars.numVars[2] = 99;
    cmdCmp(*e);
    EXPECT_EQ(e->vars.numVars[2], c.result) << c.arguments;
  }
  // A string variable as the first argument raises a syntax error.
  auto e = conditionEngine("$2, \"a\", \"b\"");
  testkit::Report r = reportOf([&] { cmdCmp(*e); });
  EXPECT_EQ(r.title, "構文エラー");
  EXPECT_EQ(r.message, cp932("cmpの第一引数は数字変数です。"));
}

}  // namespace
