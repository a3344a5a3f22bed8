// LZSS coding of archive entries (kind 2): a 256-byte ring, one flag bit per
// token, 8-bit literals and copies of (8-bit ring position, 4-bit length).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t kLzssRingSize = 256;   // bytes in the ring
constexpr uint32_t kLzssRingStart = 239;  // first write position; 0..238 start as spaces
constexpr uint32_t kLzssMinCopy = 2;      // a copy of length code 0
constexpr uint32_t kLzssMaxCopy = 17;     // a copy of length code 15

// Largest output `storedLength` input bytes can possibly decode to (every token
// a 13-bit copy of 17 bytes); callers cap lying unpacked lengths with it.
size_t lzssMaxDecodedSize(size_t storedLength);

// Decodes `storedLength` bytes into `output` and returns the number of bytes
// decoded. Decoding stops when the input runs out (a token cut off by the end
// is dropped) or the output is full. Never reads or writes outside the two
// spans, and any input is acceptable; bytes of `output` past the returned
// count may have been used as scratch.
size_t lzssDecode(const uint8_t* input, size_t storedLength, uint8_t* output, size_t outputCapacity);

// Decodes into `output`, sized to what was decoded: at most `unpackedLength`
// bytes, and never more than the input can hold, so a lying length cannot make
// it allocate without bound.
void lzssDecode(const uint8_t* input, size_t storedLength, size_t unpackedLength, std::vector<uint8_t>& output);

// Encodes `size` bytes so that lzssDecode with an output capacity of `size`
// gives them back exactly. The output replaces `output`.
void lzssEncode(const uint8_t* input, size_t size, std::vector<uint8_t>& output);
