// Encodes generated pictures and sound into a movie file with FFmpeg's
// encoders and muxers: the demo game's movie, the tests' and benchmarks' files.
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

#include "platform/movie_internal.h"

namespace plat {
namespace {

// Each limit here is enforced only by checkSpec; the side and rate limits apply only when pictures
// are written.
constexpr int32_t kMaxWriteSide = 8192;          // pixels
constexpr int32_t kMaxWriteRate = 240;           // frames per second
// Becomes gop_size, so a key frame starts every 12th picture (frames 0, 12, 24 and so on); no
// B-frames are made.
constexpr int32_t kGopFrames = 12;               // a key frame this often: seeks and loops land near
// Serves three uses: how many frames of the spec's sound each writeAudioChunk asks for, the
// encoder frame size when the encoder takes any size or reports none, and the queue's starting
// capacity.
constexpr int32_t kDefaultAudioChunk = 1024;     // frames a packet for encoders that take any size
constexpr int64_t kAudioBitRate = 128000;        // bits per second
constexpr int32_t kMaxWriteAudioRate = 192000;   // samples per second

// Encoder settings that keep generated movies quick to make.
struct EncoderOption {
  const char* encoder;
  const char* name;
  const char* value;
};
// Matched by exact encoder name against the spec's codec name; any other encoder gets its library
// defaults.
constexpr EncoderOption kEncoderOptions[] = {
    {"libx264", "preset", "ultrafast"},   {"libx264", "tune", "zerolatency"},
    {"libvpx", "deadline", "realtime"},   {"libvpx", "cpu-used", "8"},
    {"libvpx-vp9", "deadline", "realtime"}, {"libvpx-vp9", "cpu-used", "8"},
};

// One per output stream. For pictures the time base is 1/frameRate, so nextPts is the picture
// number. For sound it is 1/sample_rate, so nextPts counts samples.
struct Encoder {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  int64_t nextPts = 0;  // in the codec's time base
};

// Owns every FFmpeg object of one write, so any early return from writeMovie frees whatever was
// set up. `spec` is a reference and must outlive the writer.
struct Writer {
  const MovieWriteSpec& spec;
  std::string path;
  AVFormatContext* format = nullptr;
  Encoder video, audio;
  SwsContext* scaler = nullptr;        // engine-layout BGR -> the encoder's pixel format
  std::vector<uint8_t> picture;        // one frame in the engine's layout
  std::vector<uint8_t> topDown;        // the same rows top-down, for swscale
  SwrContext* resampler = nullptr;     // 44.1 kHz stereo 16-bit -> the encoder's sound format
  AVAudioFifo* fifo = nullptr;         // resampled sound waiting for a whole encoder frame
  // Counted at the spec's input rate, before resampling; it also drives the interleaving in
  // writeMovie.
  int64_t audioWritten = 0;            // frames of the spec's sound taken so far
  AVPacket* packet = nullptr;
  bool fileOpen = false;

