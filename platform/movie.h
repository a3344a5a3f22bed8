// Movies: any file FFmpeg reads, decoded into the engine's picture layout on
// the caller's clock, its sound resampled for the audio output; and a small
// writer that encodes generated pictures and sound into a movie file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

// One open movie: its demuxers, decoders, converters and audio output.
struct Movie;

// Sound handed out by readMovieAudio: 16-bit stereo, interleaved.
constexpr int32_t kMovieAudioRate = 44100;
constexpr int32_t kMovieAudioChannels = 2;

struct MovieInfo {
  int32_t width = 0, height = 0;  // picture size; 0 without video
  double frameRate = 0;           // frames per second; 0 without video or when unknown
  int64_t durationMs = -1;        // -1 when the file does not tell
  bool hasVideo = false;          // a picture stream that decodes
  bool hasAudio = false;          // a sound stream that decodes
};

// A writable picture rectangle in the engine's layout: bottom-up rows of
// blue, green, red; `pixels` is the rectangle's bottom row.
struct PictureView {
  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0;  // pixels
  int32_t stride = 0;             // bytes from one row to the next one up
};

// Who takes the movie's sound.
enum class MovieAudioOut {
  Device,  // the backend plays it (SDL: its own audio device; headless: decoded and dropped)
  Pull,    // the caller takes it with readMovieAudio; the movie ends once it has all been taken
};

// Opens a movie from a host path. Returns nullptr with a reason in `error`
// for a missing, empty, unreadable or undecodable file; a file with only
// pictures or only sound plays what it has. Probing reads a bounded amount.
Movie* openMovie(const std::string& hostPath, MovieInfo& info, std::string& error,
                 MovieAudioOut audioOut = MovieAudioOut::Device);
// Releases everything the movie holds, its audio output first. Null is allowed.
void closeMovie(Movie* movie);

// What movieFrameAt did to the picture.
enum class MovieFrame {
  Shown,      // a new frame was converted into the target
  Unchanged,  // the frame due is the one already shown: nothing to redraw
  End,        // the movie is over (the target holds its last frame)
};

// Brings the movie to `ms` since its start: decodes forward, skipping frames
// whose time has passed without converting them, and converts the frame due
// into `target`, scaled to the target's size. A target without pixels only
// advances. Time only goes forward; an earlier `ms` shows the current frame.
// With MovieAudioOut::Device the first call starts the sound, and where no
// device plays it the sound is decoded and dropped up to `ms`.
MovieFrame movieFrameAt(Movie* movie, int64_t ms, const PictureView& target);
// Converts the frame on show again (a repaint). False when there is none.
bool redrawMovieFrame(Movie* movie, const PictureView& target);
// Goes back to the start, for looping; the next movieFrameAt(0) shows the
// first frame. False with a reason when the file cannot be read again.
bool rewindMovie(Movie* movie, std::string& error);

// Takes up to `frames` stereo frames of sound at kMovieAudioRate, scaled by
// the movie's volume; fewer (possibly 0) at the end of the sound. Safe to
// call from an audio thread while the main thread shows frames.
int32_t readMovieAudio(Movie* movie, int16_t* out, int32_t frames);
// Volume 0..100 (the music volume): 100 plays as decoded, every step below
// lowers by a quarter decibel, 0 is silence. Set it before the first frame
// to start the sound at that volume.
void setMovieVolume(Movie* movie, int32_t volume);

// ---- writing: generated movies for the demo game, tests and benchmarks

struct MovieWriteSpec {
  std::string container;           // FFmpeg muxer name: "mpeg", "avi", "asf", "mp4", "webm", ...
  std::string videoCodec;          // FFmpeg encoder name; empty for a movie without pictures
  std::string audioCodec;          // FFmpeg encoder name; empty for a silent movie
  int32_t width = 64, height = 48; // pixels
  int32_t frameRate = 25;          // frames per second
  int32_t frameCount = 0;          // pictures to write
  int64_t videoBitRate = 0;        // bits per second; 0 = the encoder's default
  int32_t audioFrames = 0;         // stereo frames of sound at kMovieAudioRate to write
  int32_t audioRate = 0;           // the file's sample rate; 0 = the encoder's nearest to kMovieAudioRate
  // Draws picture `index` into a frame of width × height in the engine's layout.
  std::function<void(int32_t index, const PictureView& frame)> drawFrame;
  // Fills `count` stereo frames starting at frame `first` (interleaved, 16 bit).
  std::function<void(int64_t first, int16_t* out, int32_t count)> fillAudio;
};

// Encodes a movie into `hostPath`. False with a reason when an encoder or
// the container is missing or refuses the settings.
bool writeMovie(const std::string& hostPath, const MovieWriteSpec& spec, std::string& error);

}  // namespace plat
