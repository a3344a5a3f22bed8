// The movie commands over the game window: tiny movies made here with
// FFmpeg's encoders, played on the virtual clock; the frame due shown in its
// rectangle over a display left as the game drew it; clicks, loops, the
// asynchronous form beside script commands, archived movies, the music
// volume, and damaged or missing files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_writer.h"
#include "engine/wait.h"
#include "graphics/image.h"
#include "graphics/screen.h"
#include "platform/movie.h"
#include "sound/movie.h"
#include "tests/test_support.h"

namespace {

using testkit::InProcessGame;
using testkit::Report;
using testkit::RunResult;
using testkit::TempGame;

// Frame i is all kColours[i % 4]; the first frame of a pass is red.
constexpr uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
constexpr int32_t kColourCount = 4;
constexpr int32_t kMovieW = 64, kMovieH = 48, kRate = 25, kFrameMs = 1000 / kRate;
constexpr int32_t kFrames = 25;                   // one second
constexpr int32_t kMovieMs = kFrames * kFrameMs;
constexpr uint32_t kBackdrop = 0x404040;          // what the game drew on the display
constexpr int32_t kScreenW = 320, kScreenH = 240;
using Point = std::pair<int32_t, int32_t>;

// Lossy codecs move a solid colour by a few steps.
bool near(uint32_t a, uint32_t b) {
  constexpr int kTolerance = 24;
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > kTolerance) return false;
  }
  return true;
}

// Writes a movie of `frames` solid pictures (and a tone as long, when `sound`);
// false when this FFmpeg lacks the encoders.
bool writeTestMovie(const std::string& hostPath, int32_t frames, bool sound) {
  plat::MovieWriteSpec spec;
  spec.container = "mpeg";
  spec.videoCodec = "mpeg1video";
  spec.audioCodec = sound ? "mp2" : "";
  spec.width = kMovieW;
  spec.height = kMovieH;
  spec.frameRate = kRate;
  spec.frameCount = frames;
  spec.videoBitRate = 1000000;
  spec.audioFrames = sound ? frames * kFrameMs * plat::kMovieAudioRate / 1000 : 0;
  spec.drawFrame = [](int32_t i, const plat::PictureView& v) {
    uint32_t c = kColours[i % kColourCount];
    for (int32_t y = 0; y < v.height; ++y) {
      uint8_t* row = v.pixels + size_t(y) * size_t(v.stride);
      for (int32_t x = 0; x < v.width; ++x) {
        row[3 * x] = uint8_t(c), row[3 * x + 1] = uint8_t(c >> 8), row[3 * x + 2] = uint8_t(c >> 16);
      }
    }
  };
  spec.fillAudio = [](int64_t, int16_t* out, int32_t count) {
    for (int32_t i = 0; i < 2 * count; ++i) out[i] = int16_t((i / 50) % 2 ? 3000 : -3000);
  };
  std::string error;
  return plat::writeMovie(hostPath, spec, error);
}

// 0xRRGGBB at (x, y) from the top of what the window shows.
uint32_t shownAt(int32_t x, int32_t y) {
  plat::FrameView f = plat::shownFrame();
  const uint8_t* p = f.pixels + size_t(f.height - 1 - y) * size_t(f.stride) + size_t(x) * 3;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// An engine in this process with a 320 × 240 display painted kBackdrop, over
// a game folder holding m.mpg (one second with sound).
class MovieGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!writeTestMovie(game.path("m.mpg"), kFrames, true)) GTEST_SKIP() << "no MPEG-1 encoders in this FFmpeg";
  }
  void start() {
    run = std::make_unique<InProcessGame>(game);
    createScreenBuffers(e().screen, kScreenW, kScreenH);
    Surface& d = e().screen.displaySurface;
    for (int32_t y = 0; y < kScreenH; ++y)
      for (int32_t x = 0; x < kScreenW; ++x) {
        uint8_t* p = testkit::pixel(d, x, y);
        p[0] = p[1] = p[2] = uint8_t(kBackdrop);
      }
    presentDisplay(e());
  }
  Engine& e() { return run->e(); }
  Report cmd(const char* name, const std::string& args = "") { return testkit::commandReport(e(), name, args); }
  // Lets virtual time pass in a wait (whose turns keep a movie going).
  void pass(uint32_t ms) { waitUntil(e(), plat::nowMs() + ms); }

  TempGame game;
  std::unique_ptr<InProcessGame> run;
};