  explicit Writer(const MovieWriteSpec& s) : spec(s) {}
  // The free calls take null members, so a partly opened writer is torn down with the same code.
  ~Writer() {
    for (Encoder* e : {&video, &audio}) {
      avcodec_free_context(&e->codec);
      av_frame_free(&e->frame);
    }
    sws_freeContext(scaler);
    swr_free(&resampler);
    if (fifo) av_audio_fifo_free(fifo);
    av_packet_free(&packet);
    // Only a file this writer opened is closed; containers with AVFMT_NOFILE never get one.
    if (fileOpen) avio_closep(&format->pb);
    avformat_free_context(format);
  }
};

// Always returns false, so callers can write `return fail(...)` or `ok || fail(...)`. The
// library's reason is added only for a negative code; the default 0 adds none.
bool fail(std::string& error, const Writer& w, const std::string& what, int code = 0) {
  error = w.path + ": " + what;
  if (code < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    error += std::string(" (") + text + ")";
  }
  return false;
}

void applyEncoderOptions(AVCodecContext* c, const std::string& name) {
  for (const EncoderOption& o : kEncoderOptions) {
    if (name == o.encoder) av_opt_set(c->priv_data, o.name, o.value, 0);
  }
}

// Opens an encoder and its stream; the caller has filled the codec's settings.
bool openEncoder(Writer& w, Encoder& e, const AVCodec* codec, const std::string& name, std::string& error) {
  // This must be set before avcodec_open2; containers that want global headers then get the
  // codec's setup data in the file header.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  applyEncoderOptions(e.codec, name);
  int ret = avcodec_open2(e.codec, codec, nullptr);
  if (ret < 0) return fail(error, w, "the encoder " + name + " refuses the settings", ret);
  e.stream = avformat_new_stream(w.format, nullptr);
  if (e.stream == nullptr || avcodec_parameters_from_context(e.stream->codecpar, e.codec) < 0) {
    return fail(error, w, "cannot add a stream");
  }
  // The muxer may still change this in avformat_write_header, which is why drainEncoder rescales
  // each packet.
  e.stream->time_base = e.codec->time_base;
  e.frame = av_frame_alloc();
  return e.frame != nullptr || fail(error, w, "out of memory");
}

// Picks YUV420P when the encoder lists it or lists nothing; otherwise it takes the encoder's first
// listed format.
AVPixelFormat pickPixelFormat(const AVCodec* codec) {
  if (codec->pix_fmts == nullptr) return AV_PIX_FMT_YUV420P;
  for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
    if (*p == AV_PIX_FMT_YUV420P) return *p;
  }
  return codec->pix_fmts[0];
}

bool setUpVideo(Writer& w, std::string& error) {
  const MovieWriteSpec& s = w.spec;
  const AVCodec* codec = avcodec_find_encoder_by_name(s.videoCodec.c_str());
  if (codec == nullptr || codec->type != AVMEDIA_TYPE_VIDEO) return fail(error, w, "no video encoder " + s.videoCodec);
  Encoder& e = w.video;
  e.codec = avcodec_alloc_context3(codec);
  if (e.codec == nullptr) return fail(error, w, "out of memory");
  e.codec->width = s.width;
  e.codec->height = s.height;
  e.codec->time_base = AVRational{1, s.frameRate};
  e.codec->framerate = AVRational{s.frameRate, 1};
  e.codec->pix_fmt = pickPixelFormat(codec);
  e.codec->gop_size = kGopFrames;
  e.codec->max_b_frames = 0;
  if (s.videoBitRate > 0) e.codec->bit_rate = s.videoBitRate;
  if (!openEncoder(w, e, codec, s.videoCodec, error)) return false;
  e.frame->format = e.codec->pix_fmt;
  e.frame->width = s.width;
  e.frame->height = s.height;
  if (av_frame_get_buffer(e.frame, 0) < 0) return fail(error, w, "out of memory");
  w.scaler = sws_getContext(s.width, s.height, AV_PIX_FMT_BGR24, s.width, s.height, e.codec->pix_fmt, SWS_BICUBIC,
                            nullptr, nullptr, nullptr);
  if (w.scaler == nullptr) return fail(error, w, "no conversion to the encoder's pictures");
  // Rows of 24-bit pixels are padded to a multiple of 4 bytes. For width 3: 72 bits plus 31,
  // divided by 32, gives 3 words, so the stride is 12 bytes, not 9.
  int32_t stride = ((s.width * 24 + 31) / 32) * 4;
  // The engine's layout is bottom-up; `topDown` holds the same bytes in reverse row order.
  w.picture.assign(size_t(stride) * size_t(s.height), 0);
  w.topDown.assign(size_t(stride) * size_t(s.height), 0);
  return true;
}

// The rate the encoder supports nearest to the one asked for.
int pickSampleRate(const AVCodec* codec, int wanted) {
  if (codec->supported_samplerates == nullptr) return wanted;
  int best = codec->supported_samplerates[0];
  for (const int* r = codec->supported_samplerates; *r != 0; ++r) {
    if (std::abs(*r - wanted) < std::abs(best - wanted)) best = *r;
  }
  return best;
}

bool setUpAudio(Writer& w, std::string& error) {
  const MovieWriteSpec& s = w.spec;
  const AVCodec* codec = avcodec_find_encoder_by_name(s.audioCodec.c_str());
  if (codec == nullptr || codec->type != AVMEDIA_TYPE_AUDIO) return fail(error, w, "no audio encoder " + s.audioCodec);
  Encoder& e = w.audio;
  e.codec = avcodec_alloc_context3(codec);
  if (e.codec == nullptr) return fail(error, w, "out of memory");
  e.codec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  // The spec's audioRate only picks the encoder's rate (0 means kMovieAudioRate). The sound fed in
  // is always kMovieAudioRate stereo 16-bit, and the resampler below bridges the two.
  e.codec->sample_rate = pickSampleRate(codec, s.audioRate > 0 ? s.audioRate : kMovieAudioRate);
  e.codec->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
  e.codec->bit_rate = kAudioBitRate;
  e.codec->time_base = AVRational{1, e.codec->sample_rate};
  if (!openEncoder(w, e, codec, s.audioCodec, error)) return false;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (swr_alloc_set_opts2(&w.resampler, &e.codec->ch_layout, e.codec->sample_fmt, e.codec->sample_rate, &stereo,
                          AV_SAMPLE_FMT_S16, kMovieAudioRate, 0, nullptr) < 0 ||
      swr_init(w.resampler) < 0) {
    return fail(error, w, "no conversion to the encoder's sound");
  }
  // The queue grows on writes; kDefaultAudioChunk is only its starting size.
  w.fifo = av_audio_fifo_alloc(e.codec->sample_fmt, e.codec->ch_layout.nb_channels, kDefaultAudioChunk);
  return w.fifo != nullptr || fail(error, w, "out of memory");
}

// Takes every packet the encoder has ready into the file.
bool drainEncoder(Writer& w, Encoder& e, std::string& error) {
  // EAGAIN means the encoder wants more input. EOF comes only after the null frame sent at the
  // end.
  for (;;) {
    int ret = avcodec_receive_packet(e.codec, w.packet);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
    if (ret < 0) return fail(error, w, "encoding failed", ret);
    // A picture lasts one frame; without it the last one falls outside the
    // track some containers record.
    if (w.packet->duration == 0 && &e == &w.video) w.packet->duration = 1;
    // Packet times go from the codec's base to the stream's, which the muxer may have replaced at
    // header time.
    av_packet_rescale_ts(w.packet, e.codec->time_base, e.stream->time_base);
    w.packet->stream_index = e.stream->index;
    ret = av_interleaved_write_frame(w.format, w.packet);
    if (ret < 0) return fail(error, w, "cannot write", ret);
  }
}

// Sends a frame (null: the end) and writes what comes out.
bool encode(Writer& w, Encoder& e, AVFrame* frame, std::string& error) {
  // A null frame switches the encoder into draining; drainEncoder then takes the remaining packets
  // until EOF.
  int ret = avcodec_send_frame(e.codec, frame);
  if (ret < 0) return fail(error, w, "encoding failed", ret);
  return drainEncoder(w, e, error);
}

bool writeVideoFrame(Writer& w, std::string& error) {
  const MovieWriteSpec& s = w.spec;
  int32_t stride = ((s.width * 24 + 31) / 32) * 4;
  // Each picture starts black, so a missing drawFrame, or one that draws nothing, yields black
  // frames.
  std::fill(w.picture.begin(), w.picture.end(), 0);
  if (s.drawFrame) s.drawFrame(int32_t(w.video.nextPts), PictureView{w.picture.data(), s.width, s.height, stride});
  // The rows are reversed: with height 4, topDown row 0 is picture row 3.
  for (int32_t y = 0; y < s.height; ++y) {
    std::memcpy(&w.topDown[size_t(y) * size_t(stride)], &w.picture[size_t(s.height - 1 - y) * size_t(stride)],
                size_t(stride));
  }
  Encoder& e = w.video;
  // The encoder may still reference the previous picture's buffers, so this gives the frame its
  // own before swscale writes into it.
  if (av_frame_make_writable(e.frame) < 0) return fail(error, w, "out of memory");
  const uint8_t* src[4] = {w.topDown.data(), nullptr, nullptr, nullptr};
  int srcStride[4] = {stride, 0, 0, 0};
  sws_scale(w.scaler, src, srcStride, 0, s.height, e.frame->data, e.frame->linesize);
  // The pts is the picture number; the post-increment also counts pictures written for
  // writeMovie's loop.
  e.frame->pts = e.nextPts++;
  return encode(w, e, e.frame, error);
}

// Sends whole encoder frames from the queue; `last` sends the rest padded.
bool sendAudioFrames(Writer& w, bool last, std::string& error) {
  Encoder& e = w.audio;
  bool anySize = e.codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
  // A fixed frame_size is used unless the encoder takes any size or reports 0, in which case
  // chunks are 1024.
  int32_t size = e.codec->frame_size > 0 && !anySize ? e.codec->frame_size : kDefaultAudioChunk;
  while (av_audio_fifo_size(w.fifo) >= size || (last && av_audio_fifo_size(w.fifo) > 0)) {
    int32_t take = std::min(size, av_audio_fifo_size(w.fifo));
    av_frame_unref(e.frame);
    e.frame->format = e.codec->sample_fmt;
    e.frame->sample_rate = e.codec->sample_rate;
    e.frame->nb_samples = anySize ? take : size;
    if (av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout) < 0 || av_frame_get_buffer(e.frame, 0) < 0) {
      return fail(error, w, "out of memory");
    }
    av_samples_set_silence(e.frame->data, 0, e.frame->nb_samples, e.codec->ch_layout.nb_channels, e.codec->sample_fmt);
    av_audio_fifo_read(w.fifo, reinterpret_cast<void**>(e.frame->data), take);
    e.frame->pts = e.nextPts;
    e.nextPts += e.frame->nb_samples;
    if (!encode(w, e, e.frame, error)) return false;
  }
  return true;
}

