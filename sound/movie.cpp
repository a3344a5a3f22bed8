// The movie's life in the sound subsystem: finding the file (loose or
// unpacked from an archive), opening it at the music volume, the
// movie-playing flag, closing, and the state dump.
#include "sound/movie.h"

#include <algorithm>
#include <cstdio>

#include "archive/archive.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "sound/sound_internal.h"

namespace {

// A notice about a movie (UTF-8 reason): the game goes on without it.
void movieNotice(const std::string& name, const std::string& what) {
  std::fprintf(stderr, "lumora: warning: movie %s %s; the game goes on\n", plat::cp932ToUtf8(name).c_str(),
               what.c_str());
}

// An archive member as a file of its own in the temporary folder. False when
// no archive holds it; `error` tells a member that is there but unreadable.
bool unpackMovie(Engine& e, const std::string& name, std::string& hostPath, std::string& error) {
  if (!e.archives.archivesEnabled) return false;
  std::string folder = plat::tempFolder() + "/movie";
  plat::makeDirectory(folder);
  return extractToTemp(e.archives, name, folder, hostPath, error);
}

// The host path of a movie file. Found nowhere: the load error, or Skipped
// when the game goes on without it.
MovieStart findMovie(Engine& e, const std::string& name, std::string& hostPath, std::string& tempPath,
                     std::string& reason) {
  std::string error;
  if (plat::resolveGameFile(name, plat::FileAccess::Read, hostPath, error)) return MovieStart::Started;
  error.clear();
  if (unpackMovie(e, name, hostPath, error)) {
    tempPath = hostPath;
    return MovieStart::Started;
  }
  if (!error.empty()) {
    reason = "cannot be unpacked: " + plat::cp932ToUtf8(error);
    return MovieStart::Failed;
  }
  if (e.sound.noLoadError) return MovieStart::Skipped;
  if (e.policy.lenientAssets) {
    movieNotice(name, "is not found");
    return MovieStart::Skipped;
  }
  reportErrorf(e, "ロードエラー", "ファイル%sを開けません。", name.c_str());
}

int32_t movieVolumeOf(int32_t atten) { return std::clamp(kMaxAtten - atten, 0, kMaxAtten); }

// The rectangle the picture can be drawn at; empty when it cannot.
bool pictureFits(const MovieRect& r) {
  return r.width > 0 && r.height > 0 && r.width <= kMaxMovieSide && r.height <= kMaxMovieSide;
}

}  // namespace

MovieStart openGameMovie(Engine& e, const std::string& name, const MoviePlay& play, std::string& reason) {
  closeGameMovie(e);
  MovieState& m = e.movie;
  std::string hostPath, tempPath;
  MovieStart found = findMovie(e, name, hostPath, tempPath, reason);
  if (found != MovieStart::Started) return found;
  plat::MovieInfo info;
  plat::Movie* movie = plat::openMovie(hostPath, info, reason);
  if (movie == nullptr) {
    deleteTempFile(tempPath);
    return MovieStart::Failed;
  }
  m.handle.reset(movie);
  m.info = info;
  m.play = play;
  m.file = name;
  m.tempPath = tempPath;
  m.playing = true;
  m.passStartMs = plat::nowMs();
  m.positionMs = 0;
  m.passes = 0;
  applyMovieAtten(e, musicAtten(e.sound));
  if (info.hasVideo && pictureFits(play.rect)) createBitmap(m.picture, play.rect.width, play.rect.height);
  else if (info.hasVideo) movieNotice(name, "has a picture rectangle too large to draw; only its sound plays");
  return MovieStart::Started;
}

void closeGameMovie(Engine& e) {
  MovieState& m = e.movie;
  if (!m.handle) return;
  m.handle.reset();
  deleteTempFile(m.tempPath);
  m.playing = false;
  m.info = plat::MovieInfo{};
  m.picture = Bitmap{};
  m.repaintPending = true;
}

void applyMovieAtten(Engine& e, int32_t atten) {
  MovieState& m = e.movie;
  if (!m.handle) return;
  m.volume = movieVolumeOf(atten);
  plat::setMovieVolume(m.handle.get(), m.volume);
}

bool movieOnShow(const Engine& e) { return e.movie.handle && !e.movie.picture.pixels.empty(); }

void appendMovieJson(const Engine& e, std::string& json) {
  const MovieState& m = e.movie;
  const MovieRect& r = m.play.rect;
  auto flag = [](bool on) { return on ? "true" : "false"; };
  json += ",\n  \"movie\": {\"file\": \"" + plat::jsonEscape(plat::cp932ToUtf8(m.handle ? m.file : "")) +
          "\", \"playing\": " + flag(m.playing) + ", \"positionMs\": " + std::to_string(m.handle ? m.positionMs : 0) +
          ", \"passes\": " + std::to_string(m.passes) + ", \"volume\": " + std::to_string(m.volume) + ", \"async\": " + flag(m.handle && m.play.async) +
          ", \"loop\": " + flag(m.handle && m.play.loop) + ", \"click\": " + flag(m.handle && m.play.clickable) +
          ", \"rect\": [" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
          std::to_string(r.height) + "], \"video\": " + flag(m.info.hasVideo) + ", \"audio\": " +
          flag(m.info.hasAudio) + "}";
}
