// The movie player: tiny movies made here with FFmpeg's encoders, played on
// the virtual clock into engine-layout pictures; sound pulled and scaled;
// looping; and damaged files refused with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/movie.h"
#include "platform/platform.h"
#include "test_support.h"

using testkit::TempGame;

namespace {

struct Rgb {
  int r, g, b;
};

// Frame i fills its top half with kColours[i % 6]; the bottom half is always
// kBottom, so a picture upside down shows at once.
constexpr Rgb kColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
constexpr int32_t kColourCount = 6;
constexpr Rgb kBottom = {255, 255, 255};
constexpr int32_t kWidth = 64, kHeight = 48, kRate = 25, kFrameMs = 1000 / kRate;
constexpr int32_t kToneAmplitude = 8000;
constexpr int32_t kToneHz = 441;

void fill(const plat::PictureView& v, int32_t fromTop, int32_t rows, Rgb c) {
  for (int32_t y = fromTop; y < fromTop + rows; ++y) {
    uint8_t* row = v.pixels + size_t(v.height - 1 - y) * size_t(v.stride);
    for (int32_t x = 0; x < v.width; ++x) {
      row[3 * x] = uint8_t(c.b);
      row[3 * x + 1] = uint8_t(c.g);
      row[3 * x + 2] = uint8_t(c.r);
    }
  }
}

// The colour at x, y counted from the top of a view.
Rgb at(const plat::PictureView& v, int32_t x, int32_t y) {
  const uint8_t* p = v.pixels + size_t(v.height - 1 - y) * size_t(v.stride) + size_t(x) * 3;
  return {p[2], p[1], p[0]};
}

// Lossy codecs move a solid colour by a few steps.
bool near(Rgb a, Rgb b) {
  constexpr int kTolerance = 24;
  return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance && std::abs(a.b - b.b) <= kTolerance;
}

std::string show(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// Which of kColours the top half of the view shows; -1 for none.
int32_t colourIndex(const plat::PictureView& v) {
  for (int32_t i = 0; i < kColourCount; ++i) {
    if (near(at(v, v.width / 2, v.height / 8), kColours[i])) return i;
  }
  return -1;
}

// A picture buffer in the engine's layout.
struct Picture {
  int32_t width, height, stride;
  std::vector<uint8_t> pixels;
  Picture(int32_t w, int32_t h) : width(w), height(h), stride(((w * 24 + 31) / 32) * 4), pixels(size_t(stride) * h) {}
  plat::PictureView view() { return {pixels.data(), width, height, stride}; }
};

struct MovieKind {
  const char* name;
  const char* container;
  const char* extension;
  const char* video;  // "" = none
  const char* audio;  // "" = none
};

class MovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Options o;
    o.gameDir = dir_.dir();
    std::string error;
    ASSERT_TRUE(plat::init(o, error)) << error;
  }
  void TearDown() override { plat::shutdown(); }

  // Writes a movie of `frames` pictures and `audioMs` of a tone; skips the
  // test when this build of FFmpeg lacks the encoder.
  std::string make(const MovieKind& k, int32_t frames, int32_t audioMs, int32_t audioRate = 0) {
    plat::MovieWriteSpec spec;
    spec.container = k.container;
    spec.videoCodec = k.video;
    spec.audioCodec = k.audio;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.frameRate = kRate;
    spec.frameCount = frames;
    spec.videoBitRate = 1000000;
    spec.audioFrames = audioMs * plat::kMovieAudioRate / 1000;
    spec.audioRate = audioRate;
    spec.drawFrame = [](int32_t i, const plat::PictureView& v) {
      fill(v, 0, v.height / 2, kColours[i % kColourCount]);
      fill(v, v.height / 2, v.height - v.height / 2, kBottom);
    };
    spec.fillAudio = [](int64_t first, int16_t* out, int32_t count) {
      for (int32_t i = 0; i < count; ++i) {
        double phase = 2.0 * std::numbers::pi * kToneHz * double(first + i) / plat::kMovieAudioRate;
        out[2 * i] = out[2 * i + 1] = int16_t(std::lround(kToneAmplitude * std::sin(phase)));
      }
    };
    std::string path = dir_.path(std::string(k.name) + "." + k.extension);
    std::string error;
    if (!plat::writeMovie(path, spec, error)) {
      if (error.find("no video encoder") != std::string::npos || error.find("no audio encoder") != std::string::npos) {
        skipped_ = error;
        return "";
      }
      ADD_FAILURE() << error;
    }
    return path;
  }

