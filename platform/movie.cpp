// The movie player: opening a file, the picture due at a time converted into
// the engine's layout with libswscale, looping and closing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/movie_internal.h"
#include "platform/platform_state.h"

namespace plat {
namespace {

constexpr int64_t kDefaultFrameMs = 40;     // a frame's length when the file gives no rate
constexpr int64_t kMaxFrameMs = 1000;       // one picture never lasts longer than this at the end
constexpr double kMaxFrameRate = 240;       // frames per second; a higher figure is no real rate
constexpr int32_t kMaxPictureSide = 16384;  // targets beyond this are refused
constexpr int32_t kScratchAlign = 64;       // swscale's vector code wants aligned rows
constexpr int64_t kRewindSlackMs = 500;     // a rewind landing later than the first frame plus this reopens
constexpr int64_t kMaxFrameGapMs = 30000;   // a still held longer than this is a damaged timestamp

// Decodes the frame after the one on show. A damaged timestamp must neither
// hold the movie for ever nor reorder it: times never go backwards (such a
// frame shows at once), and a leap past kMaxFrameGapMs counts as one frame.
void fetchNext(MovieVideo& v) {
  v.hasNext = decodeNextFrame(v.stream, v.next);
  if (!v.hasNext) return;
  int64_t base = v.hasShown ? v.shownMs : 0;
  int64_t step = v.hasShown ? v.frameMs : 0;
  v.nextMs = frameTimeMs(v.stream, v.next, base + step);
  if (v.nextMs > base + kMaxFrameGapMs) v.nextMs = base + step;
  if (v.hasShown && v.nextMs < v.shownMs) v.nextMs = v.shownMs;
}

// The next frame goes on show; the one after is decoded.
void promote(MovieVideo& v) {
  std::swap(v.shown, v.next);
  av_frame_unref(v.next);
  v.shownMs = v.nextMs;
  v.hasShown = true;
  fetchNext(v);
}

// Moves the picture to `ms`. True when another frame went on show.
bool advanceVideo(MovieVideo& v, int64_t ms) {
  if (v.stream.index < 0) return false;
  bool changed = false;
  // The first frame shows from 0 even when its timestamp is later.
  if (!v.hasShown && v.hasNext) {
    promote(v);
    changed = true;
  }
  while (v.hasNext && v.nextMs <= ms) {
    promote(v);
    changed = true;
  }
  return changed;
}

// Makes the converter and the scratch rows for this frame and target size.
bool prepareScaler(MovieVideo& v, const AVFrame* f, int32_t width, int32_t height) {
  int32_t key[7] = {f->width, f->height, f->format, width, height, int32_t(f->colorspace), int32_t(f->color_range)};
  if (v.scaler != nullptr && std::equal(key, key + 7, v.scalerKey)) return true;
  sws_freeContext(v.scaler);
  std::copy(key, key + 7, v.scalerKey);
  v.scaler = sws_getContext(f->width, f->height, AVPixelFormat(f->format), width, height, AV_PIX_FMT_BGR24,
                            SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (v.scaler == nullptr) return false;
  // The file's colour matrix and range, where it names them; swscale assumes BT.601.
  int* inverse = nullptr; int* table = nullptr;
  int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
  if (sws_getColorspaceDetails(v.scaler, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                               &saturation) >= 0) {
    const int* coefficients = f->colorspace == AVCOL_SPC_UNSPECIFIED ? inverse : sws_getCoefficients(f->colorspace);
    if (f->color_range == AVCOL_RANGE_JPEG) srcRange = 1;
    sws_setColorspaceDetails(v.scaler, coefficients, srcRange, table, dstRange, brightness, contrast, saturation);
  }
  int32_t stride = FFALIGN(width * 3, kScratchAlign);
  size_t size = size_t(stride) * size_t(height) + kScratchAlign;
  if (size > v.scratchSize) {
    av_free(v.scratch);
    v.scratch = static_cast<uint8_t*>(av_malloc(size));
    v.scratchSize = v.scratch ? size : 0;
  }
  v.scratchStride = stride;
  return v.scratch != nullptr;
}

bool targetUsable(const PictureView& t) {
  return t.pixels != nullptr && t.width > 0 && t.height > 0 && t.width <= kMaxPictureSide &&
         t.height <= kMaxPictureSide && t.stride >= t.width * 3;
}

// Converts a frame into the target, scaled to its size. swscale writes rows
// top-down into aligned scratch rows; they are copied to the target's
// bottom-up rows, so nothing is written outside the rectangle.
bool convertFrame(MovieVideo& v, const AVFrame* f, const PictureView& t) {
  if (!targetUsable(t) || f->width <= 0 || f->height <= 0) return false;
  if (!prepareScaler(v, f, t.width, t.height)) return false;
  uint8_t* dst[4] = {v.scratch, nullptr, nullptr, nullptr};
  int dstStride[4] = {v.scratchStride, 0, 0, 0};
  if (sws_scale(v.scaler, f->data, f->linesize, 0, f->height, dst, dstStride) <= 0) return false;
  size_t rowBytes = size_t(t.width) * 3;
  for (int32_t y = 0; y < t.height; ++y) {
    std::memcpy(t.pixels + size_t(t.height - 1 - y) * size_t(t.stride), v.scratch + size_t(y) * size_t(v.scratchStride),
                rowBytes);
  }
  return true;
}

void closeVideo(MovieVideo& v) {
  closeStream(v.stream);
  av_frame_free(&v.shown);
  av_frame_free(&v.next);
  sws_freeContext(v.scaler);
  v.scaler = nullptr;
  av_free(v.scratch);
  v.scratch = nullptr;
  v.scratchSize = 0;
}

// Opens the picture side and decodes its first frame. False with a reason
// when the file is no movie; a movie whose pictures do not decode is left
// without video.
bool openVideo(Movie& m, std::string& error) {
  MovieVideo& v = m.video;
  if (!openStream(v.stream, m.path, AVMEDIA_TYPE_VIDEO, error)) return false;
  if (v.stream.index < 0) return true;
  v.shown = av_frame_alloc();
  v.next = av_frame_alloc();
  if (v.shown == nullptr || v.next == nullptr) {
    closeVideo(v);
    return true;
  }
  AVStream* st = v.stream.format->streams[v.stream.index];
  AVRational rate = av_guess_frame_rate(v.stream.format, st, nullptr);
  // Container clocks (90 kHz, 1 kHz) sometimes stand in for an unknown rate.
  if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= kMaxFrameRate) {
    m.info.frameRate = av_q2d(rate);
    v.frameMs = std::clamp<int64_t>(std::llround(1000.0 / m.info.frameRate), 1, kMaxFrameMs);
  } else {
    v.frameMs = kDefaultFrameMs;
  }
  fetchNext(v);
  if (!v.hasNext) {
    closeVideo(v);
    m.info.frameRate = 0;
    return true;
  }
  m.info.hasVideo = true;
  v.firstMs = v.nextMs;
  m.info.width = v.next->width;
  m.info.height = v.next->height;
  return true;
}

int64_t durationMs(const MovieStream& s) {
  if (s.format == nullptr) return -1;
  if (s.format->duration != AV_NOPTS_VALUE && s.format->duration > 0) {
    return av_rescale(s.format->duration, 1000, AV_TIME_BASE);
  }
  const AVStream* st = s.format->streams[s.index];
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return av_rescale_q(st->duration, st->time_base, {1, 1000});
  return -1;
}

// Starts the backend's output of the sound on the first frame asked for.
void startSound(Movie& m) {
  if (m.deviceStarted) return;
  m.deviceStarted = true;
  if (m.device != 0) sdl::startMovieAudio(m.device);
}

bool movieOver(const Movie& m, int64_t ms) {
  const MovieVideo& v = m.video;
  bool videoOver = !m.info.hasVideo || (!v.hasNext && ms >= v.shownMs + v.frameMs);
  bool audioOver = !m.info.hasAudio || m.audio.ended.load();
  return videoOver && audioOver;
}

}  // namespace

Movie* openMovie(const std::string& hostPath, MovieInfo& info, std::string& error, MovieAudioOut audioOut) {
  info = MovieInfo{};
  if (!checkMovieFile(hostPath, error)) return nullptr;
  quietLibraryLogs();
  std::unique_ptr<Movie, void (*)(Movie*)> m(new Movie, closeMovie);
  m->path = hostPath;
  m->audioOut = audioOut;
  if (!openVideo(*m, error)) return nullptr;
  std::string audioError;  // the picture side already proved the file is a movie
  if (openStream(m->audio.stream, hostPath, AVMEDIA_TYPE_AUDIO, audioError) && m->audio.stream.index >= 0) {
    m->info.hasAudio = primeAudio(m->audio);
    if (!m->info.hasAudio) closeAudio(m->audio);
  }
  if (!m->info.hasVideo && !m->info.hasAudio) {
    error = hostPath + ": no picture or sound could be decoded";
    return nullptr;
  }
  // Opening is over: later reads of a local file are not timed.
  m->video.stream.deadlineMs = 0;
  m->audio.stream.deadlineMs = 0;
  m->info.durationMs = durationMs(m->info.hasVideo ? m->video.stream : m->audio.stream);
  if (audioOut == MovieAudioOut::Device && m->info.hasAudio && backend() == Backend::Sdl) {
    m->device = sdl::openMovieAudio(m.get());
  }
  info = m->info;
  return m.release();
}

void closeMovie(Movie* movie) {
  if (movie == nullptr) return;
  // The audio thread stops reading before anything it reads is freed.
  if (movie->device != 0) sdl::closeMovieAudio(movie->device);
  closeVideo(movie->video);
  closeAudio(movie->audio);
  delete movie;
}

MovieFrame movieFrameAt(Movie* movie, int64_t ms, const PictureView& target) {
  if (movie == nullptr) return MovieFrame::End;
  ms = std::max<int64_t>(ms, 0);
  startSound(*movie);
  if (movie->audioOut == MovieAudioOut::Device && movie->device == 0) dropAudioUntil(*movie, ms);
  bool drawn = advanceVideo(movie->video, ms) && convertFrame(movie->video, movie->video.shown, target);
  if (movieOver(*movie, ms)) return MovieFrame::End;
  return drawn ? MovieFrame::Shown : MovieFrame::Unchanged;
}

bool redrawMovieFrame(Movie* movie, const PictureView& target) {
  if (movie == nullptr || !movie->video.hasShown) return false;
  return convertFrame(movie->video, movie->video.shown, target);
}

bool rewindMovie(Movie* movie, std::string& error) {
  if (movie == nullptr) return false;
  MovieVideo& v = movie->video;
  if (movie->info.hasVideo) {
    if (!restartStream(v.stream, movie->path, AVMEDIA_TYPE_VIDEO, error)) return false;
    av_frame_unref(v.shown);
    v.hasShown = false;
    fetchNext(v);
    // A seek that lands past the start (no index, coarse timestamps) is
    // mended by reading the file from its beginning again.
    if (!v.hasNext || v.nextMs > v.firstMs + kRewindSlackMs) {
      if (!reopenStream(v.stream, movie->path, AVMEDIA_TYPE_VIDEO, error)) return false;
      fetchNext(v);
    }
  }
  return !movie->info.hasAudio || rewindAudio(*movie, error);
}

}  // namespace plat
