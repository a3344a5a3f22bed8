// The real SDL window under Xvfb: client size with the menu bar, the first
// presented picture equal to the headless frame, a click reaching the engine,
// and the close question answered yes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/test_support.h"

using namespace testkit;

namespace {

struct BmpFile {
  int32_t width = 0, height = 0;
  std::string bytes;  // the whole file
  // The pixel (blue, green, red) at x, y counted from the top.
  const unsigned char* at(int32_t x, int32_t y) const {
    size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    return reinterpret_cast<const unsigned char*>(bytes.data()) + 54 + size_t(height - 1 - y) * stride + size_t(x) * 3;
  }
};

BmpFile readBitmap(const TempGame& game, const std::string& name) {
  BmpFile b;
  b.bytes = game.read(name);
  if (b.bytes.size() < 54 || b.bytes.compare(0, 2, "BM") != 0) return b;
  std::memcpy(&b.width, b.bytes.data() + 18, 4);
  std::memcpy(&b.height, b.bytes.data() + 22, 4);
  return b;
}

}  // namespace

TEST(WindowSmoke, XvfbWindowShowsTheFrameTakesAClickAndQuits) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TempGame game;
  // %1: how long `delay` waited (the click ends it early); %2: it went on.
  game.write("0.txt", "*define\ngame\n*start\nresettimer\ndelay 60000\ngettimer %1\nmov %2,1\n"
                      "*loop\nwait 100\ngoto *loop\n");
  // Real time: enough for the window to open before the click.
  game.write("input.txt", "wait 2000\nclick 320 240\nwait 1000\nclose\nwait 300\nanswer yes\n", true);
  std::string readback = game.path("readback");
  std::filesystem::create_directories(readback);
  std::string cmd = "cd '" + game.dir() + "' && LUMORA_SDL_READBACK='" + readback +
                    "' ASAN_OPTIONS=detect_leaks=0 timeout 60 xvfb-run -a -s '-screen 0 1024x768x24' '" +
                    LUMORA_BINARY + "' . --scale 1 --input input.txt --dump-state sdl.json >sdl.out 2>&1";
  int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << game.read("sdl.out");
  ASSERT_EQ(WEXITSTATUS(raw), 0) << game.read("sdl.out");
  nlohmann::json sdl = nlohmann::json::parse(game.read("sdl.json"), nullptr, false);
  EXPECT_EQ(sdl["exit"]["reason"], "quit");
  EXPECT_EQ(sdl["numVars"]["2"], 1);
  EXPECT_LT(sdl["numVars"]["1"].get<int>(), 60000) << "the click did not end the delay";

  // The window: the picture at the screen size below a 20-row menu bar.
  BmpFile window = readBitmap(game, "readback/window-00000.bmp");
  ASSERT_EQ(window.width, 640) << game.read("sdl.out");
  EXPECT_EQ(window.height, 480 + 20);
  int32_t barPixels = 0;
  for (int32_t x = 0; x < window.width; ++x) {
    const unsigned char* p = window.at(x, 10);
    barPixels += p[0] != 0 || p[1] != 0 || p[2] != 0;
  }
  EXPECT_GT(barPixels, window.width / 2) << "no menu bar drawn";

  // The first presented picture equals the headless frame, byte for byte.
  RunResult headless = runGame(game, {"--max-ms", "2000", "--screenshot", game.path("headless.bmp")});
  ASSERT_EQ(headless.status, 3) << headless.err;
  std::string expected = game.read("headless.bmp");
  std::string actual = game.read("readback/picture-00000.bmp");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(actual.size(), expected.size());
  EXPECT_TRUE(actual == expected) << "the SDL picture differs from the headless frame";
}
