// Text entry: the input dialog's checks and results (`input`, `inputstr`,
// `inputnum`) and the edit field of `textfield`, typed through --input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

using testkit::runGame;
using testkit::RunResult;
using testkit::TempGame;

namespace {

// Runs `body` in a game; `input` (UTF-8) is typed once the game has started.
RunResult typeInto(const std::string& body, const std::string& input) {
  // The script is a 640-by-480 game with an empty define block, then `body` after `*start`, closed
  // by `end`, so each call starts a fresh game.
  TempGame game(";mode640\n*define\ngame\n*start\n" + body + "\nend\n");
  // The input script waits 700 before its first step so the typed keys arrive after the game has
  // started and the dialog is open.
  game.write("input.txt", "wait 700\n" + input, true);
  return runGame(game, {"--input", game.path("input.txt"), "--max-ms", "20000"});
}

// Counts overlapping matches too, because each search resumes one byte after the previous hit:
// count("aaa", "aa") is 2.
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One dialog case: the script line, the keys typed, the expected result, and how often a refusal
// box is expected.
struct EntryRow {
  const char* name;
  const char* body;
  const char* input;
  const char* result;       // $1, or %1 when the body stores a number there
  const char* refusal;      // the message box shown, "" for none
  size_t refusals;          // how many times
};

// `number` picks `%1` printed with std::to_string or `$1` as text. A row with an empty refusal
// skips the count, so it does not check that no box appeared.
void expectEntries(const std::vector<EntryRow>& rows, bool number) {
  for (const EntryRow& r : rows) {
    RunResult run = typeInto(r.body, r.input);
    // A failed run stops the whole test here, so later rows are not tried.
    ASSERT_EQ(run.status, 0) << r.name << "\n" << run.err;
    EXPECT_EQ(number ? std::to_string(run.num(1)) : run.str(1), r.result) << r.name;
    if (*r.refusal) {
      EXPECT_EQ(count(run.err, r.refusal), r.refusals) << r.name << "\n" << run.err;
    }
  }
}

// Three Backspaces erase a three-character entry such as "1-2" or "12a" before the next attempt.
const char* const kBack3 = "key Backspace\nkey Backspace\nkey Backspace\n";

TEST(InputDialog, NumbersAndTheirCheck) {
  // Held as a std::string so it can be joined with +. The `.c_str()` of each joined temporary
  // stays valid until expectEntries returns, because the call is part of the same full expression.
  const std::string back = kBack3;
  // "1-2" and "12a" are both refused, which shows the box twice before "7" is taken. Pressing
  // Return on an empty entry stores 0 over the earlier 5.
  expectEntries({
                    {"a negative number", "inputnum %1,\"数は？\"", "text \"-12\"\nkey Return\n", "-12", "", 0},
                    {"a minus inside, a letter after", "inputnum %1,\"数は？\"",
                     ("text \"1-2\"\nkey Return\n" + back + "text \"12a\"\nkey Return\n" + back +
                      "text \"7\"\nkey Return\n").c_str(),
                     "7", "[数値入力] 数値を入力してください。", 2},
                    {"empty reads as 0", "mov %1,5\ninputnum %1,\"数は？\"", "key Return\n", "0", "", 0},
                    {"sizes given", "inputnum %1,\"数は？\",200,60,100,20", "text \"3\"\nkey Return\n", "3", "", 0},
                },
                true);
}

TEST(InputDialog, TextLengthFullWidthAndCancel) {
  // Six full-width characters take 12 bytes, over the limit of 10. After one Backspace, five
  // remain at 10 bytes and are accepted.
  const std::string six = "text \"あいうえおか\"\nkey Return\n";
  // The fourth argument of `inputstr` set to 1 demands full-width text and refuses "ab". With 0,
  // an empty entry is refused instead. `input` puts its default in the edit, and Escape returns
  // it, but only when that default is not empty.
  expectEntries({
                    {"full-width only refuses ab", "inputstr $1,\"名前\",10,1",
                     "text \"ab\"\nkey Return\nkey Backspace\nkey Backspace\ntext \"あ\"\nkey Return\n", "あ",
                     "[文字列入力] 全て全角文字で入力してください。", 1},
                    {"six full-width characters are 12 bytes", "inputstr $1,\"名前\",10,1",
                     (six + "key Backspace\nkey Return\n").c_str(), "あいうえお", "[文字列入力] 文字列が長すぎます。", 1},
                    {"empty is refused", "inputstr $1,\"名前\",10,0", "key Return\ntext \"x\"\nkey Return\n", "x",
                     "[文字列入力] 文字列を入力してください。", 1},
                    {"Japanese arrives as typed", "inputstr $1,\"名前\",20,0", "text \"山田\"\ntext \"太郎\"\nkey Return\n",
                     "山田太郎", "", 0},
                    {"the default is in the edit", "input $1,\"名前\",\"花子\",20,0", "text \"さん\"\nkey Return\n",
                     "花子さん", "", 0},
                    {"Escape gives the default", "input $1,\"名前\",\"花子\",20,0", "text \"x\"\nkey Escape\n", "花子", "",
                     0},
                    {"no default: Escape does nothing", "input $1,\"名前\",\"\",20,0",
                     "key Escape\ntext \"y\"\nkey Return\n", "y", "", 0},
                    {"answer cancel is Escape", "input $1,\"名前\",\"花子\",20,0", "answer cancel\n", "花子", "", 0},
                },
                false);
  // The typed text is kept as CP932 bytes: four characters, eight bytes.
  RunResult run = typeInto("inputstr $1,\"名前\",20,0\nlen %2,$1", "text \"山田太郎\"\nkey Return\n");
  // `len` counts bytes, so four CP932 characters of two bytes each give 8.
  EXPECT_EQ(run.num(2), 8);
}

// Each case gives `$1` before the field, the full-width flag, the keys, and the expected `$1`,
// `getret` and number of refusals.
TEST(TextField, KeysClicksAndCheck) {
  const struct {
    const char* name;
    const char* start;   // $1 before the field
    int32_t fullWidth;
    const char* input;
    const char* text;    // $1 after
    int32_t ret;         // getret
    size_t refusals;
  } cases[] = {
      {"Enter", "初期", 0, "text \"x\"\nkey Return\n", "初期x", 0, 0},
      {"Tab", "", 0, "text \"y\"\nkey Tab\n", "y", 1, 0},
      {"Escape empties, a second Escape ends", "初期", 0, "key Escape\nwait 20\nkey Escape\n", "", 0, 0},
      {"a click outside ends", "", 0, "text \"z\"\nclick 400 400\n", "z", 0, 0},
      {"a click inside does not", "", 0, "click 20 20\ntext \"w\"\nkey Return\n", "w", 0, 0},
      {"full-width only", "", 1, "text \"a\"\nkey Return\nkey Backspace\ntext \"あ\"\nkey Return\n", "あ", 0, 1},
  };
  // A `textfield` at 10,10 with 200 and 40 as its next arguments. "click 20 20" lands inside that
  // box and "click 400 400" lands outside it.
  for (const auto& c : cases) {
    RunResult run = typeInto(std::string("mov $1,\"") + c.start + "\"\ntextfield $1,10,10,200,40,16,16," +
                                 std::to_string(c.fullWidth) + "\ngetret %1",
                             c.input);
    ASSERT_EQ(run.status, 0) << c.name << "\n" << run.err;
    EXPECT_EQ(run.str(1), c.text) << c.name;
    // `getret` gives 1 only when Tab ends the field. Every other way of ending it gives 0.
    EXPECT_EQ(run.num(1), c.ret) << c.name;
    // Unlike expectEntries, the refusal count is checked for every case, so zero refusals is
    // checked too.
    EXPECT_EQ(count(run.err, "[文字列入力] 全て全角文字で入力してください。"), c.refusals) << c.name;
  }
}

// Each entry passes a variable of the wrong kind, or a literal, as the first argument and expects
// the given title and message.
TEST(TextEntry, WrongVariables) {
  testkit::expectReports(";mode640\n*define\ngame\n*start\n",
                         {
                             {"input", "input %1,\"a\",\"b\",10,0\n", "構文エラー", "inputの第一引数は文字変数です。"},
                             {"inputstr", "inputstr 1,\"a\",10,0\n", "構文エラー", "inputstrの第一引数は文字変数です。"},
                             {"inputnum", "inputnum $1,\"a\"\n", "構文エラー", "inputnumの第一引数は数字変数です。"},
                             {"textfield", "textfield %1,0,0,10,10,8,8,0\n", "エラー",
                              "textfield命令の第一引数は文字列変数です"},
                         });
}

}  // namespace
