// Tests of the LZSS decoder and encoder (archive entries of kind 2).
#include "archive/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A token of a hand-written stream: a literal byte, or a copy (ring position, length code).
struct Token {
  bool literal;
  uint32_t a;  // the byte, or the ring position
  uint32_t b;  // the length code (copies only)
};

Bytes packTokens(const std::vector<Token>& tokens, int32_t extraZeroBits = 0) {
  Bytes out;
  uint64_t bits = 0;
  int32_t count = 0;
  auto put = [&](uint32_t v, int32_t width) {
    for (int32_t i = width - 1; i >= 0; --i) {
      bits = (bits << 1) | ((v >> i) & 1);
      if (++count == 8) out.push_back(uint8_t(bits)), bits = 0, count = 0;
    }
  };
  for (const Token& t : tokens) {
    if (t.literal) put(0x100 | t.a, 9);
    else put((t.a << 4) | t.b, 13);
  }
  put(0, extraZeroBits);
  if (count > 0) out.push_back(uint8_t(bits << (8 - count)));
  return out;
}

Bytes decode(const Bytes& in, size_t capacity) {
  Bytes out(capacity, 0xEE);
  out.resize(lzssDecode(in.data(), in.size(), out.data(), out.size()));
  return out;
}

struct DecodeCase {
  const char* name;
  Bytes input;
  size_t capacity;
  Bytes expected;
};

TEST(LzssDecode, HandWrittenStreams) {
  const std::vector<DecodeCase> cases = {
      // A literal, then a copy from ring position 239 with L = 2; the two spare
      // bits start a token the end cuts off.
      {"literal_then_copy", {0xA0, 0xBB, 0xC8}, 64, Bytes(5, 0x41)},
      {"copy_from_0_reads_spaces", packTokens({{false, 0, 3}}), 64, Bytes(5, 0x20)},
      {"copy_from_250_reads_zeros", packTokens({{false, 250, 0}}), 64, Bytes(2, 0x00)},
      // The third byte comes from position 239, which the copy's first byte has just overwritten.
      {"copy_reads_its_own_first_byte", packTokens({{false, 237, 1}}), 64, Bytes(3, 0x20)},
      {"copy_from_255_wraps_to_0", packTokens({{false, 255, 1}}), 64, {0x00, 0x20, 0x20}},
      // Write position minus 1 with L = 15 repeats the last byte 17 times.
      {"copy_repeats_last_byte", packTokens({{true, 'x', 0}, {false, 239, 15}}), 64, Bytes(18, 'x')},
      {"copy_of_fresh_literals", packTokens({{true, 'a', 0}, {true, 'b', 0}, {false, 239, 2}}), 64,
       {'a', 'b', 'a', 'b', 'a', 'b'}},
      {"output_capped_at_capacity", {0xA0, 0xBB, 0xC8}, 3, Bytes(3, 0x41)},
      {"zero_capacity", {0xA0, 0xBB, 0xC8}, 0, {}},
      {"empty_input", {}, 64, {}},
      {"lone_literal_without_tail", packTokens({{true, 'q', 0}}), 64, {'q'}},
      // Seven spare zero bits after a literal: a copy flag with too few bits behind it.
      {"cut_off_copy_dropped", packTokens({{true, 'q', 0}}, 7), 64, {'q'}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.input, c.capacity), c.expected);
  }
}

// After the first 256 bytes every ring position has been written, so a copy
// from the current write position reads the byte written 256 bytes earlier.
TEST(LzssDecode, CopyAfterTheRingWrapsReadsOutputNotInitialRing) {
  std::vector<Token> tokens;
  for (uint32_t i = 0; i < 256; ++i) tokens.push_back({true, i, 0});
  // 256 literals: the write position is back at 239, holding output byte 0.
  tokens.push_back({false, 239, 2});
  Bytes expected;
  for (uint32_t i = 0; i < 256; ++i) expected.push_back(uint8_t(i));
  for (uint8_t v : {0, 1, 2, 3}) expected.push_back(v);
  EXPECT_EQ(decode(packTokens(tokens), 1000), expected);
}

