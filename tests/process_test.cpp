// Programs: Windows command lines split into arguments, programs started and
// waited for, and what a headless run starts (nothing) and refuses.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/test_support.h"

using testkit::cp932;
using testkit::TempGame;

namespace {

// Each row's line goes through splitCommandLine. Backslashes are literal unless a quote follows:
// 2n of them give n and the quote opens or closes quoting, 2n+1 give n and a literal quote. For
// example, a, three backslashes, quote, b becomes a, backslash, quote, b. The program name keeps
// every backslash. In the CP932 rows, a trailing byte of 0x5C inside a two-byte character must not
// count as a backslash.
TEST(Process, SplitsCommandLinesTheWindowsWay) {
  using Args = std::vector<std::string>;
  const struct {
    const char* name;
    std::string line;  // CP932
    Args expected;     // CP932
  } rows[] = {
      {"blanks separate", "  p  a\tb  ", {"p", "a", "b"}},
      {"quotes group", "p \"a b\" c", {"p", "a b", "c"}},
      {"quote inside a word", "p d\"e f\"g h", {"p", "de fg", "h"}},
      {"escaped quote", "p \"ab\\\"c\" \"\\\\\" d", {"p", "ab\"c", "\\", "d"}},
      {"backslashes before no quote", "p a\\\\\\b", {"p", "a\\\\\\b"}},
      {"odd backslashes before a quote", "p a\\\\\\\"b c", {"p", "a\\\"b", "c"}},
      {"even backslashes before a quote", "p a\\\\\\\\\"b c\" d", {"p", "a\\\\b c", "d"}},
      {"doubled quote inside quotes", "p a\"b\"\" c d", {"p", "ab\" c d"}},
      {"empty argument", "p \"\" x", {"p", "", "x"}},
      {"program name keeps backslashes", "C:\\dir\\x.exe \"\\\"q\\\"\"", {"C:\\dir\\x.exe", "\"q\""}},
      {"quoted program name", "\"C:\\Program Files\\x.exe\" a", {"C:\\Program Files\\x.exe", "a"}},
      {"second byte 0x5C is no backslash", cp932("p 表\"x y\""), {"p", cp932("表x y")}},
      {"CP932 program name", cp932("ソフト.exe 表"), {cp932("ソフト.exe"), cp932("表")}},
      {"blank line", " \t ", {}},
  };
  // The row name is streamed so a failure shows which rule broke.
  for (const auto& r : rows) EXPECT_EQ(plat::splitCommandLine(r.line), r.expected) << r.name;
}

// Programs run in the game folder, without a shell, with their exit status.
TEST(Process, SpawnsProgramsAndWaits) {
  TempGame game;
  game.write("marker", "");
  plat::Options o;
  o.gameDir = game.dir();
  std::string error;
  // Programs run in the game folder, so the "test -f marker" row passes only if the current folder
  // is that folder.
  ASSERT_TRUE(plat::init(o, error)) << error;
  // Bare names such as "sh" are found on the search path. "exit $#" gives 2 only if "a b" arrives
  // as one argument, which shows no shell re-splits it. A signal death is reported as 128 plus the
  // signal number, so SIGKILL gives 137. A run that is not waited for still sets the status to 0.
  const struct {
    std::vector<std::string> argv;
    bool wait;
    int32_t status;
  } rows[] = {
      {{"/bin/true"}, true, 0},
      {{"/bin/false"}, true, 1},
      {{"false"}, false, 0},
      {{"sh", "-c", "exit $#", "sh", "a b", "c"}, true, 2},
      {{"sh", "-c", "test -f marker"}, true, 0},
      {{"sh", "-c", "kill -KILL $$"}, true, 128 + 9},
  };
  for (const auto& r : rows) {
    int32_t status = -1;
    EXPECT_TRUE(plat::spawnProgram(r.argv, r.wait, status, error)) << r.argv.back() << ": " << error;
    EXPECT_EQ(status, r.status) << r.argv.back();
  }
  int32_t status = 0;
  // A program that cannot be found makes the call fail, and the error holds the system's message
  // text.
  EXPECT_FALSE(plat::spawnProgram({"/no/such/program"}, true, status, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  // Each test calls init and shutdown as a pair, so tests do not share state.
  plat::shutdown();
}

// A program followed without blocking: a look while it runs returns at once,
// and a look after it ended gives its exit status. The shells wait at a
// gate (a named pipe) that the test opens after its first look.
TEST(Process, PollsProgramsWithoutBlocking) {
  TempGame game;
  ASSERT_EQ(mkfifo(game.path("gate").c_str(), 0600), 0);
  plat::Options o;
  o.gameDir = game.dir();
  std::string error;
  ASSERT_TRUE(plat::init(o, error)) << error;
  const struct {
    std::vector<std::string> argv;
    int32_t status;
  } rows[] = {
      {{"/bin/true"}, 0},
      {{"/bin/false"}, 1},
      {{"sh", "-c", "read x < gate; exit 7"}, 7},
      {{"sh", "-c", "read x < gate; kill -TERM $$"}, 128 + 15},
  };
  for (const auto& r : rows) {
    int32_t id = 0, status = -1;
    ASSERT_TRUE(plat::launchProgram(r.argv, id, error)) << error;
    EXPECT_GT(id, 0);
    if (r.argv[0] == "sh") {
      // The first poll, made while the shell is blocked on the gate, must return false at once
      // instead of waiting.
      EXPECT_FALSE(plat::pollProgram(id, status)) << r.argv.back();
      // The temporary stream opens the pipe for writing, which frees the shell's read, then closes
      // at the end of the statement.
      std::ofstream(game.path("gate")) << "open\n";
    }
    // Polls up to 10000 times, sleeping 1 ms each time, about ten seconds. If the program never
    // ends, status stays -1 and the check fails.
    for (int i = 0; i < 10000 && !plat::pollProgram(id, status); ++i) usleep(1000);
    EXPECT_EQ(status, r.status) << r.argv.back();
  }
  plat::shutdown();
}

// A headless game folder with one program in a sub-folder and one document.
class HeadlessStart : public ::testing::Test {
 protected:
  // The files are written with mixed case, and later rows use other cases and backslashes, so
  // lookups must match regardless of case and map backslashes to folders.
  void SetUp() override {
    game.write("Tools/Run.sh", "#!/bin/sh\ntouch ran\n");
    game.write("Manual.html", "<p>");
    game.write("Sub/readme.txt", "x");
    plat::Options o;
    o.gameDir = game.dir();
    std::string error;
    ASSERT_TRUE(plat::init(o, error)) << error;
  }
  void TearDown() override { plat::shutdown(); }
  std::string absolute(const std::string& name) {
    return std::filesystem::absolute(game.path(name)).lexically_normal().string();
  }
  TempGame game;
};

// A headless start runs nothing. It prints the resolved arguments, each in quotes, to stderr. It
// hands back process id 0, which a poll reports as already ended with status 0. Refused lines fail
// with a reason and print nothing.
TEST_F(HeadlessStart, ReportsProgramsWithoutStartingThem) {
  const struct {
    std::string line;
    std::string report;  // part of the stderr line; empty when refused
    const char* reason;  // part of the refusal
  } rows[] = {
      {"touch made", "\"touch\" \"made\"", nullptr},
      {"tools\\run.sh \"a b\" c", "\"" + absolute("Tools/Run.sh") + "\" \"a b\" \"c\"", nullptr},
      {"", "", "empty"},
      {"..\\x.exe", "", "climbs"},
      {"C:\\Windows\\notepad.exe", "", "drive"},
      {"sub\\missing.exe", "", "no such program"},
  };
  for (const auto& r : rows) {
    std::string error;
    int32_t processId = -1, status = -1;
    testing::internal::CaptureStderr();
    bool ok = plat::startProgram(r.line, processId, error);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, r.reason == nullptr) << r.line << ": " << error;
    if (ok) {
      EXPECT_EQ(processId, 0) << r.line;
      EXPECT_TRUE(plat::pollProgram(processId, status)) << "nothing started has ended";
      EXPECT_EQ(status, 0) << r.line;
      EXPECT_NE(err.find(r.report), std::string::npos) << err;
    } else {
      EXPECT_NE(error.find(r.reason), std::string::npos) << r.line << ": " << error;
      EXPECT_EQ(err, "") << r.line;
    }
  }
  // Neither file exists, which shows that no command actually ran.
  EXPECT_FALSE(std::filesystem::exists(game.path("made")));
  EXPECT_FALSE(std::filesystem::exists(game.path("ran")));
}

// Only http, https or mailto addresses, with the scheme in any case, or existing game files are
// passed on, and the would-be xdg-open call is printed. Other schemes, an empty host, a newline,
// absolute or climbing paths, folders and missing files are refused.
TEST_F(HeadlessStart, OpensOnlyAddressesAndGameFiles) {
  const struct {
    std::string target;
    std::string argument;  // what xdg-open would be given; empty when refused
  } rows[] = {
      {"https://example.com/a?b=c", "https://example.com/a?b=c"},
      {"HTTP://example.com", "HTTP://example.com"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"manual.html", absolute("Manual.html")},
      {"sub\\README.TXT", absolute("Sub/readme.txt")},
      {"ftp://example.com", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"http://", ""},
      {"http://a\nb", ""},
      {"/etc/passwd", ""},
      {"../outside.txt", ""},
      {"Sub", ""},
      {"missing.txt", ""},
  };
  for (const auto& r : rows) {
    std::string error;
    testing::internal::CaptureStderr();
    bool ok = plat::openWithDefaultHandler(r.target, error);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, !r.argument.empty()) << r.target << ": " << error;
    if (ok) {
      EXPECT_NE(err.find("\"xdg-open\" \"" + r.argument + "\""), std::string::npos) << err;
    } else {
      // Every refusal, including those for files, carries this same message.
      EXPECT_NE(error.find("not an http, https or mailto address"), std::string::npos) << error;
    }
  }
}

}  // namespace