  std::string path(const std::string& name) const { return dir_.path(name); }
  void write(const std::string& name, const std::string& bytes) const { dir_.write(name, bytes, true); }

  TempGame dir_;
  std::string skipped_;  // why the last make() wrote nothing
};

struct Played {
  std::vector<int32_t> shown;  // colour index of every Shown result, in order
  int64_t endMs = -1;          // time of the first End
  bool upright = true;         // the bottom half always held kBottom
};

// Plays a movie on the virtual clock, 5 ms a step, as an engine wait loop does.
Played playToEnd(plat::Movie* movie, Picture& picture, int64_t limitMs) {
  constexpr uint32_t kStepMs = 5;
  Played p;
  uint32_t start = plat::nowMs();
  for (;;) {
    int64_t t = int64_t(plat::nowMs() - start);
    plat::MovieFrame f = plat::movieFrameAt(movie, t, picture.view());
    if (f == plat::MovieFrame::Shown) {
      p.shown.push_back(colourIndex(picture.view()));
      p.upright = p.upright && near(at(picture.view(), kWidth / 2, kHeight - 4), kBottom);
    }
    if (f == plat::MovieFrame::End) {
      p.endMs = t;
      return p;
    }
    if (t > limitMs) return p;
    plat::sleepMs(kStepMs);
  }
}

