// Making engines: after resetEngine (and plat::beginRun) a run behaves as it
// does on a new engine in a new process, whatever the run before it changed.
#include <gtest/gtest.h>

#include "app/dump_state.h"
#include "check/script_check.h"
#include "fuzz/fuzz_support.h"
#include "tests/test_support.h"

using namespace testkit;

namespace {

// What a run shows from outside: how it ended, the state dump, the window's
// caption and the picture on the display.
struct Seen {
  std::string end;
  std::string dump;
  std::string caption;
  std::vector<uint8_t> display;
};

// Runs `scriptUtf8` as the only script file, its start-up cycles until an
// error, `end` or a run limit, the way the fuzz targets run their inputs.
Seen runScript(Engine& e, const std::string& scriptUtf8) {
  e.script.given = cp932(scriptUtf8);
  e.input.answerClicks = true;
  e.policy.maxSteps = 5000;
  e.policy.maxMs = 20000;
  Seen seen;
  try {
    for (;;) runStartupCycle(e);
  } catch (const ScriptError& err) {
    seen.end = err.title + " " + plat::cp932ToUtf8(err.body);
  } catch (const ProgramExit& x) {
    seen.end = "exit " + std::to_string(x.status);
  }
  seen.dump = dumpStateJson(e);
  seen.caption = plat::windowCaption();
  seen.display = e.screen.displaySurface.bitmap.pixels;
  return seen;
}

// Declares, sets and shows what the runs before it may have left behind:
// aliases and arrays (declared twice is an error), a numeric limit, global
// variables, the label and file logs, the label table, skip mode, a sprite,
// a text page.
const char* const kObserver =
    "*define\n"
    "numalias n,3\nstralias s,\"obs\"\ndim ?1[2]\n"
    "game\n"
    "*start\n"
    "if lchk *changed mov %1,1\n"
    "if fchk \"a.bmp\" mov %2,1\n"
    "mov %10,99\nmov %3,%300\nmov $4,$300\n"
    "isskip %5\n"
    "labelexist %6,*changed\nlabelexist %7,*start\n"
    "lsp 7,\"a.bmp\",30,40\nprint 1\n"
    "見えるもの@\n"
    "end\n";

// A script of `count` labels besides its own, which fill much of the label
// hash: a slot the reset left behind would be met by the next run's labels.
std::string manyLabels(int count) {
  std::string s = "*define\ngame\n*start\n*changed\n";
  for (int i = 0; i < count; ++i) s += "*l" + std::to_string(i) + "\n";
  return s + "mov %300,10\nend\n";
}

}  // namespace

TEST(EngineReset, ARunAfterTheResetIsLikeTheFirstRunOfANewEngine) {
  struct Row {
    const char* name;
    std::string script;  // a run that changes what it can, ended in its own way
  } rows[] = {
      {"changes every record and ends",
       "*define\nnumalias n,5\nstralias s,\"x\"\ndim ?1[9]\nintlimit 10,0,5\n"
       "setwindow 10,10,10,5,20,20,0,2,0,1,1,#112233,0,0,300,200\neffect 2,10,300\ncaption \"changed\"\n"
       "game\n*start\n*changed\nmov %300,7\nmov $300,\"kept?\"\nlsp 3,\"a.bmp\",1,2\nbg \"a.bmp\",2\n"
       "#ff0000赤い文字!s0速く@\ngosub *deeper\n*deeper\nend\n"},
      {"stops in an error halfway through a page",
       "*define\ndim ?1[9]\ngame\n*start\n*changed\nmov %300,8\nlsp 9,\"a.bmp\",5,5\nprint 1\n途中まで@\nxyz\n"},
      {"runs out of steps in a loop", "*define\ngame\n*start\n*changed\n*loop\ninc %300\ngoto *loop\n"},
      {"runs the start-up cycle again", "*define\ncaption \"one\"\ngame\n*start\n*changed\nmov %300,9\ndefinereset\n"},
      {"fills the label table", manyLabels(600)},
  };
  TempGame game;
  writePicture(game.path("a.bmp"), 16, 8, [](int32_t x, int32_t y) { return uint32_t(x * 16 + y * 4096); });
  InProcessGame first(game);
  const Seen expected = runScript(first.e(), kObserver);
  ASSERT_EQ(expected.end, "exit 0");
  for (const Row& r : rows) {
    std::string error;
    ASSERT_TRUE(plat::beginRun(error)) << error;
    EnginePtr e = makeEngine();
    Seen changed = runScript(*e, r.script);
    ASSERT_NE(changed.dump, expected.dump) << r.name;
    resetEngine(e);
    ASSERT_TRUE(plat::beginRun(error)) << error;
    Seen seen = runScript(*e, kObserver);
    EXPECT_EQ(seen.end, expected.end) << r.name;
    EXPECT_EQ(seen.dump, expected.dump) << r.name;
    EXPECT_EQ(seen.caption, expected.caption) << r.name;
    EXPECT_TRUE(seen.display == expected.display) << r.name;
  }
}

