// Movies over the game window: the picture of the open movie kept apart from
// the display and laid over it whenever the window is given a frame, the
// blocking commands as waits whose turns show the next frame, the upkeep of
// an asynchronous movie, and the commands mpegplay, mpegplay2, movie, avi, swf.
#include "graphics/movie_player.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/commands.h"
#include "engine/engine.h"
#include "engine/error.h"
#include "engine/values.h"
#include "engine/wait.h"
#include "graphics/screen.h"
#include "platform/platform.h"
#include "sound/movie.h"

namespace {

plat::PictureView pictureView(Bitmap& b) { return {b.pixels.data(), b.width, b.height, b.stride}; }

void movieNotice(const std::string& name, const std::string& what) {
  std::fprintf(stderr, "lumora: warning: movie %s %s; the game goes on\n", plat::cp932ToUtf8(name).c_str(),
               what.c_str());
}

MovieRect fullScreen(const Engine& e) { return {0, 0, e.screen.width, e.screen.height}; }

// ---- frames

// Brings the movie to the clock; a new frame goes to the window at once.
plat::MovieFrame advanceMovie(Engine& e) {
  MovieState& m = e.movie;
  m.positionMs = int64_t(plat::nowMs() - m.passStartMs);
  plat::MovieFrame f = plat::movieFrameAt(m.handle.get(), m.positionMs, pictureView(m.picture));
  if (f == plat::MovieFrame::Shown) presentDisplay(e);
  return f;
}

// A pass has ended: a looping movie goes back to its start (true); any other
// one, or one that cannot be read again, is over (false).
bool startNextPass(Engine& e) {
  MovieState& m = e.movie;
  ++m.passes;
  if (!m.play.loop) return false;
  std::string error;
  if (!plat::rewindMovie(m.handle.get(), error)) {
    movieNotice(m.file, "cannot start again (" + error + ")");
    return false;
  }
  m.passStartMs = plat::nowMs();
  // A pass that ends again at once is seen by the next turn, after time has passed.
  advanceMovie(e);
  return true;
}

// One turn of a playing movie; false once it is over (or was closed meanwhile).
bool stepMovie(Engine& e) {
  if (!e.movie.handle) return false;
  return advanceMovie(e) != plat::MovieFrame::End || startNextPass(e);
}

// Lays the picture over a copy of the display, clipped to the screen.
void composeOverDisplay(MovieState& m, const Bitmap& display) {
  m.composite = display;
  const MovieRect& r = m.play.rect;
  int32_t left = int32_t(std::clamp<int64_t>(r.x, 0, display.width));
  int32_t right = int32_t(std::clamp<int64_t>(int64_t(r.x) + m.picture.width, 0, display.width));
  int32_t top = int32_t(std::clamp<int64_t>(r.y, 0, display.height));
  int32_t bottom = int32_t(std::clamp<int64_t>(int64_t(r.y) + m.picture.height, 0, display.height));
  if (left >= right) return;
  size_t bytes = size_t(right - left) * 3;
  for (int32_t y = top; y < bottom; ++y) {
    std::memcpy(m.composite.rowFromTop(y) + size_t(left) * 3,
                m.picture.rowFromTop(y - r.y) + size_t(left - r.x) * 3, bytes);
  }
}

// ---- playing

// Waits while the movie plays: each turn shows the frame due; a click ends
// it where allowed, a reset always; the close box still asks.
bool movieTurn(Engine& e, void*) { return !stepMovie(e); }

void waitForMovie(Engine& e) {
  if (!stepMovie(e)) return;
  WaitRequest r;
  r.reasons = kWaitTurn | (e.movie.play.clickable ? kWaitClick : 0u);
  r.turn = movieTurn;
  waitFor(e, r);
}

// Ends the movie and shows the display as the game left it.
void endMovie(Engine& e) {
  closeGameMovie(e);
  e.movie.repaintPending = false;
  presentDisplay(e);
}

// Plays a file as `play` says. Started: the movie has been played to its end
// (or is playing on, asynchronously).
MovieStart playMovie(Engine& e, const std::string& name, const MoviePlay& play, std::string& reason) {
  MovieStart started = openGameMovie(e, name, play, reason);
  if (started != MovieStart::Started) return started;
  if (play.async) {
    if (!stepMovie(e)) endMovie(e);
    return started;
  }
  waitForMovie(e);
  endMovie(e);
  return started;
}

// The media-player commands: a file that cannot be played is a notice.
MovieStart playOrNotice(Engine& e, const std::string& name, const MoviePlay& play) {
  std::string reason;
  MovieStart started = playMovie(e, name, play, reason);
  if (started == MovieStart::Failed) movieNotice(name, "cannot be played (" + reason + ")");
  return started;
}

// ---- commands

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

MoviePlay fullScreenPlay(const Engine& e, bool clickable) {
  MoviePlay play;
  play.rect = fullScreen(e);
  play.clickable = clickable;
  return play;
}

// mpegplay file, click: full screen, waits; click non-zero lets a click end it.
void cmdMpegplay(Engine& e) {
  std::string file;
  readString(e, file);
  expectComma(e);
  bool clickable = evalExpression(e) != 0;
  playOrNotice(e, file, fullScreenPlay(e, clickable));
  e.input.clicked = 0;
}

// mpegplay2 %v, file, click: as mpegplay; %v = 0 when the movie could not be
// played, else 1 (also when a missing file was passed over).
void cmdMpegplay2(Engine& e) {
  if (skipSpaces(e) != '%') reportError(e, "構文エラー", "mpegplay2の第一引数は数字変数です。");
  ++e.loop.scriptPos;
  int32_t variable = readVariableNumber(e);
  expectComma(e);
  std::string file;
  readString(e, file);
  expectComma(e);
  bool clickable = evalExpression(e) != 0;
  MovieStart started = playOrNotice(e, file, fullScreenPlay(e, clickable));
  numVar(e, variable) = started == MovieStart::Failed ? 0 : 1;
  e.input.clicked = 0;
}

void readRect(Engine& e, MoviePlay& play) {
  int32_t* fields[] = {&play.rect.x, &play.rect.y, &play.rect.width, &play.rect.height};
  for (int32_t* field : fields) {
    expectComma(e);
    *field = evalExpression(e);
  }
}
void setClick(Engine&, MoviePlay& play) { play.clickable = true; }
void setLoop(Engine&, MoviePlay& play) { play.loop = true; }
void setAsync(Engine&, MoviePlay& play) { play.async = true; }

struct MovieOption {
  const char* name;
  void (*apply)(Engine& e, MoviePlay& play);
};
const MovieOption kMovieOptions[] = {
    {"pos", readRect}, {"position", readRect}, {"click", setClick}, {"loop", setLoop}, {"async", setAsync},
};

// The options after the file; each `movie` starts from full screen, once,
// unclickable and waiting.
MoviePlay readMovieOptions(Engine& e) {
  MoviePlay play = fullScreenPlay(e, false);
  while (skipSpaces(e) == ',') {
    ++e.loop.scriptPos;
    std::string word;
    readToken(e, word);
    auto it = std::find_if(std::begin(kMovieOptions), std::end(kMovieOptions),
                           [&](const MovieOption& o) { return word == o.name; });
    if (it == std::end(kMovieOptions)) reportError(e, "エラー", "movie命令に与えるパラメータが間違っています。");
    it->apply(e, play);
  }
  return play;
}

// movie stop: ends the movie playing on; without one it does nothing.
void stopMovieCommand(Engine& e) {
  std::string word;
  readToken(e, word);
  if (word != "stop") reportError(e, "エラー", "movie命令への指定が間違っています。");
  if (e.movie.handle) endMovie(e);
}

// movie file {, option} | movie stop
void cmdMovie(Engine& e) {
  if (isNameStart(skipSpaces(e))) return stopMovieCommand(e);
  std::string file;
  readString(e, file);
  MoviePlay play = readMovieOptions(e);
  playOrNotice(e, file, play);
  if (!play.async) e.input.clicked = 0;
}

// avi file, click: the picture scaled to the whole screen, whatever its
// size; a file that cannot be played is shown in a box and the game goes on.
void cmdAvi(Engine& e) {
  std::string file;
  readString(e, file);
  expectComma(e);
  MoviePlay play = fullScreenPlay(e, evalExpression(e) != 0);
  std::string reason;
  if (playMovie(e, file, play, reason) == MovieStart::Failed) {
    plat::messageBox("AVI Error 1", reason, plat::Buttons::Ok, plat::Icon::Error);
  }
}

// swf: no effect.
void cmdSwf(Engine&) {}

const CommandDef kDefs[] = {
    {"mpegplay", cmdMpegplay}, {"mpegplay2", cmdMpegplay2}, {"movie", cmdMovie}, {"avi", cmdAvi}, {"swf", cmdSwf},
};

}  // namespace

void movieUpkeep(Engine& e) {
  MovieState& m = e.movie;
  if (m.handle && m.play.async && !stepMovie(e)) closeGameMovie(e);
  if (!m.repaintPending) return;
  m.repaintPending = false;
  presentDisplay(e);
}

void presentDisplayWithMovie(Engine& e) {
  MovieState& m = e.movie;
  const Bitmap& display = e.screen.displaySurface.bitmap;
  const MovieRect& r = m.play.rect;
  bool covers = r.x == 0 && r.y == 0 && r.width == display.width && r.height == display.height;
  const Bitmap* shown = &m.picture;
  if (!covers) {
    composeOverDisplay(m, display);
    shown = &m.composite;
  }
  plat::presentFrame({shown->pixels.data(), shown->width, shown->height, shown->stride});
}

const CommandGroup kMovieCommands = makeCommandGroup(kDefs);
