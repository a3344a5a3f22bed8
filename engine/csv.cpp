// The CSV channel's byte format: the field reader, the value writer and the
// scramble, pure functions over bytes; and closing the channel's record.
#include "engine/csv.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

enum class FieldKind { Text, Number };

bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Bytes a field of this kind leaves out wherever they stand.
bool isDropped(unsigned char c, FieldKind kind) {
  if (c == '\r') return true;
  return kind == FieldKind::Number && (c == '\t' || c == ' ');
}

// Gathers the kept bytes of the next field (see csvReadText). Once a
// character does not fit the limit, nothing more of the field is kept, so a
// two-byte character is never cut and the next read starts at the next field.
std::string readField(CsvReader& r, FieldKind kind) {
  std::string field;
  bool full = false;
  const size_t size = r.bytes.size();
  for (;;) {
    if (r.pos >= size) {
      r.atEnd = true;
      break;
    }
    unsigned char c = (unsigned char)r.bytes[r.pos];
    if (c == ',' || c == '\n') {
      ++r.pos;
      break;
    }
    size_t width = isLeadByte(c) && r.pos + 1 < size ? 2 : 1;
    bool keep = width == 2 || !isDropped(c, kind);
    full = full || (keep && field.size() + width > kCsvMaxFieldBytes);
    if (keep && !full) field.append(r.bytes, r.pos, width);
    r.pos += width;
  }
  return field;
}

// The decimal number at the start of `text`, saturated to the int32 range.
int32_t decimalValue(std::string_view text) {
  constexpr int64_t kMagnitudeCap = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = std::min(kMagnitudeCap, magnitude * 10 + (text[i] - '0'));
  if (negative) return int32_t(-magnitude);
  return int32_t(std::min<int64_t>(magnitude, std::numeric_limits<int32_t>::max()));
}

}  // namespace

void csvScramble(std::string& bytes) {
  for (char& c : bytes) c = char((unsigned char)c ^ kCsvScrambleKey);
}

void csvStartReading(CsvReader& reader, std::string fileBytes, bool scrambled) {
  reader.bytes = std::move(fileBytes);
  if (scrambled) csvScramble(reader.bytes);
  reader.pos = 0;
  reader.atEnd = false;
}

std::string csvReadText(CsvReader& reader) {
  std::string field = readField(reader, FieldKind::Text);
  size_t nul = field.find('\0');
  if (nul != std::string::npos) field.resize(nul);
  return field;
}

int32_t csvReadNumber(CsvReader& reader) { return decimalValue(readField(reader, FieldKind::Number)); }

void csvWriteText(std::string& out, std::string_view text, bool scrambled) {
  size_t start = out.size();
  out.append(text);
  for (size_t i = start; scrambled && i < out.size(); ++i) out[i] = char((unsigned char)out[i] ^ kCsvScrambleKey);
}

void csvWriteNumber(std::string& out, int32_t value, bool scrambled) {
  csvWriteText(out, std::to_string(value), scrambled);
}

void closeCsvChannel(CsvChannel& channel) {
  bool reading = channel.reading, scrambled = channel.scrambled;
  channel = CsvChannel{};
  channel.reading = reading;
  channel.scrambled = scrambled;
}