TEST_F(MovieTest, EveryContainerPlaysToItsEndFrameByFrameAndLoops) {
  constexpr int32_t kFrames = 6;
  constexpr int32_t kMovieMs = kFrames * kFrameMs;
  const MovieKind kinds[] = {
      {"mpeg1", "mpeg", "mpg", "mpeg1video", "mp2"},   {"mpeg2", "vob", "mpg", "mpeg2video", "mp2"},
      {"mpeg4", "avi", "avi", "mpeg4", "pcm_s16le"},   {"wmv", "asf", "wmv", "wmv2", "wmav2"},
      {"h264", "mp4", "mp4", "libx264", "aac"},        {"webm", "webm", "webm", "libvpx", "libvorbis"},
  };
  for (const MovieKind& k : kinds) {
    SCOPED_TRACE(k.name);
    std::string file = make(k, kFrames, kMovieMs);
    if (file.empty()) {
      std::printf("skipped %s: %s\n", k.name, skipped_.c_str());
      continue;
    }
    plat::MovieInfo info;
    std::string error;
    plat::Movie* movie = plat::openMovie(file, info, error);
    ASSERT_NE(movie, nullptr) << error;
    EXPECT_TRUE(info.hasVideo && info.hasAudio);
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    EXPECT_NEAR(info.frameRate, kRate, 0.01);
    // Some containers only let the length be estimated.
    EXPECT_GT(info.durationMs, kMovieMs / 2);
    EXPECT_LT(info.durationMs, kMovieMs * 3 / 2);

    Picture picture(kWidth, kHeight);
    Played p = playToEnd(movie, picture, 5000);
    EXPECT_EQ(p.shown, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(p.upright);
    // The last picture lasts its frame; the sound may run a codec frame longer.
    EXPECT_GE(p.endMs, kMovieMs);
    EXPECT_LE(p.endMs, kMovieMs + 100);

    ASSERT_TRUE(plat::rewindMovie(movie, error)) << error;
    Picture again(kWidth, kHeight);
    EXPECT_EQ(plat::movieFrameAt(movie, 0, again.view()), plat::MovieFrame::Shown);
    EXPECT_EQ(colourIndex(again.view()), 0);
    plat::closeMovie(movie);
  }
}

TEST_F(MovieTest, TheFrameDueAtATimeIsConvertedOnceAndScaledIntoTheRectangle) {
  constexpr int32_t kFrames = 25;
  std::string file = make({"clock", "mpeg", "mpg", "mpeg1video", ""}, kFrames, 0);
  ASSERT_FALSE(file.empty()) << skipped_;
  plat::MovieInfo info;
  std::string error;
  plat::Movie* movie = plat::openMovie(file, info, error);
  ASSERT_NE(movie, nullptr) << error;
  EXPECT_FALSE(info.hasAudio);

  // The movie goes into a 96×72 rectangle 10 pixels from the left and 20
  // from the top of a larger picture; nothing outside it may change.
  constexpr uint8_t kUntouched = 0x5A;
  constexpr int32_t kLeft = 10, kTop = 20, kRectW = 96, kRectH = 72;
  Picture screen(160, 120);
  std::fill(screen.pixels.begin(), screen.pixels.end(), kUntouched);
  plat::PictureView rect{screen.pixels.data() + size_t(screen.height - kTop - kRectH) * screen.stride + kLeft * 3,
                         kRectW, kRectH, screen.stride};

  const struct {
    int64_t ms;
    plat::MovieFrame result;
    int32_t frame;  // whose colour the rectangle then shows
  } steps[] = {
      {0, plat::MovieFrame::Shown, 0},       {0, plat::MovieFrame::Unchanged, 0},
      {39, plat::MovieFrame::Unchanged, 0},  {40, plat::MovieFrame::Shown, 1},
      {175, plat::MovieFrame::Shown, 4},     {100, plat::MovieFrame::Unchanged, 4},
      {999, plat::MovieFrame::Shown, 24},    {1000, plat::MovieFrame::End, 24},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.ms);
    EXPECT_EQ(plat::movieFrameAt(movie, s.ms, rect), s.result);
    EXPECT_TRUE(near(at(rect, kRectW / 2, 4), kColours[s.frame % kColourCount])) << show(at(rect, kRectW / 2, 4));
    EXPECT_TRUE(near(at(rect, kRectW / 2, kRectH - 4), kBottom)) << show(at(rect, kRectW / 2, kRectH - 4));
    EXPECT_TRUE(near(at(rect, 0, 0), kColours[s.frame % kColourCount]));
    EXPECT_TRUE(near(at(rect, kRectW - 1, kRectH - 1), kBottom));
  }
  for (int32_t y = 0; y < screen.height; ++y) {
    for (int32_t x = 0; x < screen.stride; ++x) {
      bool inside = y >= kTop && y < kTop + kRectH && x >= kLeft * 3 && x < (kLeft + kRectW) * 3;
      if (!inside) {
        ASSERT_EQ(screen.pixels[size_t(screen.height - 1 - y) * screen.stride + x], kUntouched) << x << "," << y;
      }
    }
  }
  // A repaint converts the frame on show again, here at the movie's own size.
  Picture repaint(kWidth, kHeight);
  ASSERT_TRUE(plat::redrawMovieFrame(movie, repaint.view()));
  EXPECT_EQ(colourIndex(repaint.view()), 24 % kColourCount);
  plat::closeMovie(movie);
}

TEST_F(MovieTest, AMovieWithoutSoundOrWithoutPicturesPlaysWhatItHas) {
  const struct {
    MovieKind kind;
    int32_t frames, audioMs;
  } rows[] = {
      {{"silent", "avi", "avi", "mpeg4", ""}, 5, 0},
      {{"sound", "mpeg", "mpg", "", "mp2"}, 0, 300},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.kind.name);
    std::string file = make(r.kind, r.frames, r.audioMs);
    ASSERT_FALSE(file.empty()) << skipped_;
    plat::MovieInfo info;
    std::string error;
    plat::Movie* movie = plat::openMovie(file, info, error);
    ASSERT_NE(movie, nullptr) << error;
    EXPECT_EQ(info.hasVideo, r.frames > 0);
    EXPECT_EQ(info.hasAudio, r.audioMs > 0);
    if (!info.hasVideo) {
      EXPECT_EQ(info.width, 0);
    }
    Picture picture(kWidth, kHeight);
    Played p = playToEnd(movie, picture, 5000);
    EXPECT_EQ(p.shown.size(), size_t(r.frames));
    // Sound without pictures is dropped on the virtual clock at its own pace.
    int64_t length = std::max(r.frames * kFrameMs, r.audioMs);
    EXPECT_GE(p.endMs, length);
    EXPECT_LE(p.endMs, length + 60);
    plat::closeMovie(movie);
  }
}

