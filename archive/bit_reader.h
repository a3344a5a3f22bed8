// MSB-first bit reader over a byte span, shared by the LZSS and SPB decoders.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads bits most significant first from a fixed span. It never touches a
// byte outside the span: once the span is used up every further bit is 0 and
// `exhausted` tells how much of the last read was real.
struct BitReader {
  const uint8_t* data = nullptr;  // first byte of the stream
  size_t size = 0;                // bytes in the stream
  size_t bytePos = 0;             // next byte to fetch
  uint32_t current = 0;           // byte being consumed
  int32_t bitsLeft = 0;           // unread bits of `current` (0 = fetch next)
  bool exhausted = false;         // a read wanted bits past the end of the span

  BitReader() = default;
  BitReader(const uint8_t* bytes, size_t count) : data(bytes), size(count) {}

  // Bits not yet read.
  uint64_t remainingBits() const { return uint64_t(size - bytePos) * 8 + uint64_t(bitsLeft); }

  // Reads one bit; 0 past the end.
  uint32_t readBit() {
    if (bitsLeft == 0) {
      if (bytePos >= size) {
        exhausted = true;
        return 0;
      }
      current = data[bytePos++];
      bitsLeft = 8;
    }
    --bitsLeft;
    return (current >> bitsLeft) & 1u;
  }

  // Reads `count` bits (0..32), first bit most significant; missing bits are 0.
  uint32_t readBits(int32_t count) {
    uint32_t value = 0;
    while (count > 0) {
      if (bitsLeft == 0) {
        if (bytePos >= size) {
          exhausted = true;
          return value << count;
        }
        current = data[bytePos++];
        bitsLeft = 8;
      }
      // Take as many bits of the current byte as the read still needs.
      int32_t take = count < bitsLeft ? count : bitsLeft;
      uint32_t bits = (current >> (bitsLeft - take)) & ((1u << take) - 1u);
      value = (value << take) | bits;
      bitsLeft -= take;
      count -= take;
    }
    return value;
  }
};
