// The record behind a movie handle, shared by the player's files and the
// backends' audio outputs (never seen by the engine).
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/movie.h"

namespace plat {

// One demuxer and decoder for one kind of stream. Pictures and sound each get
// their own, so the audio thread never waits for the picture's demuxing.
struct MovieStream {
  AVFormatContext* format = nullptr;   // the file, opened for this stream alone
  AVCodecContext* codec = nullptr;     // the stream's decoder
  AVPacket* packet = nullptr;          // reused for every read
  int32_t index = -1;                  // stream index inside `format`; -1 = no such stream
  AVRational timeBase{1, 1000};        // of the stream's timestamps
  int64_t originMs = 0;                // the file's start time: 0 ms of the movie
  bool demuxEnded = false;             // no packets left to read
  bool flushed = false;                // the decoder was told the input ended
  bool drained = false;                // the decoder gave its last frame
  int32_t packetsSinceFrame = 0;       // packets sent without a frame coming out
  int64_t deadlineMs = 0;              // steady-clock ms when opening gives up; 0 = none
};

// The picture side: the frame on show and the next one, decoded ahead.
struct MovieVideo {
  MovieStream stream;
  AVFrame* shown = nullptr;            // the frame on show
  AVFrame* next = nullptr;             // decoded, not due yet
  bool hasShown = false;
  bool hasNext = false;
  int64_t shownMs = 0, nextMs = 0;     // their times since the start
  int64_t frameMs = 40;                // one frame's duration (the last frame lasts this long)
  int64_t firstMs = 0;                 // time of the first frame, where a rewind must land
  SwsContext* scaler = nullptr;        // frame format and size -> target size, BGR
  int32_t scalerKey[7] = {};           // what `scaler` was made for
  uint8_t* scratch = nullptr;          // converted rows, top-down (swscale's order)
  int32_t scratchStride = 0;
  size_t scratchSize = 0;
};

// The sound side, resampled to kMovieAudioRate stereo 16-bit. Guarded by
// `lock`: the audio thread reads while the main thread may rewind.
struct MovieAudio {
  std::mutex lock;
  MovieStream stream;
  AVFrame* frame = nullptr;            // decoder output
  SwrContext* resampler = nullptr;     // made for the first frame's layout and rate
  int32_t resamplerKey[3] = {};        // channels, rate, sample format it was made for
  bool resamplerFlushed = false;       // its delayed tail was taken
  bool started = false;                // the first frame was decoded (lead silence set)
  std::vector<int16_t> buffer;         // resampled, interleaved, not yet handed out
  size_t readPos = 0;                  // samples of `buffer` already handed out
  int64_t leadSilence = 0;             // frames of silence before the first sound
  int64_t handedOut = 0;               // frames handed out since the start
  std::atomic<bool> ended{false};      // the last frame was handed out
  std::atomic<int32_t> gain{1 << 15};  // Q15 volume factor
};

struct Movie {
  std::string path;                    // host path, kept to reopen a file that cannot seek
  MovieInfo info;
  MovieAudioOut audioOut = MovieAudioOut::Device;
  MovieVideo video;
  MovieAudio audio;
  uint32_t device = 0;                 // the backend's audio output; 0 = none
  bool deviceStarted = false;
};

// Decodes the next frame of a stream into `frame`. False at its end.
bool decodeNextFrame(MovieStream& s, AVFrame* frame);
// A frame's time in ms since the movie's start; `fallback` when it has none.
int64_t frameTimeMs(const MovieStream& s, const AVFrame* frame, int64_t fallback);
// Opens `hostPath` for its best stream of `type`. Returns false with a reason
// when the file is not a movie; true with s.index == -1 when it is but has no
// such stream (or no decoder for it).
bool openStream(MovieStream& s, const std::string& hostPath, AVMediaType type, std::string& error);
void closeStream(MovieStream& s);
// Back to the start of the file: a seek, or the file opened again.
bool restartStream(MovieStream& s, const std::string& hostPath, AVMediaType type, std::string& error);
// Closes the stream and opens the file again, for a seek that missed.
bool reopenStream(MovieStream& s, const std::string& hostPath, AVMediaType type, std::string& error);
// FFmpeg's own messages would only repeat the reasons we return: off.
void quietLibraryLogs();
// False with a reason for a path that is missing, no regular file or empty.
bool checkMovieFile(const std::string& hostPath, std::string& error);

// Sound (platform/movie_audio.cpp).
// Decodes the first sound; false when the stream gives none.
bool primeAudio(MovieAudio& a);
void closeAudio(MovieAudio& a);
bool rewindAudio(Movie& m, std::string& error);
// Decodes and drops the sound up to `ms`, for outputs that play nothing.
void dropAudioUntil(Movie& m, int64_t ms);

// The SDL backend's audio output (platform/sdl/sdl_movie_audio.cpp): the
// mixer's output when it is open, else a device of its own; both pull
// readMovieAudio. 0 when there is none.
namespace sdl {
uint32_t openMovieAudio(Movie* movie);
void startMovieAudio(uint32_t device);
void closeMovieAudio(uint32_t device);
}  // namespace sdl

}  // namespace plat