double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from));
}

TEST_F(MovieTest, PulledSoundIsResampledTo44100StereoAndFollowsTheVolume) {
  constexpr int32_t kAudioMs = 1000;
  // Stored at 48 kHz: what comes out must still be 44.1 kHz, as long as the tone.
  std::string file = make({"tone", "mpeg", "mpg", "", "mp2"}, 0, kAudioMs, 48000);
  ASSERT_FALSE(file.empty()) << skipped_;
  plat::MovieInfo info;
  std::string error;
  plat::Movie* movie = plat::openMovie(file, info, error, plat::MovieAudioOut::Pull);
  ASSERT_NE(movie, nullptr) << error;

  // Volume 50: attenuation 50 at a quarter decibel a step is -12.5 dB.
  const struct {
    int32_t volume;
    double gain;
  } rows[] = {{100, 1.0}, {50, std::pow(10.0, -12.5 / 20)}, {0, 0.0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.volume);
    plat::setMovieVolume(movie, r.volume);
    std::vector<int16_t> all;
    int16_t chunk[2 * 1000];
    int32_t got;
    while ((got = plat::readMovieAudio(movie, chunk, 1000)) > 0) all.insert(all.end(), chunk, chunk + 2 * got);
    size_t frames = all.size() / 2;
    // Within a codec frame and the coder's delay: a rate left at 48 kHz is 88 ms longer.
    EXPECT_NEAR(double(frames), kAudioMs * 44.1, 44.1 * 40) << frames;
    double expected = kToneAmplitude / std::sqrt(2.0) * r.gain;
    double measured = rms(all, all.size() / 4, all.size() * 3 / 4);
    if (r.volume == 0) {
      EXPECT_EQ(measured, 0.0);
    } else {
      EXPECT_NEAR(measured, expected, expected * 0.1);
    }
    // Left and right carry the same tone (joint stereo coding moves them a little).
    EXPECT_NEAR(all[all.size() / 2], all[all.size() / 2 + 1], expected * 0.05 + 1);
    ASSERT_TRUE(plat::rewindMovie(movie, error)) << error;
  }
  plat::closeMovie(movie);
}

