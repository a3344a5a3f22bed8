// The save stream: one transfer routine writes the snapshot and reads a save
// file back, so writer and reader can never disagree on the field order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Integers are int32 little-endian; strings are their bytes and a NUL.
//
// Writing appends to `bytes`. Reading takes from `input` and never reads past
// its end: a field the input cannot complete (too few bytes, a string without
// its NUL) marks the stream failed, reads as 0 or "" and leaves its field as
// it was. While `storing` is false a read only looks: no field changes, and
// every transfer returns what it read, so the same routine can walk a file
// once to check it and once more to apply it.
struct SaveStream {
  bool writing = true;
  bool storing = true;               // reading: store what is read into the fields
  bool failed = false;               // reading: the input ended inside a field
  std::vector<uint8_t> bytes;        // writing: everything written (kept allocated between snapshots)
  const uint8_t* input = nullptr;    // reading: the file's bytes
  size_t inputSize = 0;
  size_t cursor = 0;                 // reading: the next byte of input
};

// Empties the stream for writing (its buffer keeps its capacity).
void startWriting(SaveStream& s);
// Points the stream at `size` bytes to read; `storing` false only checks.
void startReading(SaveStream& s, const uint8_t* data, size_t size, bool storing);

// Transfers one int32: writing appends `field`; reading returns the next
// int32 and stores it into `field` when storing. Returns the value transferred.
int32_t transferInt(SaveStream& s, int32_t& field);
// Transfers one string the same way; the view is valid until the stream or
// `field` changes.
std::string_view transferString(SaveStream& s, std::string& field);
// Writing: appends `value`; reading: returns the next int32. For values that
// are not kept in an int32 field (a version, a colour component).
int32_t transferValue(SaveStream& s, int32_t value);

// Bytes of input not read yet.
size_t bytesLeft(const SaveStream& s);
// Writing only: appends raw bytes (no NUL), as the save string is stored.
void appendRaw(SaveStream& s, std::string_view raw);
