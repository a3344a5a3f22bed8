// LZSS decoder and encoder for archive entries of kind 2.
#include "archive/lzss.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint8_t kLzssFill = 0x20;            // ring positions 0..238 before decoding
constexpr int32_t kLiteralBits = 9;            // flag + byte
constexpr int32_t kCopyBits = 13;              // flag + position + length
constexpr uint32_t kHashSize = 1u << 12;       // encoder: chains of positions by two-byte prefix
constexpr int32_t kMaxChainSteps = 96;         // encoder: candidates tried per position
constexpr size_t kCopyChunkRoom = 24;          // output room the chunked copy may touch
constexpr int32_t kTokensPerRefill = 4;        // 4 × 13 bits fit in the 56 a refill guarantees

// The ring as it is before a decode, for copies that reach back before the first output byte.
uint8_t initialRingByte(uint32_t position) { return position < kLzssRingStart ? kLzssFill : 0; }

uint64_t loadBigEndian64(const uint8_t* p) {
  return (uint64_t(p[0]) << 56) | (uint64_t(p[1]) << 48) | (uint64_t(p[2]) << 40) | (uint64_t(p[3]) << 32) |
         (uint64_t(p[4]) << 24) | (uint64_t(p[5]) << 16) | (uint64_t(p[6]) << 8) | uint64_t(p[7]);
}

// Bits of the input, most significant first, held at the top of a 64-bit word.
// Bits below `count` are either zero or the true following stream bits, so an
// eight-byte load may be OR-ed in at any time.
struct BitWindow {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;     // next byte not yet in `bits`
  uint64_t bits = 0;  // valid bits at the top
  int32_t count = 0;  // number of valid bits

  // After a refill either count >= 56 or the input is used up, so a count
  // below 13 is exactly what the stream has left.
  void refill() {
    if (size - pos >= 8) {
      bits |= loadBigEndian64(data + pos) >> count;
      int32_t taken = (63 - count) >> 3;
      pos += size_t(taken);
      count += taken * 8;
      return;
    }
    while (count <= 56 && pos < size) {
      bits |= uint64_t(data[pos++]) << (56 - count);
      count += 8;
    }
  }
};

// Copy for the first 256 output bytes, where the source may still be the initial ring.
void copyNearStart(uint8_t* output, size_t at, size_t distance, uint32_t ringPos, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    size_t back = at + i;
    output[at + i] = back >= distance ? output[back - distance] : initialRingByte((ringPos + uint32_t(i)) & 0xFF);
  }
}

// Emits the bytes of a copy token (its 12 bits below the flag: ring position,
// length code) at `written`, at most `room` of them; returns how many.
size_t copyToken(uint8_t* output, size_t written, size_t room, uint32_t token) {
  uint32_t ringPos = (token >> 4) & 0xFF;
  size_t length = size_t(token & 0xF) + kLzssMinCopy;
  // The ring position of output byte k is (239 + k) mod 256, so a copy from
  // ring position P reads the output 1..256 bytes back.
  size_t distance = (written + kLzssRingStart - ringPos) & 0xFF;
  if (distance == 0) distance = kLzssRingSize;
  if (written >= distance && distance >= 8 && room >= kCopyChunkRoom) {
    // Far enough back and away from the end: whole 8-byte chunks, since each
    // chunk reads only bytes written before it. Bytes past `length` are
    // scratch that the following tokens overwrite.
    const uint8_t* from = output + written - distance;
    uint8_t* to = output + written;
    std::memcpy(to, from, 8);
    std::memcpy(to + 8, from + 8, 8);
    if (length > 16) std::memcpy(to + 16, from + 16, 8);
    return length;
  }
  length = std::min(length, room);
  if (written < distance) {
    copyNearStart(output, written, distance, ringPos, length);
  } else {
    const uint8_t* from = output + written - distance;
    uint8_t* to = output + written;
    // Byte by byte on purpose: a close copy repeats bytes it has just written.
    for (size_t i = 0; i < length; ++i) to[i] = from[i];
  }
  return length;
}

// Writes bits most significant first; the last byte is padded with zeros.
struct BitWriter {
  std::vector<uint8_t>& out;
  uint64_t bits = 0;  // pending bits, right-aligned
  int32_t count = 0;  // number of pending bits

