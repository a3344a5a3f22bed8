// The label table, label arguments, jumps and the label log; the dispatcher's
// report for commands that are not built yet.
#include <gtest/gtest.h>

#include "engine/commands.h"
#include "engine/labels.h"
#include "interp/dispatch.h"
#include "interp/main_loop.h"
#include "tests/test_support.h"

using namespace testkit;

namespace {

// Runs `f` and returns the report it raised ("" when none).
template <typename F>
std::string messageOf(F f) {
  try {
    f();
  } catch (const ScriptError& err) {
    return err.message;
  }
  return "";
}

}  // namespace

// Builds kMaxLabels labels without error, then shows that one label more makes buildLabelTable
// raise; the message is compared as it stands.
TEST(Labels, TableHoldsTenThousandAndReportsTheNext) {
  TempGame game;
  InProcessGame run(game);
  Engine& e = run.e();
  std::string text;
  for (int i = 0; i < kMaxLabels; ++i) text += "*l" + std::to_string(i) + "\n";
  e.script.text = text;
  EXPECT_EQ(messageOf([&] { buildLabelTable(e); }), "");
  EXPECT_EQ(e.labels.labels.size(), size_t(kMaxLabels));
  e.script.text = text + "*extra\n";
  EXPECT_EQ(messageOf([&] { buildLabelTable(e); }), "ラベルが5000を超えました。");
}

TEST(Labels, OffsetsCaseAndLookups) {
  TempGame game;
  InProcessGame run(game);
  Engine& e = run.e();
  // The first label has leading blanks, and the second is followed by a comment, so both test
  // where the offset of a label lands.
  e.script.text = "  *Alpha\nx\n*beta ; comment\n*gamma   mov\n";
  buildLabelTable(e);
  ASSERT_EQ(e.labels.labels.size(), 3u);
  const std::string& t = e.script.text;
  EXPECT_EQ(e.labels.labels[0].offset, int32_t(t.find('x')));       // the next line
  EXPECT_EQ(e.labels.labels[1].offset, int32_t(t.find(';')));       // the first non-blank after the name
  EXPECT_EQ(e.labels.labels[2].offset, int32_t(t.find("mov")));
  // The lookup ignores case: "ALPHA" finds *Alpha, and the jump logs it as "alpha", while beta,
  // never jumped to, stays out of the log.
  jumpToLabel(e, "ALPHA");
  EXPECT_EQ(e.loop.scriptPos, int32_t(t.find('x')));
  EXPECT_TRUE(labelLogHas(e, "alpha"));
  EXPECT_FALSE(labelLogHas(e, "beta"));
  // A string value that starts with '*' names a label too.
  e.script.text = "\"*Be\"+$1\n*beta\n";
  // "*Be"+$1 evaluates to "*BeTA", so readLabel takes a computed string, drops the '*' and folds
  // it to "beta".
  e.vars.strVars[1] = "TA";
  buildLabelTable(e);
  // Rewinds to the first byte so readLabel parses the expression on line one.
  e.loop.scriptPos = 0;
  std::string name;
  readLabel(e, name);
  EXPECT_EQ(name, "beta");
}

TEST(Labels, LogNormalisesNames) {
  NameLog log;
  nameLogAdd(log, "bg/Sky.bmp");
  // Both spellings fold to one entry, kept as the upper-case, backslash form, and nameLogHas folds
  // its argument the same way.
  nameLogAdd(log, "BG\\SKY.BMP");
  EXPECT_EQ(log.names.size(), 1u);
  EXPECT_EQ(log.names[0], "BG\\SKY.BMP");
  EXPECT_TRUE(nameLogHas(log, "bg/sky.bmp"));
}