// A run tells whether it made, wrote or removed a file (a host that empties
// the game folder between runs asks), and the next run finds the temporary
// folder empty.
TEST(EngineReset, ARunTellsWhetherItChangedAFolder) {
  TempGame game;
  InProcessGame run(game);
  std::string error;
  ASSERT_TRUE(plat::beginRun(error)) << error;
  EXPECT_FALSE(plat::foldersChangedThisRun());
  runScript(run.e(), "*define\ngame\n*start\nmov %1,1\nwait 10\nreset\n");
  EXPECT_FALSE(plat::foldersChangedThisRun()) << "reading and waiting change no folder";
  const std::string unpacked = plat::tempFolder() + "/unpacked.bin";
  ASSERT_TRUE(plat::writeFileAtomic(unpacked, "x", 1));
  EXPECT_TRUE(plat::foldersChangedThisRun());
  ASSERT_TRUE(plat::beginRun(error)) << error;
  EXPECT_FALSE(plat::foldersChangedThisRun());
  EXPECT_FALSE(std::filesystem::exists(unpacked));
}

TEST(EngineReset, ReportsOfHandedInBytesNameFile0) {
  TempGame game;
  InProcessGame run(game);
  Seen seen = runScript(run.e(), "*define\ngame\n*start\nmov %0,1\nxyz\n");
  EXPECT_NE(seen.end.find("\n\n0.txt line:5\n"), std::string::npos) << seen.end;
}

// A host whose runs nobody watches may make every wait turn longer: fewer
// turns, and every wait still ends at its deadline.
TEST(EngineReset, LongWaitTurnsKeepEveryDeadline) {
  const std::string script =
      "*define\ngame\n*start\nresettimer\nwait 333\ngettimer %1\ndelay 47\ngettimer %2\n"
      "waittimer 1001\ngettimer %3\nend\n";
  TempGame game;
  InProcessGame first(game);
  const Seen expected = runScript(first.e(), script);
  ASSERT_EQ(expected.end, "exit 0");
  ASSERT_NE(expected.dump.find("\"1\": 333, \"2\": 380, \"3\": 1001"), std::string::npos) << expected.dump;
  std::string error;
  ASSERT_TRUE(plat::beginRun(error)) << error;
  EnginePtr e = makeEngine();
  e->policy.minWaitTurnMs = 100;
  const Seen seen = runScript(*e, script);
  EXPECT_EQ(seen.end, expected.end);
  EXPECT_EQ(seen.dump, expected.dump);
}

// A host may have each answered click take a while: a line of page marks,
// drawn at once and run again and again, then ends at the time limit.
TEST(EngineReset, AnsweredClicksCanSpendTheTimeLimit) {
  const std::string script = "*define\ngame\n*start\nあ\\い\\う\\え\\\ninc %1\nif %1 < 100 skip -2\nend\n";
  TempGame game;
  InProcessGame first(game);
  first.e().policy.instantText = true;
  const Seen quick = runScript(first.e(), script);
  EXPECT_EQ(quick.end, "exit 0") << "400 page marks take no time";
  std::string error;
  ASSERT_TRUE(plat::beginRun(error)) << error;
  EnginePtr e = makeEngine();
  e->policy.instantText = true;
  e->policy.answeredClickMs = 100;
  const Seen bounded = runScript(*e, script);
  EXPECT_EQ(bounded.end, "exit 3");
  EXPECT_NE(bounded.dump.find("\"1\": 48}"), std::string::npos) << bounded.dump.substr(bounded.dump.find("numVars"), 40);
}

