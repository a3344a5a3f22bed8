// lumora-tool demo-art DIR: draws the pictures of the bundled demo (plain
// shapes and gradients) and writes them as PNG files into DIR, with its short
// opening movie.
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

#include "graphics/surface.h"
#include "platform/movie.h"
#include "platform/platform.h"
#include "tools/tool_commands.h"

namespace {

struct Rgb {
  int r, g, b;
};

using Painter = std::function<Rgb(int x, int y)>;

void put(Surface& s, int x, int y, Rgb c) {
  uint8_t* p = s.bitmap.rowFromTop(y) + x * 3;
  p[0] = uint8_t(c.b), p[1] = uint8_t(c.g), p[2] = uint8_t(c.r);
}

Rgb mix(Rgb a, Rgb b, double t) {
  return {int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

bool save(const std::string& dir, const char* name, const Surface& s) {
  const std::string path = dir + "/" + name;
  if (plat::writeImageFile(path, {s.bitmap.pixels.data(), s.bitmap.width, s.bitmap.height, s.bitmap.stride})) return true;
  std::fprintf(stderr, "lumora-tool demo-art: cannot write %s\n", path.c_str());
  return false;
}

Surface paint(int w, int h, const Painter& f) {
  Surface s;
  createSurface(s, w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(s, x, y, f(x, y));
  return s;
}

// A day sky over two hills.
Rgb dayScene(int x, int y) {
  const double hill1 = 330 + 40 * std::sin(x / 90.0), hill2 = 380 + 30 * std::sin(x / 55.0 + 2);
  if (y > hill2) return mix({70, 140, 60}, {40, 90, 40}, (y - hill2) / 100.0);
  if (y > hill1) return mix({110, 170, 90}, {80, 140, 70}, (y - hill1) / 80.0);
  const double sun = std::hypot(x - 500, y - 90);
  if (sun < 40) return {255, 230, 120};
  return mix({90, 150, 230}, {200, 225, 250}, y / 330.0);
}

// A night sky with a moon and a town's row of windows.
Rgb nightScene(int x, int y) {
  if (y > 360) {
    const bool window = (x % 40 > 12 && x % 40 < 22) && (y % 30 > 8 && y % 30 < 18) && ((x / 40 + y / 30) % 3 != 0);
    return window ? Rgb{250, 220, 120} : Rgb{30, 30, 45};
  }
  if (std::hypot(x - 140, y - 100) < 36) return {240, 240, 210};
  if ((x * 7 + y * 13) % 997 == 0) return {255, 255, 255};
  return mix({10, 15, 50}, {40, 50, 110}, y / 360.0);
}

// A standing figure as an alpha image 2w wide: colour left, mask right
// (0 opaque, 255 transparent, soft at the edge).
Surface figure(int w, int h, Rgb body, Rgb head) {
  Surface s;
  createSurface(s, 2 * w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double hx = x - w / 2.0, hy = y - h * 0.18;
      const double headD = std::hypot(hx, hy) - w * 0.22;
      const double bodyHalf = w * (0.18 + 0.25 * (y - h * 0.35) / (h * 0.65));
      const double bodyD = y < h * 0.35 ? 99 : std::abs(hx) - bodyHalf;
      const double d = std::min(headD, bodyD);
      const int cover = d <= -1.5 ? 255 : d >= 1.5 ? 0 : int(255 * (1.5 - d) / 3);
      const Rgb c = headD < bodyD ? head : mix(body, {body.r / 2, body.g / 2, body.b / 2}, double(y) / h);
      put(s, x, y, cover ? c : Rgb{0, 0, 0});
      put(s, x + w, y, {255 - cover, 255 - cover, 255 - cover});
    }
  return s;
}

// A star on a magenta key (leftup: the top-left pixel is the key), in
// `cells` cells that turn a little each.
Surface star(int size, int cells, Rgb colour) {
  Surface s;
  createSurface(s, size * cells, size, 24);
  for (int k = 0; k < cells; ++k)
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const double dx = x - size / 2.0 + 0.5, dy = y - size / 2.0 + 0.5;
        const double a = std::atan2(dy, dx) + k * 0.4, r = std::hypot(dx, dy);
        const double edge = size * (0.22 + 0.2 * std::cos(5 * a));
        put(s, k * size + x, y, r < edge ? mix(colour, {255, 255, 255}, r / edge * 0.5) : Rgb{255, 0, 255});
      }
  return s;
}

// The opening movie: a star rising through an evening sky over a chord that
// swells and fades; small enough to ship beside the script.
constexpr int kOpeningWidth = 320, kOpeningHeight = 240, kOpeningRate = 25, kOpeningFrames = 36;
constexpr int64_t kOpeningBitRate = 150000;  // bits per second of the pictures
constexpr int32_t kOpeningAudioFrames = kOpeningFrames * plat::kMovieAudioRate / kOpeningRate;
constexpr double kChordHz[] = {262.0, 330.0, 392.0};
constexpr double kChordAmplitude = 2500;

void drawOpeningFrame(int32_t index, const plat::PictureView& v) {
  const double t = double(index) / (kOpeningFrames - 1);
  const double starX = 60 + 200 * t, starY = 200 - 150 * t;
  for (int y = 0; y < v.height; ++y) {
    uint8_t* row = v.pixels + size_t(v.height - 1 - y) * size_t(v.stride);
    for (int x = 0; x < v.width; ++x) {
      Rgb c = mix({40, 30, 90}, {240, 150, 90}, double(y) / v.height);
      const double r = std::hypot(x - starX, y - starY);
      if (r < 14) c = mix({255, 240, 160}, c, r / 14);
      row[3 * x] = uint8_t(c.b), row[3 * x + 1] = uint8_t(c.g), row[3 * x + 2] = uint8_t(c.r);
    }
  }
}

void fillOpeningChord(int64_t first, int16_t* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const double n = double(first + i);
    const double envelope = std::sin(std::numbers::pi * n / kOpeningAudioFrames);
    double v = 0;
    for (double hz : kChordHz) v += std::sin(2 * std::numbers::pi * hz * n / plat::kMovieAudioRate);
    out[2 * i] = out[2 * i + 1] = int16_t(kChordAmplitude * envelope * v);
  }
}

bool writeOpening(const std::string& dir) {
  plat::MovieWriteSpec spec;
  spec.container = "mpeg";
  spec.videoCodec = "mpeg1video";
  spec.audioCodec = "mp2";
  spec.width = kOpeningWidth;
  spec.height = kOpeningHeight;
  spec.frameRate = kOpeningRate;
  spec.frameCount = kOpeningFrames;
  spec.videoBitRate = kOpeningBitRate;
  spec.audioFrames = kOpeningAudioFrames;
  spec.drawFrame = drawOpeningFrame;
  spec.fillAudio = fillOpeningChord;
  std::string error;
  if (plat::writeMovie(dir + "/opening.mpg", spec, error)) return true;
  std::fprintf(stderr, "lumora-tool demo-art: cannot write %s/opening.mpg: %s\n", dir.c_str(), error.c_str());
  return false;
}

}  // namespace

int demoArtToolMain(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: lumora-tool demo-art DIR\n");
    return 2;
  }
  const std::string dir = argv[0];
  const Surface day = paint(640, 480, dayScene), night = paint(640, 480, nightScene);
  // A diagonal ramp: the mask of the wipes (dark parts appear first).
  const Surface ramp = paint(64, 64, [](int x, int y) { int v = (x + y) * 255 / 126; return Rgb{v, v, v}; });
  const Surface card = paint(320, 240, [](int x, int y) {
    return ((x / 40 + y / 40) % 2) ? Rgb{240, 200, 120} : Rgb{200, 120, 80};
  });
  bool ok = save(dir, "day.png", day) && save(dir, "night.png", night) && save(dir, "ramp.png", ramp) &&
            save(dir, "card.png", card);
  ok = ok && save(dir, "aoi.png", figure(160, 360, {60, 90, 200}, {250, 215, 190}));
  ok = ok && save(dir, "ren.png", figure(180, 380, {200, 70, 70}, {240, 200, 170}));
  ok = ok && save(dir, "star.png", star(48, 1, {255, 210, 40}));
  ok = ok && save(dir, "spin.png", star(48, 4, {120, 220, 255}));
  ok = ok && writeOpening(dir);
  return ok ? 0 : 1;
}
