// Commands that reach outside the interpreter: waiting for a started program
// without blocking the window, what a headless run starts (nothing) and
// refuses, and the debugging report of testfunc.
#include "engine/system_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/wait.h"
#include "platform/process.h"
#include "tests/test_support.h"

using namespace testkit;

namespace {

// Programs that really run: the wait ends when they do, with their status,
// and winexec's waiting form lets the script go on only after status 0.
TEST(SystemCommands, WaitsForAStartedProgramToEnd) {
  TempGame game;
  InProcessGame run(game);
  const struct {
    std::vector<std::string> argv;
    int32_t status;
  } rows[] = {
      {{"/bin/true"}, 0},
      {{"/bin/false"}, 1},
      {{"sh", "-c", "sleep 0.05; exit 3"}, 3},
      {{"sh", "-c", "kill -TERM $$"}, 128 + 15},
  };
  for (const auto& r : rows) {
    int32_t id = 0, status = -1;
    std::string error;
    ASSERT_TRUE(plat::launchProgram(r.argv, id, error)) << error;
    EXPECT_EQ(waitForProgram(run.e(), id, status), WaitEnd::Turn) << r.argv.back();
    EXPECT_EQ(status, r.status) << r.argv.back();

    ASSERT_TRUE(plat::launchProgram(r.argv, id, error)) << error;
    bool ended = false;
    try {
      resumeAfterProgram(run.e(), id);
    } catch (const ProgramExit& exit) {
      ended = true;
      EXPECT_EQ(exit.status, 0) << r.argv.back();
      EXPECT_EQ(exit.reason, ExitReason::End) << r.argv.back();
    }
    EXPECT_EQ(ended, r.status != 0) << r.argv.back();
  }
}

// A program that does not end by itself (it waits at a named pipe): the
// window's close box still asks and ends the game, and a reset ends the
// wait; the program runs on either way.
TEST(SystemCommands, WaitingForAProgramKeepsTheWindowAlive) {
  TempGame game;
  ASSERT_EQ(mkfifo(game.path("gate").c_str(), 0600), 0);
  for (bool close : {true, false}) {
    InProcessGame run(game);
    Engine& e = run.e();
    int32_t id = 0, status = -1;
    std::string error;
    ASSERT_TRUE(plat::launchProgram({"sh", "-c", "read x < gate"}, id, error)) << error;
    if (close) {
      plat::InputEvent closeBox;
      closeBox.type = plat::EventType::Close;
      plat::pushBackEvent(closeBox);
      try {
        waitForProgram(e, id, status);
        ADD_FAILURE() << "the close box answered yes ends the game";
      } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.reason, ExitReason::Quit);
      }
    } else {
      e.loop.resetPending = 1;
      EXPECT_EQ(waitForProgram(e, id, status), WaitEnd::Reset);
    }
    EXPECT_FALSE(plat::pollProgram(id, status)) << "the program runs on";
    std::ofstream(game.path("gate")) << "open\n";
    for (int i = 0; i < 10000 && !plat::pollProgram(id, status); ++i) usleep(1000);
    EXPECT_EQ(status, 0);
  }
}

// Headless runs start nothing: a waiting winexec goes on at once. Refused
// programs and documents are explained in a box and the game goes on.
TEST(SystemCommands, HeadlessStartsNothingAndExplainsRefusals) {
  const struct {
    const char* line;    // UTF-8
    const char* stderr;  // part of what stderr says
  } rows[] = {
      {"winexec \"touch made\", 1", "headless, not started: \"touch\" \"made\""},
      {"winexec \"..\\tool.exe\", 0", "[エラー] winexec: \"..\\tool.exe\": \"..\" climbs out"},
      {"winexec \"sub\\missing.exe a\", 1", "[エラー] winexec: \"sub\\missing.exe\": no such program"},
      {"shell \"https://example.com/a?b\"", "\"xdg-open\" \"https://example.com/a?b\""},
      {"shell \"readme.txt\"", "/readme.txt\""},
      {"shell \"..\\outside.txt\"", "[エラー] shell: not an http, https or mailto address nor a file of the game"},
      {"shell \"/etc/passwd\"", "[エラー] shell: not an http"},
      {"shell \"ftp://example.com\"", "[エラー] shell: not an http"},
  };
  for (const auto& r : rows) {
    TempGame game("*define\ngame\n*start\n" + std::string(r.line) + "\nmov %1,1\nend\n");
    game.write("readme.txt", "read me");
    RunResult run = runGame(game);
    EXPECT_EQ(run.status, 0) << r.line << ": " << run.message;
    EXPECT_EQ(run.num(1), 1) << r.line;
    EXPECT_NE(run.err.find(r.stderr), std::string::npos) << r.line << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(game.path("made")));
  }
}

TEST(SystemCommands, TestfuncReportsTheScreenSize) {
  expectReports("", {{"640 x 480", "*define\ntestfunc\n", "640 480", "640 480"},
                     {"800 x 600", ";mode800\n*define\ntestfunc\n", "800 600", "800 600"}});
}

}  // namespace