TEST_F(MovieTest, DamagedFilesAreRefusedWithAReason) {
  std::string mpg = make({"whole", "mpeg", "mpg", "mpeg1video", "mp2"}, 10, 400);
  std::string mp4 = make({"whole", "mp4", "mp4", "mpeg4", "aac"}, 10, 400);
  ASSERT_FALSE(mpg.empty() || mp4.empty()) << skipped_;
  std::string mpgBytes = dir_.read("whole.mpg"), mp4Bytes = dir_.read("whole.mp4");
  std::mt19937 random(7);
  std::string noise(8192, '\0');
  for (char& c : noise) c = char(random());
  std::string text;
  while (text.size() < 8192) text += "This is a script, not a movie. ";

  write("empty.mpg", "");
  write("noise.mpg", noise);
  write("noise.wmv", noise);
  write("text.avi", text);
  write("head.mpg", mpgBytes.substr(0, 40));            // the pack header, no picture
  write("cut.mp4", mp4Bytes.substr(0, mp4Bytes.size() / 2));  // its index is at the end
  // A sound container whose pictures and sound are zero bytes: its box
  // "mdat" (after a 32-bit big-endian size) emptied.
  std::string zeroed = mp4Bytes;
  size_t mdat = zeroed.find("mdat");
  ASSERT_TRUE(mdat != std::string::npos && mdat >= 4);
  size_t boxSize = 0;
  for (size_t i = mdat - 4; i < mdat; ++i) boxSize = boxSize << 8 | uint8_t(zeroed[i]);
  ASSERT_LE(mdat - 4 + boxSize, zeroed.size());
  std::fill(zeroed.begin() + long(mdat + 4), zeroed.begin() + long(mdat - 4 + boxSize), '\0');
  write("zeroed.mp4", zeroed);
  const struct {
    const char* file;
    const char* reason;
  } rows[] = {
      {"missing.mpg", "no such file"},
      {"empty.mpg", "the file is empty"},
      {"noise.mpg", ""},
      {"noise.wmv", ""},
      {"text.avi", ""},
      {"head.mpg", ""},
      {"cut.mp4", ""},
      {"zeroed.mp4", "no picture or sound could be decoded"},
      {".", "not a file"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    plat::MovieInfo info;
    std::string error;
    plat::Movie* movie = plat::openMovie(path(r.file), info, error);
    EXPECT_EQ(movie, nullptr);
    plat::closeMovie(movie);
    EXPECT_NE(error.find(path(r.file)), std::string::npos) << error;
    EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    EXPECT_GT(error.size(), path(r.file).size() + 4) << error;
  }
}

TEST_F(MovieTest, AMovieCutShortPlaysWhatRemainsAndEnds) {
  std::string mpg = make({"long", "mpeg", "mpg", "mpeg1video", ""}, 25, 0);
  ASSERT_FALSE(mpg.empty()) << skipped_;
  std::string bytes = dir_.read("long.mpg");
  write("cut.mpg", bytes.substr(0, bytes.size() / 2));
  plat::MovieInfo info;
  std::string error;
  plat::Movie* movie = plat::openMovie(path("cut.mpg"), info, error);
  ASSERT_NE(movie, nullptr) << error;
  Picture picture(kWidth, kHeight);
  Played p = playToEnd(movie, picture, 5000);
  EXPECT_GT(p.shown.size(), 3u);
  EXPECT_LT(p.shown.size(), 25u);
  EXPECT_GT(p.endMs, 0);
  plat::closeMovie(movie);
}

// The SDL backend plays the sound through a device of its own, pulled by
// SDL's audio thread (here its dummy driver, which takes sound in real time).
TEST_F(MovieTest, TheSdlOutputTakesTheSoundOnItsOwnThread) {
  constexpr int32_t kAudioMs = 300;
  std::string file = make({"sdl", "mpeg", "mpg", "", "mp2"}, 0, kAudioMs);
  ASSERT_FALSE(file.empty()) << skipped_;
  plat::shutdown();
  // Set for this test only: programs the later tests start must not inherit them.
  struct DummyDrivers {
    DummyDrivers() {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~DummyDrivers() {
      unsetenv("SDL_VIDEODRIVER");
      unsetenv("SDL_AUDIODRIVER");
    }
  } drivers;
  plat::Options o;
  o.backend = plat::Backend::Sdl;
  o.gameDir = dir_.dir();
  std::string error;
  ASSERT_TRUE(plat::init(o, error)) << error;
  plat::MovieInfo info;
  plat::Movie* movie = plat::openMovie(file, info, error);
  ASSERT_NE(movie, nullptr) << error;
  Picture picture(kWidth, kHeight);
  // Started at 0 and asked again at 1 ms while real time passes: only a
  // device that pulled the sound meanwhile ends it (a busy machine may take
  // longer than the sound's length, so the wait is generous).
  EXPECT_EQ(plat::movieFrameAt(movie, 0, picture.view()), plat::MovieFrame::Unchanged);
  plat::MovieFrame frame = plat::MovieFrame::Unchanged;
  for (int32_t waited = 0; waited < 20 * kAudioMs && frame != plat::MovieFrame::End; waited += 50) {
    plat::sleepMs(50);
    frame = plat::movieFrameAt(movie, 1, picture.view());
  }
  EXPECT_EQ(frame, plat::MovieFrame::End);
  plat::closeMovie(movie);

  // Closing while the audio thread pulls neither waits for the end nor crashes.
  movie = plat::openMovie(file, info, error);
  ASSERT_NE(movie, nullptr) << error;
  plat::movieFrameAt(movie, 0, picture.view());
  plat::sleepMs(50);
  plat::closeMovie(movie);
}

}  // namespace