// Resamples the next chunk of the spec's sound (all of the tail when it has
// ended) into the queue and encodes what fills whole frames.
bool writeAudioChunk(Writer& w, std::string& error) {
  const MovieWriteSpec& s = w.spec;
  int32_t count = int32_t(std::min<int64_t>(kDefaultAudioChunk, s.audioFrames - w.audioWritten));
  std::vector<int16_t> samples(size_t(std::max(count, 0)) * kMovieAudioChannels, 0);
  if (count > 0 && s.fillAudio) s.fillAudio(w.audioWritten, samples.data(), count);
  w.audioWritten += std::max(count, 0);
  // The count includes samples the resampler still holds back, so the buffer fits everything
  // swr_convert can return.
  int capacity = swr_get_out_samples(w.resampler, std::max(count, 0));
  if (capacity > 0) {
    std::vector<uint8_t*> planes(size_t(w.audio.codec->ch_layout.nb_channels), nullptr);
    if (av_samples_alloc(planes.data(), nullptr, w.audio.codec->ch_layout.nb_channels, capacity,
                         w.audio.codec->sample_fmt, 0) < 0) {
      return fail(error, w, "out of memory");
    }
    const uint8_t* in = reinterpret_cast<const uint8_t*>(samples.data());
    // Null input with count 0 drains the resampler's delayed tail into the queue.
    int made = swr_convert(w.resampler, planes.data(), capacity, count > 0 ? &in : nullptr, std::max(count, 0));
    if (made > 0) av_audio_fifo_write(w.fifo, reinterpret_cast<void**>(planes.data()), made);
    // av_samples_alloc makes one block for all planes starting at planes[0], so freeing that
    // releases them all.
    av_freep(&planes[0]);
  }
  return sendAudioFrames(w, count <= 0, error);
}

