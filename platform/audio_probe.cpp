// Measuring sound files without a device: the kind is told by its first bytes
// (as SDL_mixer tells it), WAV headers are read by our own bounded reader,
// Ogg, FLAC, MP3 and AIFF are probed by libavformat, MIDI is checked by its header.
extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/audio_state.h"
#include "platform/wav.h"

namespace plat {
namespace {

constexpr size_t kMagicBytes = 12;
constexpr size_t kMidiHeadBytes = 256;        // the header chunk and the first track's id
constexpr uint32_t kMidiHeaderMinBytes = 6;   // format, track count, division
constexpr double kMsTolerance = 1e-6;         // container durations are exact rationals turned into doubles

enum class Kind { Unknown, Wav, Ogg, Flac, Mp3, Aiff, Midi };

struct Magic {
  Kind kind;
  const char* bytes;       // at offset 0
  const char* demuxer;     // libavformat's name for it (null: not probed there)
};
constexpr Magic kMagics[] = {
    {Kind::Wav, "RIFF", nullptr}, {Kind::Ogg, "OggS", "ogg"},   {Kind::Flac, "fLaC", "flac"},
    {Kind::Mp3, "ID3", "mp3"},    {Kind::Aiff, "FORM", "aiff"}, {Kind::Midi, "MThd", nullptr},
};

const Magic* findMagic(const uint8_t* head, size_t size) {
  for (const Magic& m : kMagics) {
    size_t n = std::strlen(m.bytes);
    if (size >= n && std::memcmp(head, m.bytes, n) == 0) return &m;
  }
  // An MP3 without a tag starts with a frame's sync bits.
  static const Magic kBareMp3 = {Kind::Mp3, "", "mp3"};
  if (size >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0) return &kBareMp3;
  return nullptr;
}

bool fail(std::string& error, const std::string& hostPath, const std::string& why) {
  error = "cannot decode " + hostPath + ": " + why;
  return false;
}

// Reads up to `limit` bytes of the file's start and the whole file's size.
bool readHead(const std::string& hostPath, size_t limit, std::vector<uint8_t>& head, uint64_t& fileSize) {
  std::ifstream in(hostPath, std::ios::binary | std::ios::ate);
  if (!in) return false;
  fileSize = uint64_t(in.tellg());
  in.seekg(0);
  head.resize(fileSize < limit ? size_t(fileSize) : limit);
  in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
  head.resize(size_t(in.gcount()));
  return true;
}

bool probeWav(const std::string& hostPath, AudioProbe& out, std::string& error) {
  std::vector<uint8_t> head;
  uint64_t fileSize = 0;
  if (!readHead(hostPath, kWavHeadBytes, head, fileSize)) return fail(error, hostPath, "unreadable");
  WavInfo info;
  std::string why;
  if (!readWavHeader(head.data(), head.size(), fileSize, info, why)) return fail(error, hostPath, why);
  out.lengthMs = wavLengthMs(info);
  return true;
}

// Duration of the best audio stream, by libavformat's reading of the container.
bool probeContainer(const std::string& hostPath, const char* demuxer, AudioProbe& out, std::string& error) {
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, hostPath.c_str(), av_find_input_format(demuxer), nullptr) < 0) {
    return fail(error, hostPath, std::string("not a readable ") + demuxer + " stream");
  }
  bool ok = false;
  const AVCodec* codec = nullptr;
  int index = avformat_find_stream_info(ctx, nullptr) < 0 ? -1
              : av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (index < 0 || codec == nullptr) {
    fail(error, hostPath, "no sound stream that decodes");
  } else {
    const AVStream* st = ctx->streams[index];
    double seconds = st->duration > 0 ? double(st->duration) * av_q2d(st->time_base)
                     : ctx->duration > 0 ? double(ctx->duration) / AV_TIME_BASE : 0.0;
    out.lengthMs = uint32_t(std::ceil(seconds * 1000.0 - kMsTolerance));  // rounded up, as WAV lengths
    ok = out.lengthMs > 0 || fail(error, hostPath, "no sound data");
  }
  avformat_close_input(&ctx);
  return ok;
}

uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// A Standard MIDI File's header and the start of its first track. FluidSynth
// takes anything and plays a damaged file as silence, so this is the check.
bool probeMidi(const std::string& hostPath, std::string& error) {
  std::vector<uint8_t> head;
  uint64_t fileSize = 0;
  if (!readHead(hostPath, kMidiHeadBytes, head, fileSize)) return fail(error, hostPath, "unreadable");
  if (head.size() < 8 + kMidiHeaderMinBytes) return fail(error, hostPath, "truncated MIDI header");
  uint32_t len = be32(&head[4]);
  uint16_t format = be16(&head[8]), tracks = be16(&head[10]), division = be16(&head[12]);
  if (len < kMidiHeaderMinBytes || format > 2 || tracks == 0 || division == 0) return fail(error, hostPath, "invalid MIDI header");
  uint64_t track = 8ull + len;
  if (track + 4 > head.size() || std::memcmp(&head[size_t(track)], "MTrk", 4) != 0) return fail(error, hostPath, "no MIDI track");
  return true;
}

}  // namespace

bool probeAudio(const std::string& hostPath, bool music, AudioProbe& out, std::string& error) {
  out = AudioProbe{};
  std::vector<uint8_t> head;
  uint64_t fileSize = 0;
  if (!readHead(hostPath, kMagicBytes, head, fileSize)) {
    error = "cannot open " + hostPath;
    return false;
  }
  const Magic* magic = findMagic(head.data(), head.size());
  if (magic == nullptr) return fail(error, hostPath, "not a sound file this program plays");
  if (magic->kind == Kind::Wav) return probeWav(hostPath, out, error);
  if (magic->kind == Kind::Midi) {
    // The synthesiser alone knows how long a piece lasts; it plays until stopped.
    if (!music) return fail(error, hostPath, "MIDI plays only as music");
    return probeMidi(hostPath, error);
  }
  return probeContainer(hostPath, magic->demuxer, out, error);
}

}  // namespace plat
