// The movie that plays over the game window, as the sound subsystem keeps it:
// the open file, its picture rectangle and switches, the movie-playing flag
// the music volume and its lowering read, opening and closing. Drawing its
// frames and the commands that start it are above, in graphics/movie_player.h.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "archive/bitmap.h"
#include "platform/movie.h"

struct Engine;

constexpr int32_t kMaxMovieSide = 4096;  // a rectangle side beyond this plays without a picture

// Releases a platform movie (its sound output first).
struct MovieCloser {
  void operator()(plat::Movie* movie) const { plat::closeMovie(movie); }
};

// Where a movie is drawn, in screen pixels from the top left.
struct MovieRect {
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;  // <= 0: no picture (the movie still plays to its end)
};

// How a movie plays.
struct MoviePlay {
  MovieRect rect;
  bool clickable = false;  // a left click ends it
  bool loop = false;       // it starts again at its end
  bool async = false;      // the script goes on while it plays
};

struct MovieState {
  std::unique_ptr<plat::Movie, MovieCloser> handle;  // the open movie; null when none
  plat::MovieInfo info;          // what the file holds
  MoviePlay play;                // how it plays
  std::string file;              // the script's name for it (CP932)
  std::string tempPath;          // host path of its copy unpacked from an archive, deleted at close
  bool playing = false;          // the movie-playing flag: music lowering rests, the music volume reaches it
  int32_t volume = 0;            // 0-100, from the music volume
  uint32_t passStartMs = 0;      // clock at the start of the current pass (a loop starts a new one)
  int64_t positionMs = 0;        // time into the current pass of the picture last brought up to date
  int32_t passes = 0;            // passes finished (loops)
  Bitmap picture;                // the frame on show, at the rectangle's size; empty without a picture
  Bitmap composite;              // the display with the picture over it, as the window is given it
  bool repaintPending = false;   // closed since the window last showed the display alone
};

// Why a movie did not start.
enum class MovieStart {
  Started,
  Skipped,  // the file is found nowhere and `noloaderror` (or --lenient-assets) says to go on
  Failed,   // the file cannot be played (the reason says why)
};

// Closes any movie, then finds `name` (a loose file, else an archive member
// unpacked into the temporary folder) and opens it at the music volume. A
// file found nowhere is the load error unless the game's switches say to go
// on (a notice under --lenient-assets); a file that cannot be played is
// Failed with a UTF-8 reason for the caller to show.
MovieStart openGameMovie(Engine& e, const std::string& name, const MoviePlay& play, std::string& reason);
// Stops and releases the movie, deletes its unpacked copy and clears the
// flag; the window is to show the display again. Nothing when none is open.
void closeGameMovie(Engine& e);
// The movie's sound follows the music volume (an attenuation, 100 = silence).
void applyMovieAtten(Engine& e, int32_t atten);
// A movie is open and has a picture to show over the display.
bool movieOnShow(const Engine& e);

// The "movie" section of --dump-state.
void appendMovieJson(const Engine& e, std::string& json);
