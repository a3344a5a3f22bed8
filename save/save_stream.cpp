// The save stream: int32 and string transfer in both directions, reading
// bounds-checked against the input it was given.
#include "save/save_stream.h"

#include <cstring>

void startWriting(SaveStream& s) {
  s.writing = true;
  s.storing = true;
  s.failed = false;
  s.bytes.clear();
  s.input = nullptr;
  s.inputSize = 0;
  s.cursor = 0;
}

void startReading(SaveStream& s, const uint8_t* data, size_t size, bool storing) {
  s.writing = false;
  s.storing = storing;
  s.failed = false;
  s.input = data;
  s.inputSize = data ? size : 0;
  s.cursor = 0;
}

size_t bytesLeft(const SaveStream& s) { return s.writing ? 0 : s.inputSize - s.cursor; }

namespace {

void appendInt(SaveStream& s, int32_t value) {
  uint32_t v = uint32_t(value);
  // Byte by byte: a snapshot is thousands of these, and a range insert
  // costs several times as much per call.
  for (int shift = 0; shift < 32; shift += 8) s.bytes.push_back(uint8_t(v >> shift));
}

// The next int32 of the input; 0 (and the stream failed) when fewer than four bytes are left.
int32_t takeInt(SaveStream& s) {
  if (bytesLeft(s) < 4) {
    s.failed = true;
    s.cursor = s.inputSize;
    return 0;
  }
  const uint8_t* p = s.input + s.cursor;
  s.cursor += 4;
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

int32_t transferValue(SaveStream& s, int32_t value) {
  if (s.writing) {
    appendInt(s, value);
    return value;
  }
  return takeInt(s);
}

int32_t transferInt(SaveStream& s, int32_t& field) {
  if (s.writing) {
    appendInt(s, field);
    return field;
  }
  int32_t v = takeInt(s);
  if (s.storing && !s.failed) field = v;
  return v;
}

std::string_view transferString(SaveStream& s, std::string& field) {
  if (s.writing) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(field.data());
    s.bytes.insert(s.bytes.end(), p, p + field.size());
    s.bytes.push_back(0);
    return field;
  }
  const uint8_t* start = s.input + s.cursor;
  const void* nul = bytesLeft(s) ? std::memchr(start, 0, bytesLeft(s)) : nullptr;
  if (nul == nullptr) {
    s.failed = true;
    s.cursor = s.inputSize;
    return {};
  }
  size_t length = size_t(static_cast<const uint8_t*>(nul) - start);
  std::string_view v(reinterpret_cast<const char*>(start), length);
  s.cursor += length + 1;
  if (s.storing && !s.failed) field.assign(v);
  return v;
}

void appendRaw(SaveStream& s, std::string_view raw) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(raw.data());
  s.bytes.insert(s.bytes.end(), p, p + raw.size());
}
