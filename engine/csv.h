// The CSV channel: its byte format (fields read one at a time from a file's
// bytes, values written as bytes, the one-byte scramble of both) and the
// record of the one CSV file a game has open.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint8_t kCsvScrambleKey = 0x84;   // the key of the scrambled "lumotale.dat" script
constexpr size_t kCsvMaxFieldBytes = 511;   // bytes a field keeps; the rest of a longer one is skipped

// A CSV file being read: all of its bytes, unscrambled, and where reading stands.
struct CsvReader {
  std::string bytes;   // the file's bytes, plain
  size_t pos = 0;      // next byte to read
  bool atEnd = false;  // a read has hit the end (set only then: the channel's end-of-file state)
};

// The one CSV file open at a time. A file opened for reading is read whole
// when it is opened; one opened for writing is appended to value by value, so
// it holds every value written so far whenever the program stops.
struct CsvChannel {
  bool open = false;        // a file is open
  std::string name;         // the name the script opened it by (CP932); empty when none is open
  bool reading = false;     // opened for reading, else for writing; kept after closing for the next open
  bool scrambled = false;   // bytes are XORed with kCsvScrambleKey; kept like `reading`
  bool fromArchive = false; // read from an archive, not from a file on disk
  std::string hostPath;     // the file written to
  CsvReader reader;         // what is left to read
};

// Closes the channel: nothing is left open, the mode stays for the next open.
void closeCsvChannel(CsvChannel& channel);

// XORs every byte with the key; applying it twice gives the bytes back.
void csvScramble(std::string& bytes);
// Starts reading a file's bytes from the beginning; `scrambled` undoes the scramble first.
void csvStartReading(CsvReader& reader, std::string fileBytes, bool scrambled);

// Reads one field: bytes up to a comma, a line feed or the end, the comma or
// line feed consumed. A Shift-JIS lead byte always takes the byte after it,
// even a comma or a line feed, so two-byte characters stay whole.
// Text: carriage returns are dropped; the value ends at the field's first
// NUL byte, as a C string would.
std::string csvReadText(CsvReader& reader);
// Number: tabs, carriage returns and spaces are dropped; the value is the
// decimal number the field starts with (an optional sign, digits), 0 when it
// starts with none, held to the int32 range.
int32_t csvReadNumber(CsvReader& reader);

// Appends bytes as they go to the file (scrambled when asked). Nothing is
// quoted or added: callers write their own commas and line feeds.
void csvWriteText(std::string& out, std::string_view text, bool scrambled);
// Appends a number in decimal.
void csvWriteNumber(std::string& out, int32_t value, bool scrambled);