TEST_F(MovieGame, TheFrameDueShowsInItsRectangleOverADisplayLeftAsTheGameDrewIt) {
  start();
  constexpr int32_t kX = 100, kY = 60, kW = 128, kH = 96;  // scaled to twice the movie's size
  cmd("movie", "\"m.mpg\",pos," + std::to_string(kX) + "," + std::to_string(kY) + "," + std::to_string(kW) + "," +
                   std::to_string(kH) + ",async");
  ASSERT_TRUE(e().movie.playing);
  // Times into the movie halfway through a frame: the file may start its
  // pictures a little after its sound (here about 10 ms), and the picture
  // follows the file's own times.
  for (uint32_t at : {0u, 60u, 100u, 140u, 620u, 980u}) {
    SCOPED_TRACE(at);
    pass(at - uint32_t(e().movie.positionMs));
    int64_t position = e().movie.positionMs;
    ASSERT_EQ(position, int64_t(at));
    uint32_t due = kColours[(position / kFrameMs) % kColourCount];
    for (auto [x, y] : std::vector<Point>{{kX, kY}, {kX + kW - 1, kY + kH - 1}, {kX + kW / 2, kY + kH / 2}}) {
      EXPECT_TRUE(near(shownAt(x, y), due)) << std::hex << shownAt(x, y) << " at " << std::dec << x << "," << y;
    }
    for (auto [x, y] : std::vector<Point>{{kX - 1, kY}, {kX + kW, kY + kH - 1}, {kX, kY - 1}, {kX, kY + kH}}) {
      EXPECT_EQ(shownAt(x, y), kBackdrop) << x << "," << y;
    }
    EXPECT_EQ(testkit::rgbAt(e().screen.displaySurface, kX + 1, kY + 1), kBackdrop);
  }
  // At its end the movie closes and the window shows the display alone.
  pass(kMovieMs);
  EXPECT_FALSE(e().movie.playing);
  EXPECT_EQ(shownAt(kX + 1, kY + 1), kBackdrop);
  EXPECT_EQ(e().movie.passes, 1);
}

TEST_F(MovieGame, BlockingFormsWaitForTheEndAndLeaveTheWindowToTheGame) {
  start();
  const struct {
    const char* command;
    const char* args;
  } rows[] = {
      {"mpegplay", "\"m.mpg\",0"},  {"mpegplay", "\"m.mpg\",1"}, {"mpegplay2", "%3,\"m.mpg\",0"},
      {"movie", "\"m.mpg\""},       {"movie", "\"m.mpg\",click,pos,0,0,64,48"},
      {"avi", "\"m.mpg\",1"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.command) + " " + r.args);
    e().input.clicked = 1;
    uint32_t t0 = plat::nowMs();
    EXPECT_FALSE(cmd(r.command, r.args).raised);
    uint32_t took = plat::nowMs() - t0;
    EXPECT_GE(took, uint32_t(kMovieMs));
    EXPECT_LE(took, uint32_t(kMovieMs + 100));
    EXPECT_FALSE(e().movie.playing);
    EXPECT_EQ(shownAt(10, 10), kBackdrop);
    EXPECT_FALSE(std::string(r.command) != "avi" && e().input.clicked);  // cleared, but by avi
  }
  EXPECT_EQ(e().vars.numVars[3], 1);
}

TEST_F(MovieGame, AnAsynchronousMovieLoopsOnUntilStoppedAndTakesTheMusicVolume) {
  start();
  cmd("bgmvol", "60");
  cmd("movie", "\"m.mpg\",loop,async");
  EXPECT_EQ(e().movie.volume, 60);
  cmd("bgmvol", "25");
  EXPECT_EQ(e().movie.volume, 25);
  pass(kMovieMs * 2 + kMovieMs / 2);
  EXPECT_TRUE(e().movie.playing);
  EXPECT_EQ(e().movie.passes, 2);
  // Full screen: the window shows the movie, the display keeps the game.
  EXPECT_TRUE(near(shownAt(5, 5), kColours[(e().movie.positionMs / kFrameMs) % kColourCount]));
  EXPECT_EQ(testkit::rgbAt(e().screen.displaySurface, 5, 5), kBackdrop);
  EXPECT_FALSE(cmd("movie", "stop").raised);
  EXPECT_FALSE(e().movie.playing);
  EXPECT_EQ(shownAt(5, 5), kBackdrop);
  EXPECT_FALSE(cmd("movie", "stop").raised);  // none playing: nothing happens
}