// A frameCount or audioFrames of 0 passes, giving a file with streams but no frames.
bool checkSpec(const MovieWriteSpec& s, const Writer& w, std::string& error) {
  if (s.videoCodec.empty() && s.audioCodec.empty()) return fail(error, w, "neither pictures nor sound to write");
  if (!s.videoCodec.empty() && (s.width < 2 || s.height < 2 || s.width > kMaxWriteSide || s.height > kMaxWriteSide ||
                                s.frameRate < 1 || s.frameRate > kMaxWriteRate || s.frameCount < 0)) {
    return fail(error, w, "picture size or rate out of range");
  }
  if (s.audioFrames < 0 || s.audioRate < 0 || s.audioRate > kMaxWriteAudioRate) {
    return fail(error, w, "sound length or rate out of range");
  }
  return true;
}

// Streams must exist before avformat_write_header, so both encoders are set up before it is
// called.
bool openFile(Writer& w, std::string& error) {
  int ret = avformat_alloc_output_context2(&w.format, nullptr, w.spec.container.c_str(), w.path.c_str());
  if (ret < 0 || w.format == nullptr) return fail(error, w, "no container " + w.spec.container, ret);
  w.packet = av_packet_alloc();
  if (w.packet == nullptr) return fail(error, w, "out of memory");
  if (!w.spec.videoCodec.empty() && !setUpVideo(w, error)) return false;
  if (!w.spec.audioCodec.empty() && !setUpAudio(w, error)) return false;
  if (!(w.format->oformat->flags & AVFMT_NOFILE)) {
    ret = avio_open(&w.format->pb, w.path.c_str(), AVIO_FLAG_WRITE);
    if (ret < 0) return fail(error, w, "cannot create the file", ret);
    w.fileOpen = true;
  }
  ret = avformat_write_header(w.format, nullptr);
  return ret >= 0 || fail(error, w, "the container refuses the streams", ret);
}

}  // namespace

