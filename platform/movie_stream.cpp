// Demuxing and decoding of one stream of a movie file through FFmpeg, with
// the bounds that keep damaged or hostile files from hanging the player.
#include <chrono>
#include <filesystem>
#include <mutex>

#include "platform/movie_internal.h"

namespace plat {
namespace {

constexpr int64_t kProbeBytes = 4 << 20;            // bytes read to recognise the file and its streams
constexpr int64_t kAnalyzeMicroseconds = 5000000;   // movie time read to learn the streams' settings
constexpr int64_t kOpenTimeoutMs = 10000;           // real time opening (and the first frames) may take
constexpr int32_t kMaxPacketsWithoutFrame = 1024;   // a decoder that eats this many and gives nothing is stuck
constexpr int64_t kMaxMovieMs = int64_t(1) << 40;   // timestamps beyond this are damage, not time
constexpr int32_t kDecoderThreads = 1;              // the machine is shared with the engine and the mixer

int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// FFmpeg's I/O asks this between reads; a non-zero answer aborts the call.
int openTimedOut(void* opaque) {
  const MovieStream* s = static_cast<const MovieStream*>(opaque);
  return s->deadlineMs != 0 && steadyMs() > s->deadlineMs;
}

std::string describe(const std::string& hostPath, const char* what, int code) {
  if (code == AVERROR_EXIT) return hostPath + ": " + what + " (reading it took too long)";
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return hostPath + ": " + what + " (" + text + ")";
}

int64_t clampMs(int64_t ms) { return ms < -kMaxMovieMs ? -kMaxMovieMs : ms > kMaxMovieMs ? kMaxMovieMs : ms; }

// Finds the best stream of `type` and opens its decoder. False when there is
// none the installed libraries decode.
bool openDecoder(MovieStream& s, AVMediaType type) {
  const AVCodec* decoder = nullptr;
  int index = av_find_best_stream(s.format, type, -1, -1, &decoder, 0);
  if (index < 0 || decoder == nullptr) return false;
  AVStream* st = s.format->streams[index];
  s.codec = avcodec_alloc_context3(decoder);
  if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, st->codecpar) < 0) return false;
  s.codec->pkt_timebase = st->time_base;
  s.codec->thread_count = kDecoderThreads;
  if (avcodec_open2(s.codec, decoder, nullptr) < 0) return false;
  s.packet = av_packet_alloc();
  if (s.packet == nullptr) return false;
  // The other streams are read past, never handed out.
  for (unsigned i = 0; i < s.format->nb_streams; ++i) {
    s.format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  s.index = index;
  s.timeBase = st->time_base;
  return true;
}

// Sends the decoder its next packet of the stream, or the end of the input.
// False when there is nothing left to send.
bool feedDecoder(MovieStream& s) {
  while (!s.demuxEnded) {
    if (av_read_frame(s.format, s.packet) < 0) {
      s.demuxEnded = true;  // the end, or a read error: either way nothing more comes
      break;
    }
    bool ours = s.packet->stream_index == s.index;
    int sent = ours ? avcodec_send_packet(s.codec, s.packet) : 0;
    av_packet_unref(s.packet);
    if (!ours) continue;
    // Damaged packets are skipped; a stream of nothing but damage ends here.
    if (++s.packetsSinceFrame > kMaxPacketsWithoutFrame) {
      s.demuxEnded = true;
      break;
    }
    if (sent == 0 || sent == AVERROR(EAGAIN)) return true;
  }
  if (s.flushed) return false;
  s.flushed = true;
  avcodec_send_packet(s.codec, nullptr);
  return true;
}

}  // namespace

bool openStream(MovieStream& s, const std::string& hostPath, AVMediaType type, std::string& error) {
  s.format = avformat_alloc_context();
  if (s.format == nullptr) {
    error = hostPath + ": out of memory";
    return false;
  }
  s.format->probesize = kProbeBytes;
  s.format->max_analyze_duration = kAnalyzeMicroseconds;
  s.format->interrupt_callback.callback = openTimedOut;
  s.format->interrupt_callback.opaque = &s;
  s.deadlineMs = steadyMs() + kOpenTimeoutMs;
  int ret = avformat_open_input(&s.format, hostPath.c_str(), nullptr, nullptr);  // frees it on failure
  if (ret < 0) {
    s.format = nullptr;
    error = describe(hostPath, "not a movie", ret);
    return false;
  }
  ret = avformat_find_stream_info(s.format, nullptr);
  if (ret < 0) {
    closeStream(s);
    error = describe(hostPath, "no streams could be read", ret);
    return false;
  }
  int64_t start = s.format->start_time;
  s.originMs = start == AV_NOPTS_VALUE ? 0 : clampMs(av_rescale(start, 1000, AV_TIME_BASE));
  if (!openDecoder(s, type)) closeStream(s);  // a movie, without this kind of stream
  return true;
}

void closeStream(MovieStream& s) {
  avcodec_free_context(&s.codec);
  av_packet_free(&s.packet);
  avformat_close_input(&s.format);
  s = MovieStream{};
}

bool restartStream(MovieStream& s, const std::string& hostPath, AVMediaType type, std::string& error) {
  if (s.index < 0) return true;
  int64_t start = s.format->start_time == AV_NOPTS_VALUE ? 0 : s.format->start_time;
  if (av_seek_frame(s.format, -1, start, AVSEEK_FLAG_BACKWARD) >= 0) {
    avcodec_flush_buffers(s.codec);
    s.demuxEnded = s.flushed = s.drained = false;
    s.packetsSinceFrame = 0;
    return true;
  }
  return reopenStream(s, hostPath, type, error);
}

bool reopenStream(MovieStream& s, const std::string& hostPath, AVMediaType type, std::string& error) {
  closeStream(s);
  if (!openStream(s, hostPath, type, error)) return false;
  s.deadlineMs = 0;
  if (s.index >= 0) return true;
  error = hostPath + ": the stream is gone";
  return false;
}

bool decodeNextFrame(MovieStream& s, AVFrame* frame) {
  if (s.index < 0 || s.drained) return false;
  for (;;) {
    int ret = avcodec_receive_frame(s.codec, frame);
    if (ret == 0) {
      s.packetsSinceFrame = 0;
      return true;
    }
    // A damaged frame (any other error) is passed over like a damaged
    // packet: more input, within the same bound.
    if (ret == AVERROR_EOF || !feedDecoder(s)) {
      s.drained = true;
      return false;
    }
  }
}

int64_t frameTimeMs(const MovieStream& s, const AVFrame* frame, int64_t fallback) {
  int64_t pts = frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) return fallback;
  return clampMs(av_rescale_q(pts, s.timeBase, AVRational{1, 1000})) - s.originMs;
}

void quietLibraryLogs() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

bool checkMovieFile(const std::string& hostPath, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status st = fs::status(hostPath, ec);
  if (ec || !fs::exists(st)) {
    error = hostPath + ": no such file";
    return false;
  }
  if (!fs::is_regular_file(st)) {
    error = hostPath + ": not a file";
    return false;
  }
  uintmax_t size = fs::file_size(hostPath, ec);
  if (ec) {
    error = hostPath + ": cannot be read";
    return false;
  }
  if (size == 0) {
    error = hostPath + ": the file is empty";
    return false;
  }
  return true;
}

}  // namespace plat
