// The CSV byte format: fields as the reader splits and cleans them, the end
// state, the field limit, and written values read back, plain and scrambled.
#include "engine/csv.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/script_buffer.h"
#include "tests/test_support.h"

using testkit::cp932;

// The build fails if the two key constants ever differ.
static_assert(kCsvScrambleKey == kScrambleKeyDat, "CSV files share the key of the scrambled script");

namespace {

// One read and what it must give.
struct Read {
  bool text;           // csvReadText, else csvReadNumber
  std::string value;   // text read (CP932)
  int32_t number;      // number read
  bool atEndAfter;     // the end state after the read
};
// text() and number() fill the member they don't use with an empty string or 0, and atEnd defaults
// to false, so most rows give only the expected value.
Read text(std::string value, bool atEnd = false) { return {true, std::move(value), 0, atEnd}; }
Read number(int32_t value, bool atEnd = false) { return {false, "", value, atEnd}; }

// The bounds that out-of-range numbers saturate to, e.g. 99999999999 reads as kMax.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(Csv, ReadsFieldsOneAtATime) {
  // 511 bytes is the longest value a field keeps; the rows below check fields over, at and across
  // that limit.
  const std::string a511(511, 'a');
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Read> reads;
  } rows[] = {
      {"commas and line feeds", "a,b\nc", {text("a"), text("b"), text("c", true)}},
      {"end only after a read hit it", "5\n", {number(5), number(0, true), text("", true)}},
      {"carriage returns dropped", "a\r\nb\r\r,\r", {text("a"), text("b"), text("", true)}},
      {"spaces kept in text", " a b ,\tc", {text(" a b "), text("\tc", true)}},
      {"quotes are plain bytes", "\"a,b\"c,\"\n", {text("\"a"), text("b\"c"), text("\""), text("", true)}},
      {"lead byte takes a comma", "\x82,x,y", {text("\x82,x"), text("y", true)}},
      {"lead byte takes a line feed", "\x82\nx\n", {text("\x82\nx"), text("", true)}},
      {"second byte 0x5C kept", cp932("表,ソ\n"), {text(cp932("表")), text(cp932("ソ"))}},
      {"lone lead byte at the end", "x,\x82", {text("x"), text("\x82", true)}},
      {"NUL ends a text value", std::string("a\0b,c", 5), {text("a"), text("c", true)}},
      {"numbers drop blanks", " 1 2\t,\r-3 ,+7x,abc,,", {number(12), number(-3), number(7), number(0), number(0),
                                                        number(0, true)}},
      {"numbers saturate", "99999999999,-99999999999,2147483647,-2147483648",
       {number(kMax), number(kMin), number(kMax), number(kMin, true)}},
      {"long field keeps 511 bytes", std::string(600, 'a') + ",b", {text(a511), text("b", true)}},
      {"exactly 511 bytes", a511 + "\n", {text(a511), text("", true)}},
      {"character across the limit is left out", std::string(510, 'a') + cp932("表") + "c,d",
       {text(std::string(510, 'a')), text("d", true)}},
      {"empty file", "", {text("", true), number(0, true)}},
  };
  for (const auto& r : rows) {
    CsvReader reader;
    // Each row gets a fresh unscrambled reader, so no end state carries over between rows.
    csvStartReading(reader, r.bytes, false);
    for (size_t i = 0; i < r.reads.size(); ++i) {
      const Read& want = r.reads[i];
      if (want.text) EXPECT_EQ(csvReadText(reader), want.value) << r.name << ", read " << i;
      else EXPECT_EQ(csvReadNumber(reader), want.number) << r.name << ", read " << i;
      // The end state is checked after every read, which shows that "5\n" sets it only once a read
      // has reached the end, not when the last value is read.
      EXPECT_EQ(reader.atEnd, want.atEndAfter) << r.name << ", read " << i;
    }
  }
}

// Two writes of three and two values make one line "1,2,34,5" (no line end
// is added); five number reads give the four values and an empty field.
TEST(Csv, WrittenValuesReadBackPlainAndScrambled) {
  for (bool scrambled : {false, true}) {
    std::string file;
    csvWriteNumber(file, 1, scrambled);
    csvWriteText(file, ",", scrambled);
    csvWriteText(file, "2", scrambled);
    csvWriteText(file, ",", scrambled);
    csvWriteNumber(file, 3, scrambled);
    csvWriteNumber(file, 4, scrambled);
    csvWriteText(file, ",", scrambled);
    csvWriteNumber(file, 5, scrambled);
    csvWriteText(file, "," + cp932("表示") + "\n", scrambled);
    // Applying csvScramble to the scrambled bytes gives back the plain text, so one call both
    // scrambles and unscrambles.
    std::string plain = file;
    if (scrambled) csvScramble(plain);
    EXPECT_EQ(plain, "1,2,34,5," + cp932("表示") + "\n");
    EXPECT_EQ(file[0], scrambled ? char('1' ^ 0x84) : '1');

    CsvReader reader;
    csvStartReading(reader, file, scrambled);
    // The reader gives the four numbers and then the text; atEnd stays false because the line feed
    // remains, and the final number read returns 0 and sets it.
    for (int32_t want : {1, 2, 34, 5}) EXPECT_EQ(csvReadNumber(reader), want) << scrambled;
    EXPECT_EQ(csvReadText(reader), cp932("表示"));
    EXPECT_FALSE(reader.atEnd);
    EXPECT_EQ(csvReadNumber(reader), 0);
    EXPECT_TRUE(reader.atEnd);
  }
}

}  // namespace