// The value and label fuzz targets reset only the core records between
// inputs. Their commands (one statement of each, checked against the
// target's list) change nothing else, and the core reset takes back what
// they change: the state afterwards is a new engine's, and the declarations
// of the run (aliases, arrays, limits, labels) can be made again.
TEST(EngineReset, TheCoreResetUndoesTheValueAndLabelCommands) {
  const std::string script =
      "*define\nnumalias n,5\nstralias s,\"x\"\ndim ?1[2]\nmovl ?1,1,2,3\nintlimit 10,0,50\n"
      "mov %10,7\nmov $11,\"a,b\"\nmov3 %20,1,2,3\nmov4 %20,1,2,3,4\nmov5 %20,1,2,3,4,5\n"
      "mov6 %20,1,2,3,4,5,6\nmov7 %20,1,2,3,4,5,6,7\nmov8 %20,1,2,3,4,5,6,7,8\n"
      "mov9 %20,1,2,3,4,5,6,7,8,9\nmov10 %20,1,2,3,4,5,6,7,8,9,10\n"
      "split $11,\",\",$12,$13\nrnd %31,10\nrnd2 %32,1,9\nsin %33,30\ncos %34,60\ntan %35,45\n"
      "itoa $14,%10\nitoa2 $15,%10\natoi %36,\"12\"\nadd %10,1\nsub %10,1\ninc %10\ndec %10\n"
      "mul %10,3\ndiv %10,2\nmod %10,4\nlen %37,$11\nmid $16,$11,0,1\ngetret %38\ngetversion %39\n"
      "*second\nlabelexist %40,*second\nif %10>0 mov %41,1\nnotif %10>100 mov %42,1\ncmp %43,\"a\",\"b\"\n";
  for (std::string_view name : fuzzkit::valueCommands()) {
    EXPECT_NE(script.find("\n" + std::string(name) + " "), std::string::npos) << name << " is not run";
  }
  TempGame game;
  InProcessGame run(game);
  Engine& e = run.e();
  const std::string fresh = dumpStateJson(e);
  // What the value target does with an input, then a jump to every label.
  auto runValues = [&] {
    e.script.given = script;
    loadScript(e);
    buildLabelTable(e);
    e.loop.runMode = RunMode::Define;
    e.loop.scriptPos = 0;
    fuzzkit::Outcome o = fuzzkit::runRecorded(
        [&] { fuzzkit::runStatements(e, fuzzkit::valueCommands(), [](Engine& en, unsigned char) { skipPastLineEnd(en); }); });
    EXPECT_FALSE(o.report) << plat::cp932ToUtf8(o.report ? o.report->body : "");
    for (const char* label : {"define", "second"}) jumpToLabel(e, label);
    return dumpStateJson(e);
  };
  const std::string changed = runValues();
  ASSERT_NE(changed, fresh);
  resetEngineCore(e);
  EXPECT_EQ(dumpStateJson(e), fresh);
  EXPECT_TRUE(e.labels.labels.empty() && e.labels.log.names.empty() && e.vars.numAliases.empty() && e.vars.arrays.empty());
  EXPECT_EQ(runValues(), changed);
}

// The checker's fuzz target resets only the core and the archive set
// between inputs. A check runs the declarations (one of each, checked against
// the target's list) and reads every other statement: the state afterwards,
// reset, is a new engine's, and a second check finds the same.
TEST(EngineReset, TheCheckerResetUndoesACheck) {
  const std::string script =
      "*define\nnumalias n,5\nstralias s,\"x\"\ndim ?1[2]\nintlimit 10,0,50\ndefsub f\nlar\nlr2\nlr3\n"
      "lardir \"c\"\naddlardir \"d\"\narc \"e|f.dll\"\ngame\n*start\nbg \"x.bmp\",1\n"
      "lsp 1,\":a;y.bmp\",0,0\nmov %1,%2\nselect \"a\",*f,\"b\",*none\nあ@\nf 1\n"
      "setwindow 1,2,3,4,5,6,7,8,9,10,11,#000000,1,2,3,4\nplay \"*1\"\nend\n*f\nreturn\n";
  for (std::string_view name : fuzzkit::declarationCommands()) {
    std::string line = "\n" + std::string(name);
    EXPECT_TRUE(script.find(line + " ") != std::string::npos || script.find(line + "\n") != std::string::npos)
        << name << " is not run";
  }
  TempGame game;
  InProcessGame run(game);
  Engine& e = run.e();
  const std::string fresh = dumpStateJson(e);
  auto check = [&] {
    e.script.given = cp932(script);
    CheckResult r = checkScript(e);
    return formatCheckText(r, false) + dumpStateJson(e);
  };
  const std::string checked = check();
  EXPECT_NE(checked.find("*none"), std::string::npos) << checked;
  resetEngineCoreAndArchives(e);
  EXPECT_EQ(dumpStateJson(e), fresh);
  EXPECT_TRUE(e.vars.numAliases.empty() && !e.archives.archivesEnabled && e.loop.userSubroutines.empty());
  EXPECT_EQ(check(), checked);
}
