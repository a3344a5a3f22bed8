// Tests of the control-flow commands: fixture games run end to end through
// the lumora binary, and one small game per stack or syntax fault.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands.h"
#include "engine/engine.h"
#include "tests/test_support.h"

using testkit::runFixture;
using testkit::runGame;
using testkit::RunResult;
using testkit::TempGame;

namespace {

// Runs the flow_logic fixture through the binary. Then it checks that every call entry was removed
// by the end (call depth zero) and that each numeric variable holds the value its path leaves. For
// example, the nested loops over i = 1..3 and j = 1..2 give %11 = 2·10·(1+2+3) + 3·(1+2) = 129
// from six inner bodies, and leave j at 3 and i at 4.
TEST(FlowCommands, FixtureGameTakesEveryPath) {
  RunResult d = runFixture("flow_logic");
  // ASSERT rather than EXPECT: after a failed run every variable check would also fail, so the
  // test stops and prints the engine's report title and message instead.
  ASSERT_EQ(d.status, 0) << d.title << ": " << d.message;
  EXPECT_EQ(d.callDepth, 0);
  // Each row pairs a numeric variable number, read through d.num, with its expected 64-bit value;
  // `what` names the path that value proves. For instance, step -3 from 10 visits 10, 7, 4 and 1,
  // whose sum is 22, and leaves the variable at -2.
  const struct {
    const char* what;
    int var;
    int64_t value;
  } expected[] = {
      {"outer loop variable ends past its end", 1, 4},
      {"inner loop variable", 2, 3},
      {"inner bodies run", 10, 6},
      {"sum of i*10+j", 11, 129},
      {"loop finished at entry keeps its start", 3, 5},
      {"its body never runs", 12, 0},
      {"break leaves the variable", 4, 3},
      {"bodies before break", 13, 2},
      {"break *label", 5, 5},
      {"code between break and its label skipped", 14, 0},
      {"step -3 passes the end", 6, -2},
      {"10+7+4+1", 15, 22},
      {"gosub ran the routine", 16, 42},
      {"return *label skipped the caller's next line", 17, 0},
      {"noreturn left the routine", 18, 0},
      {"getparam %: expression", 30, 3},
      {"getparam %: variable value", 31, 2},
      {"getparam i%: variable number", 32, 20},
      {"getparam s%: variable number", 33, 21},
      {"writing through the i% reference", 20, 77},
      {"the caller resumed after its arguments", 25, 1},
      {"tablegoto chose label 2", 40, 102},
      {"jumpf skipped the lines before ~", 41, 0},
      {"jumpf continued mid-line", 42, 1},
      {"jumpb looped", 43, 3},
      {"skip 3", 44, 1},
      {"skip -1 looped", 47, 4},
  };
  // Each row is checked with EXPECT, so one wrong path does not hide the others.
  for (const auto& x : expected) EXPECT_EQ(d.num(x.var), x.value) << x.what;
  // String variables are read through d.str. String 21 is the variable whose number getparam s%
  // delivered into %33, so the fixture's write through that reference shows up here.
  EXPECT_EQ(d.str(30), "text");
  EXPECT_EQ(d.str(31), "*some_label");
  EXPECT_EQ(d.str(21), "set");
  EXPECT_EQ(d.str(45), "");  // jumpf stepped over the second byte of ×
  // String 46 still holds the whole two-byte character, so the split seen in string 45 comes from
  // jumpf's scan alone.
  EXPECT_EQ(d.str(46), "×");
}

// One small faulting game. `define` lines go into *define before `game`, and `body` lines go after
// *start. The expected title and message are compared byte for byte with the engine's report.
struct FaultCase {
  const char* name;
  const char* define;  // lines of the define block before `game`
  const char* body;    // lines after *start
  const char* title;
  const char* message;
};

// Every case must end the run with status 1 and exactly the given title and message. The overflow
// cases loop through a label back to themselves. For example, "*r\ngosub *r" calls itself until
// the stack's limit raises the gosub overflow message.
TEST(FlowCommands, ReportEveryFault) {
  // One message is shared by every way of leaving a for loop through return, return *label or
  // noreturn when no call entry lies beneath the loop.
  const char* kLoopReturn = "おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。";
  const FaultCase cases[] = {
      {"return_empty", "", "return", "スタックエラー", "returnとgosub文が正しく対応していません。"},
      {"return_label_empty", "", "return *start", "スタックエラー", "returnとgosub文が正しく対応していません。"},
      {"return_into_loop", "", "for %0 = 1 to 2\nreturn\nnext", "スタックエラー", kLoopReturn},
      // Loops are only left with a routine: without a call entry under them it is a fault.
      {"return_label_from_loop_outside_routine", "", "for %0 = 1 to 2\nreturn *x\nnext\n*x", "スタックエラー",
       kLoopReturn},
      {"noreturn_from_loop_outside_routine", "", "for %0 = 1 to 2\nnoreturn\nnext", "スタックエラー", kLoopReturn},
      {"noreturn_empty", "", "noreturn", "スタックエラー", "noreturnとgosub文が正しく対応していません。"},
      {"next_empty", "", "next", "スタックエラー", "next文とfor文が正しく対応していません。"},
      {"next_on_return_record", "", "gosub *s\n*s\nnext", "スタックエラー", "next文とfor文が正しく対応していません。"},
      // A loop finished at entry stops at the first `next`, the inner one.
      {"skipped_loop_nesting", "", "for %7 = 1 to 0\nfor %8 = 1 to 2\ninc %9\nnext\nnext", "スタックエラー",
       "next文とfor文が正しく対応していません。"},
      {"break_empty", "", "break", "スタックエラー", "break文とfor文が正しく対応していません。"},
      {"break_on_return_record", "", "gosub *s\n*s\nbreak", "スタックエラー", "break文とfor文が正しく対応していません。"},
      {"gosub_overflow", "", "*r\ngosub *r", "スタックエラー", "gosub文のせいでスタックが溢れました。"},
      {"for_overflow", "", "*r\nfor %0 = 1 to 2\ngoto *r", "スタックエラー", "for文のせいでスタックが溢れました。"},
      {"defsub_overflow", "defsub r\n", "*r\nr", "スタックエラー", "defsub文のせいでスタックが溢れました。"},
      {"for_without_percent", "", "for 0 = 1 to 3\nnext", "構文エラー",
       "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
      {"for_without_equals", "", "for %0 1 to 3\nnext", "構文エラー",
       "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
      {"for_without_to", "", "for %0 = 1 until 3\nnext", "構文エラー",
       "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
      {"for_bad_step", "", "for %0 = 1 to 3 stride 2\nnext", "構文エラー",
       "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
      {"skip_past_end", "", "skip 1000", "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"},
      {"skip_before_start", "skip -1\n", "", "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"},
      {"jumpf_without_tilde", "", "jumpf", "エラー", "jumpf命令が~を見つけられませんでした。"},
      {"jumpb_without_tilde", "", "jumpb", "エラー", "jumpb命令が~を見つけられませんでした。"},
      {"defsub_underscore", "defsub _x\n", "", "エラー", "defsubサブルーチンの一文字目に_は使えません。"},
      {"getparam_bad_form", "defsub f\n", "f 1\nend\n*f\ngetparam x", "エラー", "getparam指定が間違っています。"},
      {"getparam_i_without_percent", "defsub f\n", "f 1\nend\n*f\ngetparam i0", "エラー",
       "getparam指定が間違っています。"},
      {"getparam_i_needs_variable", "defsub f\n", "f 1\nend\n*f\ngetparam i%0", "エラー",
       "数字変数があるべきところで数字変数がありません"},
      {"getparam_s_needs_variable", "defsub f\n", "f 1\nend\n*f\ngetparam s%0", "エラー",
       "文字変数があるべきところで数字変数がありません"},
      {"getparam_too_few_arguments", "defsub f\n", "f 1\nend\n*f\ngetparam %0, %1", "構文エラー",
       "コンマが必要なところにコンマが有りません。"},
      {"getparam_outside", "", "getparam %0", "スタックエラー", "getparamがサブルーチンの外で使われました。"},
      {"gettag_bad_variable", "", "gosub *s\n*s\ngettag x", "エラー", "gettag指定が間違っています。"},
      {"gettag_outside", "", "gettag $0", "スタックエラー", "gettagがサブルーチンの外で使われました。"},
      {"tablegoto_past_list", "", "tablegoto 3, *a, *b\n*a\n*b", "構文エラー",
       "コンマが必要なところにコンマが有りません。"},
  };
  // A trailing `end` is appended, so a case that does not fault ends with status 0 and fails the
  // expectation instead of running on. For next_empty the script is
  // "*define\ngame\n*start\nnext\nend\n".
  for (const FaultCase& c : cases) {
    std::string script = std::string("*define\n") + c.define + "game\n*start\n" + c.body + "\nend\n";
    TempGame game(script);
    RunResult d = runGame(game);
    // EXPECT keeps going, so every faulting case is reported in one run; the case name labels each
    // failure.
    EXPECT_EQ(d.status, 1) << c.name;
    EXPECT_EQ(d.title, c.title) << c.name;
    EXPECT_EQ(d.message, c.message) << c.name;
  }
}

// A routine may be left from inside its own loops (a search that stops as
// soon as it finds): the loops go with the call entry, the caller's own loops
// below it stay.
TEST(FlowCommands, LeavingARoutineFromInsideItsLoops) {
  // Each case lists (numeric variable, expected value) pairs checked after the run.
  const struct {
    const char* name;
    const char* body;  // lines after *start
    std::vector<std::pair<int, int64_t>> vars;
  } cases[] = {
      {"return_label", "gosub *find\nmov %1, 1\nend\n*found\nmov %2, %0\nend\n"
                       "*find\nfor %0 = 1 to 5\nif %0 == 3 return *found\nnext\nreturn",
       {{0, 3}, {1, 0}, {2, 3}}},
      {"return_from_nested_loops", "gosub *find\nmov %2, %0\nend\n"
                                   "*find\nfor %5 = 1 to 2\nfor %0 = 1 to 5\nif %0 == 4 return\nnext\nnext\nreturn",
       {{0, 4}, {2, 4}, {5, 1}}},
      {"noreturn", "gosub *find\nend\n*find\nfor %0 = 1 to 5\nif %0 == 2 noreturn: goto *out\nnext\n"
                   "*out\nmov %2, %0",
       {{0, 2}, {2, 2}}},
      {"caller_loop_kept", "for %3 = 1 to 2\ngosub *find\nadd %4, %0\nnext\nend\n"
                           "*find\nfor %0 = 1 to 5\nif %0 == 2 return\nnext\nreturn",
       {{3, 3}, {4, 4}}},
  };
  // For caller_loop_kept, %3 runs 1..2 and each call returns when %0 reaches 2, adding 2 to %4
  // each time. So %4 = 4 and %3 ends at 3, which shows the caller's loop survived both returns.
  for (const auto& c : cases) {
    TempGame game(std::string("*define\ngame\n*start\n") + c.body + "\nend\n");
    RunResult d = runGame(game);
    ASSERT_EQ(d.status, 0) << c.name << ": " << d.title << ": " << d.message;
    // A depth of zero shows that leaving the routine removed its call entry together with the
    // loops pushed above it. In return_from_nested_loops the return comes in the first outer pass,
    // so %5 stays 1.
    EXPECT_EQ(d.callDepth, 0) << c.name;
    for (const auto& [var, value] : c.vars) EXPECT_EQ(d.num(var), value) << c.name << " %" << var;
  }
}

// gettag runs inside a tag routine: the top return record points at the '['
// of the tag (or at a text line without one).
TEST(Gettag, SplitsTheTagAtSlashes) {
  // Five targets for gettag. The tags in the table have at most three slash-separated parts, so $4
  // and %3 receive none and must be cleared of the stale values set below.
  const char* list = "$1, %2, $3, $4, %3";
  const struct {
    const char* tag;
    const char* s1;
    int32_t n2;
    const char* s3;
    const char* rest;  // where `return` continues
  } cases[] = {
      {"[ name / 12/x]]rest", "name ", 12, "x", "rest"},
      {"[\x83\x5D/7]rest", "\x83\x5D", 7, "", "rest"},  // 0x5D is a second byte here, not ']'
      {"[a]rest", "a", 0, "", "rest"},
      {"plain text", "", 0, "", "plain text"},
  };
  for (const auto& c : cases) {
    // The tag line comes first, so a return record at offset 0 points at the tag's '[' (or at the
    // plain text), and the argument list follows on the next line.
    std::string text = std::string(c.tag) + "\n" + list;
    auto e = testkit::engineWith(text);
    // These two lines imitate being inside a tag routine: a single return record aimed at the
    // start of the tag line.
    e->loop.callStack[0] = 0;
    e->loop.callDepth = 1;
    // Stale values that gettag must overwrite with empty or zero when the tag runs out of parts.
    e->vars.numVars[3] = 9;
    e->vars.strVars[4] = "stale";
    // None of the tags contain '$', so the first '$' is the start of the argument list, where
    // gettag begins reading.
    e->loop.scriptPos = int32_t(text.find('$'));
    // findCommand returns the command's handler, which is called directly on the engine without a
    // script run.
    findCommand(*e, "gettag")(*e);
    // For the first row, $1 gets "name " (leading space dropped, trailing space kept), %2 gets 12
    // and $3 gets "x".
    EXPECT_EQ(e->vars.strVars[1], c.s1) << c.tag;
    EXPECT_EQ(e->vars.numVars[2], c.n2) << c.tag;
    EXPECT_EQ(e->vars.strVars[3], c.s3) << c.tag;
    EXPECT_EQ(e->vars.strVars[4], "") << c.tag;
    EXPECT_EQ(e->vars.numVars[3], 0) << c.tag;
    // gettag moves the return record past the tag, so `return` resumes at the text after it. A
    // line with no '[' leaves the record at the text itself.
    EXPECT_EQ(std::string(e->script.bytes() + e->loop.callStack[0]).substr(0, strlen(c.rest)), c.rest) << c.tag;
  }
}

}  // namespace
