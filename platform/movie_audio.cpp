// The sound of a movie: decoded, resampled with libswresample to 44.1 kHz
// 16-bit stereo, scaled by the music volume and handed out on demand.
#include <algorithm>
#include <cmath>

#include "platform/movie_internal.h"

namespace plat {
namespace {

constexpr int64_t kMaxLeadSilenceMs = 5000;  // a later first sound is damage: it starts at once
constexpr int32_t kMaxInputChannels = 64;    // more is no sound a movie carries
constexpr int32_t kMaxInputRate = 768000;    // samples per second
constexpr int32_t kUnityGain = 1 << 15;      // Q15
constexpr int32_t kDropChunkFrames = 4096;   // frames decoded at a time when the sound is dropped

// Makes the resampler for a frame's layout, rate and sample format, unless
// the one there already fits.
bool prepareResampler(MovieAudio& a, const AVFrame* f) {
  int32_t channels = f->ch_layout.nb_channels;
  if (channels <= 0 || channels > kMaxInputChannels || f->sample_rate <= 0 || f->sample_rate > kMaxInputRate) {
    return false;
  }
  int32_t key[3] = {channels, f->sample_rate, f->format};
  if (a.resampler != nullptr && std::equal(key, key + 3, a.resamplerKey)) return true;
  swr_free(&a.resampler);
  std::copy(key, key + 3, a.resamplerKey);
  AVChannelLayout in{};
  if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, channels);
  else if (av_channel_layout_copy(&in, &f->ch_layout) < 0) return false;
  AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
  int ret = swr_alloc_set_opts2(&a.resampler, &out, AV_SAMPLE_FMT_S16, kMovieAudioRate, &in,
                                AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  if (ret < 0 || swr_init(a.resampler) < 0) {
    swr_free(&a.resampler);
    return false;
  }
  return true;
}

// Appends what the resampler makes of `count` input frames (null: its tail).
void resampleInto(MovieAudio& a, const uint8_t** in, int32_t count) {
  int capacity = swr_get_out_samples(a.resampler, count);
  if (capacity <= 0) return;
  size_t old = a.buffer.size();
  a.buffer.resize(old + size_t(capacity) * kMovieAudioChannels);
  uint8_t* out = reinterpret_cast<uint8_t*>(a.buffer.data() + old);
  int made = swr_convert(a.resampler, &out, capacity, in, count);
  a.buffer.resize(old + size_t(std::max(made, 0)) * kMovieAudioChannels);
}

// The first sound sets how long the movie is silent before it.
void noteFirstFrame(MovieAudio& a, const AVFrame* f) {
  a.started = true;
  int64_t ms = frameTimeMs(a.stream, f, 0);
  a.leadSilence = std::clamp<int64_t>(ms, 0, kMaxLeadSilenceMs) * kMovieAudioRate / 1000;
}

// Decodes and resamples until the buffer holds sound. False at the end.
bool refillAudio(MovieAudio& a) {
  a.buffer.clear();
  a.readPos = 0;
  while (a.buffer.empty()) {
    if (decodeNextFrame(a.stream, a.frame)) {
      if (!a.started) noteFirstFrame(a, a.frame);
      if (prepareResampler(a, a.frame)) {
        resampleInto(a, const_cast<const uint8_t**>(a.frame->extended_data), a.frame->nb_samples);
      }
      av_frame_unref(a.frame);
      continue;
    }
    if (a.resampler == nullptr || a.resamplerFlushed) return false;
    a.resamplerFlushed = true;
    resampleInto(a, nullptr, 0);
  }
  return true;
}

void copyScaled(int16_t* out, const int16_t* in, size_t samples, int32_t gain) {
  if (gain == kUnityGain) {
    std::copy(in, in + samples, out);
    return;
  }
  for (size_t i = 0; i < samples; ++i) out[i] = int16_t((int32_t(in[i]) * gain) >> 15);
}

// readMovieAudio with the lock held.
int32_t readLocked(MovieAudio& a, int16_t* out, int32_t frames) {
  int32_t gain = a.gain.load();
  int32_t done = 0;
  while (done < frames && !a.ended) {
    if (a.leadSilence > 0) {
      int32_t n = int32_t(std::min<int64_t>(a.leadSilence, frames - done));
      std::fill(out + size_t(done) * kMovieAudioChannels, out + size_t(done + n) * kMovieAudioChannels, int16_t(0));
      a.leadSilence -= n;
      done += n;
      continue;
    }
    size_t available = (a.buffer.size() - a.readPos) / kMovieAudioChannels;
    if (available == 0) {
      if (!refillAudio(a)) a.ended = true;
      continue;
    }
    int32_t n = int32_t(std::min<size_t>(available, size_t(frames - done)));
    copyScaled(out + size_t(done) * kMovieAudioChannels, a.buffer.data() + a.readPos, size_t(n) * kMovieAudioChannels,
               gain);
    a.readPos += size_t(n) * kMovieAudioChannels;
    done += n;
  }
  a.handedOut += done;
  return done;
}

// primeAudio with the lock held.
bool primeLocked(MovieAudio& a) {
  if (a.frame == nullptr) a.frame = av_frame_alloc();
  if (a.frame == nullptr) return false;
  a.started = false;
  a.leadSilence = 0;
  a.handedOut = 0;
  a.resamplerFlushed = false;
  swr_free(&a.resampler);  // its delayed samples belong to the old position
  bool ok = refillAudio(a);
  a.ended = !ok;
  return ok;
}

}  // namespace

bool primeAudio(MovieAudio& a) {
  std::lock_guard<std::mutex> hold(a.lock);
  return primeLocked(a);
}

void closeAudio(MovieAudio& a) {
  std::lock_guard<std::mutex> hold(a.lock);
  closeStream(a.stream);
  av_frame_free(&a.frame);
  swr_free(&a.resampler);
  a.buffer.clear();
  a.readPos = 0;
  a.ended = true;
}

bool rewindAudio(Movie& m, std::string& error) {
  MovieAudio& a = m.audio;
  std::lock_guard<std::mutex> hold(a.lock);
  if (!restartStream(a.stream, m.path, AVMEDIA_TYPE_AUDIO, error)) {
    a.ended = true;
    return false;
  }
  primeLocked(a);
  return true;
}

void dropAudioUntil(Movie& m, int64_t ms) {
  if (!m.info.hasAudio) return;
  int16_t scratch[kDropChunkFrames * kMovieAudioChannels];
  int64_t due = ms * kMovieAudioRate / 1000;
  // No other thread reads this movie's sound when it is dropped.
  while (!m.audio.ended && m.audio.handedOut < due) {
    int32_t n = int32_t(std::min<int64_t>(kDropChunkFrames, due - m.audio.handedOut));
    readMovieAudio(&m, scratch, n);
  }
}

int32_t readMovieAudio(Movie* movie, int16_t* out, int32_t frames) {
  if (movie == nullptr || out == nullptr || frames <= 0) return 0;
  MovieAudio& a = movie->audio;
  std::lock_guard<std::mutex> hold(a.lock);
  if (a.stream.index < 0) return 0;
  return readLocked(a, out, frames);
}

void setMovieVolume(Movie* movie, int32_t volume) {
  if (movie == nullptr) return;
  // Attenuation 100 - volume, a quarter decibel a step; full attenuation is silence.
  int32_t attenuation = 100 - std::clamp(volume, 0, 100);
  double factor = attenuation >= 100 ? 0.0 : std::pow(10.0, -0.25 * attenuation / 20.0);
  movie->audio.gain = int32_t(std::lround(factor * kUnityGain));
}

}  // namespace plat