  void put(uint32_t value, int32_t width) {
    bits = (bits << width) | value;
    count += width;
    while (count >= 8) {
      count -= 8;
      out.push_back(uint8_t(bits >> count));
    }
  }
  void finish() {
    if (count > 0) out.push_back(uint8_t(bits << (8 - count)));
    count = 0;
  }
};

// Prefixes that share a chain are told apart by the match comparison itself.
uint32_t prefixHash(const uint8_t* p) { return ((uint32_t(p[0]) << 4) ^ p[1]) & (kHashSize - 1); }

}  // namespace

size_t lzssMaxDecodedSize(size_t storedLength) {
  return (storedLength / kCopyBits * 8 + 8) * kLzssMaxCopy;
}

size_t lzssDecode(const uint8_t* input, size_t storedLength, uint8_t* output, size_t outputCapacity) {
  BitWindow in{input, storedLength};
  size_t written = 0;
  // Bulk: one refill gives at least 56 bits, enough for four tokens, while
  // the output has room for four chunked copies.
  while (storedLength - in.pos >= 8 && outputCapacity - written >= kTokensPerRefill * kCopyChunkRoom) {
    in.refill();
    for (int32_t t = 0; t < kTokensPerRefill; ++t) {
      if (in.bits >> 63) {
        output[written++] = uint8_t(in.bits >> 55);
        in.bits <<= kLiteralBits;
        in.count -= kLiteralBits;
      } else {
        uint32_t token = uint32_t(in.bits >> 51);
        in.bits <<= kCopyBits;
        in.count -= kCopyBits;
        written += copyToken(output, written, outputCapacity - written, token);
      }
    }
  }
  // Tail: token by token, checking the input and the output each time.
  while (written < outputCapacity) {
    if (in.count < kCopyBits) {
      in.refill();
      // Near the end only a literal may still fit; anything shorter is a cut-off token.
      if (in.count < kCopyBits && (in.count < kLiteralBits || (in.bits >> 63) == 0)) break;
    }
    if (in.bits >> 63) {
      output[written++] = uint8_t(in.bits >> 55);
      in.bits <<= kLiteralBits;
      in.count -= kLiteralBits;
      continue;
    }
    uint32_t token = uint32_t(in.bits >> 51);
    in.bits <<= kCopyBits;
    in.count -= kCopyBits;
    written += copyToken(output, written, outputCapacity - written, token);
  }
  return written;
}

void lzssDecode(const uint8_t* input, size_t storedLength, size_t unpackedLength, std::vector<uint8_t>& output) {
  output.resize(std::min(unpackedLength, lzssMaxDecodedSize(storedLength)));
  output.resize(lzssDecode(input, storedLength, output.data(), output.size()));
}

// Greedy matching over hash chains of two-byte prefixes, limited to the
// 256-byte window the ring can reach.
void lzssEncode(const uint8_t* input, size_t size, std::vector<uint8_t>& output) {
  output.clear();
  output.reserve(size + size / 8 + 2);
  BitWriter writer{output};
  std::vector<int64_t> head(kHashSize, -1);
  std::array<int64_t, kLzssRingSize> previous;
  previous.fill(-1);
  auto insert = [&](size_t at) {
    if (at + 1 >= size) return;
    uint32_t h = prefixHash(input + at);
    previous[at & 0xFF] = head[h];
    head[h] = int64_t(at);
  };

  size_t at = 0;
  while (at < size) {
    size_t bestLength = 0, bestDistance = 0;
    size_t limit = std::min<size_t>(kLzssMaxCopy, size - at);
    if (limit >= kLzssMinCopy) {
      int64_t candidate = head[prefixHash(input + at)];
      for (int32_t step = 0; candidate >= 0 && at - size_t(candidate) <= kLzssRingSize && step < kMaxChainSteps;
           ++step) {
        size_t from = size_t(candidate);
        size_t length = 0;
        while (length < limit && input[from + length] == input[at + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = at - from;
          if (length == limit) break;
        }
        candidate = previous[from & 0xFF];
      }
    }
    if (bestLength >= kLzssMinCopy) {
      uint32_t ringPos = uint32_t(at + kLzssRingStart - bestDistance) & 0xFF;
      writer.put((ringPos << 4) | uint32_t(bestLength - kLzssMinCopy), kCopyBits);
      for (size_t i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      writer.put(0x100u | input[at], kLiteralBits);
      insert(at);
      ++at;
    }
  }
  writer.finish();
}