TEST(Dispatch, CommandTableKnowsEveryNameOnceAndEveryHandlerIsListed) {
  // Pins the table size; the nested loop then compares each pair of names once, so a duplicate
  // fails here.
  EXPECT_EQ(kCommandNameCount, 425u);
  for (size_t i = 0; i < kCommandNameCount; ++i) {
    EXPECT_TRUE(isCommandName(kCommandNames[i]));
    for (size_t j = i + 1; j < kCommandNameCount; ++j) EXPECT_STRNE(kCommandNames[i], kCommandNames[j]);
  }
  EXPECT_FALSE(isCommandName("xyz"));
}

// A handler registered under a misspelt name would never run.
TEST(Dispatch, EveryHandlerHasACommandName) {
  // The program's own table must hold no handler whose name is missing from kCommandNames; the
  // stream shows the first offender.
  EXPECT_TRUE(programCommands().unknownHandlerNames.empty())
      << "first unknown: " << (programCommands().unknownHandlerNames.empty() ? "" : programCommands().unknownHandlerNames[0]);
  CommandTable table;
  // A table built from one group whose only handler is named "bgg", which is not a command name.
  const CommandDef misspelt[] = {{"bgg", [](Engine&) {}}};
  const CommandGroup group = makeCommandGroup(misspelt);
  const CommandGroup* groups[] = {&group};
  buildCommandTable(table, groups, 1);
  ASSERT_EQ(table.unknownHandlerNames.size(), 1u);
  EXPECT_STREQ(table.unknownHandlerNames[0], "bgg");
}

TEST(Dispatch, CommandsNotBuiltYetAreReportedNotSkipped) {
  TempGame game;
  InProcessGame run(game);
  Engine& e = run.e();
  e.script.text = "\n";
  for (size_t i = 0; i < kCommandNameCount; ++i) {
    // Only commands whose handler is the not-implemented one are checked; each must raise a report
    // naming it rather than return quietly.
    if (!isNotImplemented(findCommand(e, kCommandNames[i]))) continue;
    EXPECT_EQ(messageOf([&] { dispatch(e, kCommandNames[i], RunMode::Game); }),
              std::string("命令") + kCommandNames[i] + "は未実装です。");
  }
}

TEST(MainLoop, BracketTagWithoutClosingBracketIsReported) {
  TempGame game;
  InProcessGame run(game);
  Engine& e = run.e();
  e.script.text = "*define\ngame\n*start\n" + cp932("【名前") + "\n";
  buildLabelTable(e);
  e.loop.tagRoutineOn = 1;
  e.loop.bracketTagsOn = 1;
  e.loop.tagRoutineLabel = "start";
  jumpToLabel(e, "start");
  // With bracket tags on, a line holding 【 and no 】 must raise.
  EXPECT_EQ(messageOf([&] { runMainLoop(e, RunMode::Game); }), "【に対応する】がありません。");
}

TEST(MainLoop, TagLinesRunTheTagRoutineFirst) {
  TempGame game;
  InProcessGame run(game);
  Engine& e = run.e();
  e.script.text = "*start\n" + cp932("【太郎】こんにちは") + "\n[name]x\n";
  buildLabelTable(e);
  e.loop.tagRoutineOn = 1;
  e.loop.bracketTagsOn = 1;
  e.loop.tagRoutineLabel = "tag";
  // Appended after the first build, so the table is rebuilt to give *tag an offset.
  e.script.text += "*tag\nend\n";
  buildLabelTable(e);
  jumpToLabel(e, "start");
  try {
    runMainLoop(e, RunMode::Game);
  } catch (const ProgramExit&) {
  }
  // 【太郎】 became [[太郎]]: the tag is what stands between the second [ and ].
  EXPECT_EQ(e.loop.currentTag, cp932("太郎"));
  // "*start\n" is 7 bytes, so the rewritten line starts there; "[[", two two-byte cp932 characters
  // and "]]" make 8 bytes.
  EXPECT_EQ(e.script.text.substr(7, 8), "[[" + cp932("太郎") + "]]");
  // The tag routine was entered as a call and is still open when its end exits the program.
  EXPECT_EQ(e.loop.callDepth, 1);
}
