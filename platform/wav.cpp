// The bounded RIFF WAVE header reader: every read is checked against the bytes
// at hand, every size against the file, so a lying or damaged header gives a
// reason and never reads outside the buffer.
#include "platform/wav.h"

#include <cstring>

namespace plat {
namespace {

constexpr size_t kRiffHeaderBytes = 12;     // "RIFF", size, "WAVE"
constexpr size_t kChunkHeaderBytes = 8;     // id, size
constexpr uint32_t kFmtMinBytes = 16;       // the PCM format description
constexpr uint32_t kFmtAdpcmBytes = 20;     // ... with the samples-per-block field
constexpr uint32_t kFmtExtensibleBytes = 40;
constexpr uint16_t kMaxChannels = 8;
constexpr uint32_t kMaxRate = 384000;
constexpr uint16_t kCodingExtensible = 0xFFFE;

enum class Framing { Linear, MsAdpcm, ImaAdpcm };

// The codings SDL_mixer decodes, with the sample sizes it accepts.
struct Coding {
  uint16_t tag;
  const char* name;
  Framing framing;
  uint16_t bits[4];  // accepted bits per sample, 0-terminated
};
constexpr Coding kCodings[] = {
    {0x0001, "PCM", Framing::Linear, {8, 16, 24, 32}},
    {0x0002, "MS ADPCM", Framing::MsAdpcm, {4, 0}},
    {0x0003, "IEEE float", Framing::Linear, {32, 0}},
    {0x0006, "A-law", Framing::Linear, {8, 0}},
    {0x0007, "mu-law", Framing::Linear, {8, 0}},
    {0x0011, "IMA ADPCM", Framing::ImaAdpcm, {4, 0}},
};

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

const Coding* findCoding(uint16_t tag) {
  for (const Coding& c : kCodings) if (c.tag == tag) return &c;
  return nullptr;
}

bool fail(std::string& error, const std::string& why) {
  error = why;
  return false;
}

// Reads the format description (the chunk body lies within [body, body+len) ∩ buffer).
bool readFmt(const uint8_t* data, size_t size, uint64_t body, uint32_t len, WavInfo& out, std::string& error) {
  if (len < kFmtMinBytes) return fail(error, "fmt chunk too short");
  if (body + kFmtMinBytes > size) return fail(error, "truncated fmt chunk");
  const uint8_t* f = data + body;
  out.coding = le16(f);
  out.channels = le16(f + 2);
  out.rate = le32(f + 4);
  out.blockAlign = le16(f + 12);
  out.bitsPerSample = le16(f + 14);
  if (len >= kFmtAdpcmBytes && body + kFmtAdpcmBytes <= size) out.samplesPerBlock = le16(f + 18);
  if (out.coding == kCodingExtensible) {
    if (len < kFmtExtensibleBytes || body + kFmtExtensibleBytes > size) return fail(error, "truncated extensible fmt chunk");
    out.coding = le16(f + 24);  // the first two bytes of the sub-format GUID are the tag
  }
  return true;
}

bool checkShape(const WavInfo& w, const Coding& c, std::string& error) {
  if (w.channels == 0 || w.channels > kMaxChannels) return fail(error, "unsupported channel count " + std::to_string(w.channels));
  if (w.rate == 0 || w.rate > kMaxRate) return fail(error, "unsupported sample rate " + std::to_string(w.rate));
  bool bitsOk = false;
  for (uint16_t b : c.bits) bitsOk = bitsOk || (b != 0 && b == w.bitsPerSample);
  if (!bitsOk) return fail(error, std::string(c.name) + " with " + std::to_string(w.bitsPerSample) + " bits per sample");
  uint32_t frameBytes = uint32_t(w.channels) * w.bitsPerSample / 8;
  if (c.framing == Framing::Linear && w.blockAlign < frameBytes) return fail(error, "invalid block alignment");
  if (c.framing != Framing::Linear && (w.blockAlign == 0 || w.samplesPerBlock == 0)) return fail(error, "invalid ADPCM block shape");
  return true;
}

// Frames held by the data: whole blocks, plus what a cut last block still decodes.
uint64_t countFrames(const WavInfo& w, const Coding& c) {
  uint64_t blocks = w.dataBytes / w.blockAlign, rest = w.dataBytes % w.blockAlign;
  if (c.framing == Framing::Linear) return blocks;
  uint64_t partial = 0;
  if (c.framing == Framing::MsAdpcm) {
    uint64_t head = 7ull * w.channels;  // predictor, delta and two samples per channel
    if (rest >= head) partial = 2 + (rest - head) * 2 / w.channels;
  } else {
    uint64_t head = 4ull * w.channels;  // one sample and the step index per channel
    if (rest >= head) partial = 1 + (rest - head) / head * 8;
  }
  return blocks * w.samplesPerBlock + (partial < w.samplesPerBlock ? partial : w.samplesPerBlock);
}

}  // namespace

bool readWavHeader(const uint8_t* data, size_t size, uint64_t fileSize, WavInfo& out, std::string& error) {
  out = WavInfo{};
  if (size > kWavHeadBytes) size = kWavHeadBytes;
  if (fileSize < size) fileSize = size;
  if (size < kRiffHeaderBytes || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    return fail(error, "not a RIFF WAVE file");
  }
  bool haveFmt = false;
  uint64_t pos = kRiffHeaderBytes;
  for (;;) {
    if (pos + kChunkHeaderBytes > size) return fail(error, haveFmt ? "no data chunk" : "no fmt chunk");
    const uint8_t* id = data + pos;
    uint32_t len = le32(data + pos + 4);
    uint64_t body = pos + kChunkHeaderBytes;
    if (std::memcmp(id, "data", 4) == 0) {
      if (!haveFmt) return fail(error, "data chunk before the fmt chunk");
      out.dataOffset = body;
      out.dataBytes = body >= fileSize ? 0 : len < fileSize - body ? len : fileSize - body;
      break;
    }
    if (std::memcmp(id, "fmt ", 4) == 0 && !haveFmt) {
      if (!readFmt(data, size, body, len, out, error)) return false;
      haveFmt = true;
    }
    pos = body + len + (len & 1);  // chunks are padded to even sizes
  }
  const Coding* coding = findCoding(out.coding);
  if (coding == nullptr) return fail(error, "unsupported WAVE coding " + std::to_string(out.coding));
  if (!checkShape(out, *coding, error)) return false;
  out.frames = countFrames(out, *coding);
  if (out.frames == 0) return fail(error, "no sound data");
  return true;
}

uint32_t wavLengthMs(const WavInfo& info) {
  if (info.rate == 0) return 0;
  // Rounded up: a sound is not over before its last frame has been heard.
  uint64_t ms = info.frames / info.rate * 1000 + (info.frames % info.rate * 1000 + info.rate - 1) / info.rate;
  return ms > UINT32_MAX ? UINT32_MAX : uint32_t(ms);
}

}  // namespace plat
