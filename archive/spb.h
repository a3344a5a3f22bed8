// SPB picture coding (entries of kind 1 and loose .spb files): three colour
// planes, each walked in serpentine order as small deltas in groups of four.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/bitmap.h"

constexpr int32_t kSpbMaxSide = 65535;          // the sizes are 16-bit fields
constexpr int64_t kSpbMaxPixels = 1ll << 26;    // refuse pictures above 64 Mpixel (192 MB)

// Decodes an SPB stream into a new 24-bit picture. A stream
// that ends early still gives a picture: the missing bits read as zero, which
// repeats the last value of the plane being decoded. Returns false with a
// reason only when there is no usable size (fewer than 4 bytes, a zero side,
// or more than kSpbMaxPixels). `truncated`, when given, tells whether the
// stream ended before the picture was complete.
bool spbDecode(const uint8_t* data, size_t size, Bitmap& picture, std::string& error, bool* truncated = nullptr);

// Encodes a 24-bit picture (sides 1..65535) so that spbDecode gives back the
// same pixels. Returns false with a reason for other bit counts or sizes.
bool spbEncode(const Bitmap& picture, std::vector<uint8_t>& output, std::string& error);