TEST_F(MovieGame, AnArchivedMovieIsUnpackedIntoTheTemporaryFolderForAsLongAsItPlays) {
  std::string bytes = game.read("m.mpg");
  std::filesystem::remove(game.path("m.mpg"));
  std::vector<uint8_t> arc;
  std::string error;
  ASSERT_TRUE(writeArchive({{"mov\\op.mpg", std::vector<uint8_t>(bytes.begin(), bytes.end())}}, 0, arc, error))
      << error;
  game.write("arc.lar", std::string(arc.begin(), arc.end()), true);
  start();
  cmd("lar");
  cmd("movie", "\"MOV/OP.MPG\",async");
  ASSERT_TRUE(e().movie.playing);
  std::string copy = e().movie.tempPath;
  EXPECT_EQ(copy.rfind(plat::tempFolder(), 0), 0u) << copy;
  EXPECT_TRUE(std::filesystem::exists(copy));
  pass(kFrameMs * 3 + kFrameMs / 2);
  EXPECT_TRUE(near(shownAt(5, 5), kColours[3]));
  cmd("movie", "stop");
  EXPECT_FALSE(std::filesystem::exists(copy));
}

// ---- whole games through the binary

// A game on a 320 × 240 screen whose *start runs `body`, with scripted input.
RunResult playGame(TempGame& game, const std::string& body, const std::string& input = "",
                   std::vector<std::string> args = {}) {
  game.write("0.txt", ";mode320\n*define\ngame\n*start\n" + body + "end\n");
  game.write("input.txt", input);
  args.insert(args.end(), {"--input", game.path("input.txt"), "--max-ms", "20000"});
  return runGame(game, args);
}