bool writeMovie(const std::string& hostPath, const MovieWriteSpec& spec, std::string& error) {
  quietLibraryLogs();
  Writer w(spec);
  w.path = hostPath;
  if (!checkSpec(spec, w, error) || !openFile(w, error)) return false;
  // A stream exists only when its codec name was given, since setUpVideo and setUpAudio set the
  // codec.
  bool hasVideo = w.video.codec != nullptr, hasAudio = w.audio.codec != nullptr;
  // Pictures and sound in time order, so the muxer interleaves them closely.
  for (;;) {
    bool videoLeft = hasVideo && w.video.nextPts < spec.frameCount;
    bool audioLeft = hasAudio && w.audioWritten < spec.audioFrames;
    if (!videoLeft && !audioLeft) break;
    // The times are compared without division: picture n is at n/frameRate s, and sound is at
    // audioWritten/kMovieAudioRate s. At 25 fps, picture 1 waits until a 25th of a second of sound
    // is written; ties go to the picture.
    bool videoFirst = videoLeft && (!audioLeft || w.video.nextPts * kMovieAudioRate <=
                                                      w.audioWritten * int64_t(spec.frameRate));
    if (!(videoFirst ? writeVideoFrame(w, error) : writeAudioChunk(w, error))) return false;
  }
  // Runs with count 0: it flushes the resampler, and sendAudioFrames sends the queue's remainder
  // padded.
  if (hasAudio && !writeAudioChunk(w, error)) return false;  // the resampler's tail
  // Both encoders are drained only after all input, so their last delayed packets are written
  // before the trailer.
  if (hasVideo && !encode(w, w.video, nullptr, error)) return false;
  if (hasAudio && !encode(w, w.audio, nullptr, error)) return false;
  int ret = av_write_trailer(w.format);
  return ret >= 0 || fail(error, w, "cannot finish the file", ret);
}

}  // namespace plat