Bytes sample(const std::string& kind, size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) {
    if (kind == "zeros") out[i] = 0;
    else if (kind == "random") out[i] = uint8_t(rng());
    else if (kind == "spaces_first") out[i] = i < 40 ? ' ' : uint8_t('a' + i % 3);
    else if (kind == "period_256") out[i] = i < 256 ? uint8_t(rng()) : out[i - 256];
    else if (kind == "period_257") out[i] = i < 257 ? uint8_t(rng()) : out[i - 257];
    else if (kind == "period_255") out[i] = i < 255 ? uint8_t(rng()) : out[i - 255];
    else out[i] = "the quick brown fox jumps "[rng() % 26 % (rng() % 5 + 2)];  // text-like
  }
  return out;
}

TEST(LzssRoundTrip, EncoderOutputDecodesToTheSameBytes) {
  struct Case {
    const char* kind;
    size_t size;
  };
  const std::vector<Case> cases = {{"zeros", 0},       {"zeros", 1},          {"random", 2},
                                   {"zeros", 100000},  {"random", 70000},     {"text", 200000},
                                   {"spaces_first", 500}, {"period_256", 5000}, {"period_255", 5000},
                                   {"period_257", 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.size));
    Bytes original = sample(c.kind, c.size, 7);
    Bytes coded;
    lzssEncode(original.data(), original.size(), coded);
    EXPECT_LE(coded.size(), original.size() + original.size() / 8 + 1);
    Bytes back;
    lzssDecode(coded.data(), coded.size(), original.size(), back);
    ASSERT_EQ(back, original);
    // A smaller output buffer receives exactly the first bytes, and nothing past its end.
    size_t half = original.size() / 2 + 3;
    lzssDecode(coded.data(), coded.size(), half, back);
    EXPECT_EQ(back, Bytes(original.begin(), original.begin() + long(std::min(half, original.size()))));
  }
}

TEST(LzssRoundTrip, RepetitiveDataShrinks) {
  Bytes zeros = sample("zeros", 100000, 1), text = sample("text", 100000, 1), coded;
  lzssEncode(zeros.data(), zeros.size(), coded);
  EXPECT_LT(coded.size(), zeros.size() / 10);
  lzssEncode(text.data(), text.size(), coded);
  EXPECT_LT(coded.size(), text.size() * 3 / 4);
}

// A stream cut short decodes to a prefix of the original: nothing invented, nothing read past the cut.
TEST(LzssDecode, TruncatedStreamGivesAPrefix) {
  Bytes original = sample("text", 3000, 3), coded;
  lzssEncode(original.data(), original.size(), coded);
  for (size_t cut = 0; cut <= coded.size(); ++cut) {
    Bytes part(coded.begin(), coded.begin() + long(cut));
    Bytes back;
    lzssDecode(part.data(), part.size(), original.size(), back);
    ASSERT_LE(back.size(), original.size()) << "cut " << cut;
    ASSERT_TRUE(std::equal(back.begin(), back.end(), original.begin())) << "cut " << cut;
    if (cut == coded.size()) {
      EXPECT_EQ(back.size(), original.size());
    }
  }
}

// An unpacked length that lies (4 GB for a 3-byte entry) must not size the output.
TEST(LzssDecode, LyingUnpackedLengthIsBoundedByTheInput) {
  const Bytes input = {0xA0, 0xBB, 0xC8};
  Bytes out;
  lzssDecode(input.data(), input.size(), 0xFFFFFFFFu, out);
  EXPECT_EQ(out, Bytes(5, 0x41));
  EXPECT_LE(out.capacity(), lzssMaxDecodedSize(input.size()));
  Bytes all1(1000, 0x00);  // every token a 17-byte copy: the most output per bit
  lzssDecode(all1.data(), all1.size(), 0xFFFFFFFFu, out);
  EXPECT_LE(out.size(), lzssMaxDecodedSize(all1.size()));
  EXPECT_EQ(out.size(), 1000 * 8 / 13 * 2);  // L = 0 copies of 2 bytes each
}

}  // namespace