TEST(MovieRun, AClickEndsAClickableMovieAndNoOtherAndALoopingOneOnlyThatWay) {
  TempGame game;
  if (!writeTestMovie(game.path("m.mpg"), kFrames, true)) GTEST_SKIP() << "no MPEG-1 encoders in this FFmpeg";
  constexpr int64_t kClickMs = 300, kLateClickMs = 2500;
  // Scripted events are timed from the first wait, the pause before *start:
  // times below count from the end of that pause, where the movie starts.
  const int64_t base = playGame(game, "").state["clockMs"].get<int64_t>();
  const struct {
    const char* line;
    int64_t clickMs;
    int64_t endMs;   // about when the command returns
    int32_t passes;  // finished passes
  } rows[] = {
      {"mpegplay \"m.mpg\",1", kClickMs, kClickMs, 0},
      {"mpegplay \"m.mpg\",0", kClickMs, kMovieMs, 1},
      {"mpegplay2 %1,\"m.mpg\",1", kClickMs, kClickMs, 0},
      {"movie \"m.mpg\",click", kClickMs, kClickMs, 0},
      {"movie \"m.mpg\"", kClickMs, kMovieMs, 1},
      {"movie \"m.mpg\",loop,click", kLateClickMs, kLateClickMs, 2},
      {"avi \"m.mpg\",1", kClickMs, kClickMs, 0},
      {"avi \"m.mpg\",0", kClickMs, kMovieMs, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    RunResult run =
        playGame(game, std::string(r.line) + "\n", "wait " + std::to_string(base + r.clickMs) + "\nclick\n");
    ASSERT_EQ(run.status, 0) << run.err;
    int64_t clock = run.state["clockMs"].get<int64_t>() - base;
    EXPECT_GE(clock, r.endMs);
    EXPECT_LE(clock, r.endMs + 100);  // the sound may outlast the last picture by a codec frame
    EXPECT_EQ(run.state["movie"]["passes"], r.passes);
    EXPECT_EQ(run.state["movie"]["playing"], false);
  }
}

TEST(MovieRun, AnAsynchronousMoviePlaysBesideTheScriptUntilItsEndOrAStop) {
  TempGame game;
  if (!writeTestMovie(game.path("m.mpg"), kFrames, true)) GTEST_SKIP() << "no MPEG-1 encoders in this FFmpeg";
  const struct {
    const char* tail;
    bool playing;
    int64_t positionMs;  // when still playing
  } rows[] = {
      {"wait 300\n", true, 300},
      {"wait 1500\n", false, 0},
      {"wait 300\nmovie stop\n", false, 0},
      {"wait 300\nmpegplay \"m.mpg\",0\n", false, 0},  // a blocking movie takes its place
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.tail);
    RunResult run = playGame(game, "movie \"m.mpg\",pos,10,10,64,48,async\nmov %1,1\n" + std::string(r.tail) +
                                       "mov %2,1\n", "", {"--screenshot", game.path("shot.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The screenshot is what the window shows: the movie while it plays on,
    // else the game's (black) display.
    Surface shot;
    bool alpha = false;
    std::string reason, png = game.read("shot.png");
    ASSERT_TRUE(decodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), 1, shot, alpha, reason)) << reason;
    uint32_t inRect = testkit::rgbAt(shot, 40, 30);
    if (r.playing) {
      EXPECT_TRUE(near(inRect, kColours[(r.positionMs / kFrameMs) % kColourCount])) << std::hex << inRect;
    } else {
      EXPECT_EQ(inRect, 0u);
    }
    EXPECT_EQ(testkit::rgbAt(shot, 100, 100), 0u);
    EXPECT_EQ(run.num(1), 1);
    EXPECT_EQ(run.num(2), 1);
    const nlohmann::json& movie = run.state["movie"];
    EXPECT_EQ(movie["playing"], r.playing);
    if (r.playing) {
      EXPECT_EQ(movie["file"], "m.mpg");
      EXPECT_EQ(movie["positionMs"], r.positionMs);
      EXPECT_EQ(movie["async"], true);
    }
  }
}

TEST(MovieRun, AMovieThatCannotBePlayedIsANoticeAndTheGameGoesOn) {
  TempGame game;
  if (!writeTestMovie(game.path("m.mpg"), kFrames, false)) GTEST_SKIP() << "no MPEG-1 encoder in this FFmpeg";
  std::string whole = game.read("m.mpg");
  game.write("cut.mpg", whole.substr(0, whole.size() / 3), true);
  std::string garbage;
  for (int i = 0; garbage.size() < 4096; ++i) garbage += char(i * 131 + 7);
  game.write("garbage.mpg", garbage, true);
  game.write("empty.avi", "", true);
  const struct {
    const char* line;
    int64_t played;      // %1 after mpegplay2
    bool notice;         // a notice on stderr
  } rows[] = {
      {"mpegplay2 %1,\"cut.mpg\",0", 1, false},  // plays what remains
      {"mpegplay2 %1,\"garbage.mpg\",0", 0, true},
      {"mpegplay2 %1,\"empty.avi\",0", 0, true},
      {"mpegplay \"garbage.mpg\",1", 0, true},
      {"movie \"empty.avi\",async", 0, true},
      {"avi \"garbage.mpg\",1", 0, true},
      {"noloaderror\nmpegplay2 %1,\"missing.mpg\",0", 1, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    RunResult run = playGame(game, std::string(r.line) + "\nmov %2,1\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.num(1), r.played);
    EXPECT_EQ(run.num(2), 1);
    EXPECT_EQ(run.err.find("movie") != std::string::npos || run.err.find("AVI Error 1") != std::string::npos,
              r.notice)
        << run.err;
    EXPECT_EQ(run.state["movie"]["playing"], false);
  }
}

TEST(MovieRun, ScriptFaultsAreReported) {
  testkit::expectReports(";mode320\n*define\ngame\n*start\n",
                         {
                             {"unknown option", "movie \"m.mpg\",pos,0,0,10,10,fast\n", "エラー",
                              "movie命令に与えるパラメータが間違っています。"},
                             {"word other than stop", "movie halt\n", "エラー", "movie命令への指定が間違っています。"},
                             {"mpegplay2 without a variable", "mpegplay2 1,\"m.mpg\",0\n", "構文エラー",
                              "mpegplay2の第一引数は数字変数です。"},
                             {"missing file", "mpegplay \"none.mpg\",0\n", "ロードエラー",
                              "ファイルnone.mpgを開けません。"},
                         });
}

}  // namespace
