// Transitions: the per-step arithmetic of the kinds on small screens, the
// timing rules, the shakes, the bad-input reports, and golden frames of every
// kind at its start, middle and end.
#include <gtest/gtest.h>

#include <functional>

#include "app/startup.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "tests/test_support.h"
#include "tests/test_support.h"

namespace {

using testkit::InProcessGame;
using testkit::TempGame;

uint8_t oldByte(int32_t x, int32_t y, int32_t ch) { return uint8_t(x * 7 + y * 3 + ch * 50); }
uint8_t newByte(int32_t x, int32_t y, int32_t ch) { return uint8_t(200 + x * 5 + y * 11 + ch * 30); }

// An engine on a small screen: old pattern on the display, new in the scene.
class SmallScreen {
 public:
  SmallScreen(int32_t w, int32_t h) : run_(game_) {
    e().script.text = "\n";
    createScreenBuffers(e().screen, w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t ch = 0; ch < 3; ++ch) {
          e().screen.displaySurface.bitmap.rowFromTop(y)[x * 3 + ch] = oldByte(x, y, ch);
          e().screen.sceneSurface.bitmap.rowFromTop(y)[x * 3 + ch] = newByte(x, y, ch);
        }
    // A mask 8 pixels wide whose blue byte is 0, 1, 2 … 7 along the row.
    testkit::writePicture(game_.path("mask.bmp"), 8, 1, [](int32_t x, int32_t) { return uint32_t(x); });
    plat::invalidateDirectoryCache();
  }
  Engine& e() { return run_.e(); }
  TempGame& game() { return game_; }
  uint8_t shown(int32_t x, int32_t y, int32_t ch) { return e().screen.displaySurface.bitmap.rowFromTop(y)[x * 3 + ch]; }
  // Runs the transition until the clock reaches `stopAfterMs` from now
  // (-1: to its end); returns the ms the clock moved.
  uint32_t present(int32_t kind, int32_t duration, int32_t stopAfterMs = -1, const std::string& image = "",
                   const DirtyRect* rect = nullptr) {
    EffectSpec spec{kind, duration, image};
    const uint32_t start = plat::nowMs();
    e().policy.maxMs = stopAfterMs < 0 ? -1 : int64_t(start) + stopAfterMs;
    try {
      presentScene(e(), spec, rect);
    } catch (const ProgramExit&) {
    }
    e().policy.maxMs = -1;
    return plat::nowMs() - start;
  }

 private:
  TempGame game_;
  InProcessGame run_;
};

// Checks every byte of the screen against `expected(x, y, ch)`.
void expectScreen(SmallScreen& s, const std::function<uint8_t(int32_t, int32_t, int32_t)>& expected,
                  const char* what) {
  const Bitmap& b = s.e().screen.displaySurface.bitmap;
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x)
      for (int32_t ch = 0; ch < 3; ++ch)
        ASSERT_EQ(s.shown(x, y, ch), expected(x, y, ch)) << what << " at (" << x << ", " << y << ") channel " << ch;
}

TEST(EffectArithmetic, FirstStepsOfTheLineKinds) {
  struct Row {
    const char* name;
    int32_t kind, duration, stopAfter;      // the frame shown once the clock passed stopAfter
    std::function<bool(int32_t x, int32_t y)> isNew;
  };
  const Row rows[] = {
      // 16 steps of 10 ms; the rectangle below starts at x = 4.
      {"blinds right, step 0", 2, 160, 1, [](int32_t x, int32_t) { return x >= 4 && (x - 4) % 16 == 0; }},
      {"blinds left, step 0", 3, 160, 1, [](int32_t x, int32_t) { return x >= 4 && (x - 4) % 16 == 15; }},
      {"blinds down, step 1", 4, 160, 11, [](int32_t x, int32_t y) { return x >= 4 && y % 16 <= 1; }},
      // W = 48: p = 0 then 24; columns p - 23j.
      {"soft wipe right, steps 0-1", 6, 1000, 3, [](int32_t x, int32_t) { return x == 24; }},
      {"soft wipe left, step 0", 7, 1000, 1,
       [](int32_t x, int32_t) { const int32_t p = 48 * 1170 / 640 - 1; return x >= 4 && (p - x) % 23 == 0 && p - x <= 529; }},
  };
  for (const Row& r : rows) {
    SmallScreen s(48, 20);
    const DirtyRect rect{4, 0, 47, 19};
    s.present(r.kind, r.duration, r.stopAfter, "", &rect);
    expectScreen(s, [&](int32_t x, int32_t y, int32_t ch) { return r.isNew(x, y) ? newByte(x, y, ch) : oldByte(x, y, ch); },
                 r.name);
  }
}

TEST(EffectArithmetic, CrossFadeBlendsAlternateBytesWithTheTable) {
  SmallScreen s(16, 4);
  s.present(10, 1000, 1);  // the first frame: P = 1 on the even bytes of each row
  expectScreen(s, [](int32_t x, int32_t y, int32_t ch) {
    const int32_t byte = x * 3 + ch;
    return byte % 2 ? oldByte(x, y, ch) : uint8_t(mulTable[1][newByte(x, y, ch)] + mulTable[254][oldByte(x, y, ch)]);
  }, "P = 1");
}

TEST(EffectArithmetic, MaskKindsFollowTheMaskBytes) {
  // The mask (0 … 7 along each row) tiled over 16 × 2.
  for (int32_t kind : {15, 18}) {
    SmallScreen s(16, 2);
    s.present(kind, 1000, 1, "mask.bmp");
    expectScreen(s, [&](int32_t x, int32_t y, int32_t ch) {
      const int32_t m = x % 8;
      if (kind == 15) return m <= 1 ? newByte(x, y, ch) : oldByte(x, y, ch);
      const int32_t diff = 1 - m;  // threshold 1
      return diff > 0 ? uint8_t(mulTable[diff][newByte(x, y, ch)] + mulTable[255 - diff][oldByte(x, y, ch)])
                      : oldByte(x, y, ch);
    }, kind == 15 ? "mask wipe" : "mask cross-fade");
  }
}

TEST(EffectArithmetic, MosaicBlocksTakeTheirBottomLeftPixel) {
  SmallScreen s(24, 12);  // a small screen: sizes 5 … 80, d / 5 each
  s.present(16, 100, 1);
  expectScreen(s, [](int32_t x, int32_t y, int32_t ch) {
    const int32_t fromBottom = 11 - y;
    const int32_t bx = x / 5 * 5, byFromBottom = fromBottom / 5 * 5;
    return oldByte(bx, 11 - byFromBottom, ch);
  }, "mosaic of the old picture, size 5");
}

TEST(EffectArithmetic, ScrollMovesTheOldAndBringsInTheNew) {
  SmallScreen s(32, 4);
  s.present(11, 10000, 1);  // steps of d × W / 51200 = 6 ms
  expectScreen(s, [](int32_t x, int32_t y, int32_t ch) { return x < 8 ? newByte(24 + x, y, ch) : oldByte(x - 8, y, ch); },
               "scroll right, step 0");
}

TEST(EffectArithmetic, EveryKindEndsOnTheNewScene) {
  for (int32_t kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17}) {
    SmallScreen s(48, 24);
    s.present(kind, 200);
    expectScreen(s, [](int32_t x, int32_t y, int32_t ch) { return newByte(x, y, ch); }, std::to_string(kind).c_str());
  }
  // Kinds 16 and 90 leave their own picture and the whole screen dirty.
  SmallScreen s(48, 24);
  s.present(90, 200);
  expectScreen(s, [](int32_t x, int32_t y, int32_t ch) { return oldByte(x, y, ch); }, "hold");
  EXPECT_FALSE(isDirtyRectEmpty(s.e().screen.dirtyRect));
}

TEST(EffectTiming, DurationFollowsSpeedSkipAndCut) {
  struct Row {
    const char* name;
    int32_t kind, duration, speed, skip, cut;
    uint32_t low, high;  // clock advance, effectBlank 30 included
  };
  const Row rows[] = {
      {"blinds", 2, 800, 0, 0, 0, 830, 830},
      {"halved", 2, 800, 1, 0, 0, 430, 430},
      {"instant speed", 2, 800, 2, 0, 0, 0, 0},
      {"skipping: an eighth", 2, 800, 0, 1, 0, 130, 130},
      {"skipping with effectcut", 2, 800, 0, 1, 1, 0, 0},
      {"instant kind: no pause", 1, 800, 0, 0, 0, 0, 0},
      {"cross-fade", 10, 1000, 0, 0, 0, 1020, 1040},
      {"mask wipe", 15, 1000, 0, 0, 0, 1020, 1040},
      {"hold", 90, 500, 0, 0, 0, 530, 530},
  };
  for (const Row& r : rows) {
    SmallScreen s(16, 16);
    s.e().effects.effectSpeed = r.speed;
    s.e().input.skipMode = r.skip;
    s.e().effects.effectCutOn = r.cut;
    const uint32_t took = s.present(r.kind, r.duration, -1, r.kind == 15 ? "mask.bmp" : "");
    EXPECT_GE(took, r.low) << r.name;
    EXPECT_LE(took, r.high) << r.name;
  }
  SmallScreen s(16, 16);
  s.e().effects.effectBlank = 0;
  EXPECT_EQ(s.present(2, 800), 800u) << "effectblank 0";
}

TEST(EffectQuake, OffsetsStayWithinThreeTimesTheAmplitude) {
  TempGame game;
  game.write("0.txt", ";mode320\n*define\ngame\n*start\nbg \"#204060\",1\nlsp 1,\":c;p.bmp\",0,0\nprint 1\nquake 2,1000\nend\n");
  testkit::writePicture(game.path("p.bmp"), 40, 30, [](int32_t x, int32_t y) { return uint32_t(x * 5 << 16 | y * 7); });
  // The frame of each 100 ms step, found among the 7 × 7 candidate offsets.
  const std::vector<uint8_t> still = testkit::runFrameAt(game, -1).pixels;
  const int64_t start = testkit::clockAfter(game, "quake");
  for (int32_t step = 0; step < 10; ++step) {
    testkit::Frame f = testkit::runFrameAt(game, start + step * 100 + 1);
    bool matched = false;
    for (int32_t dy = -6; dy <= 6 && !matched; dy += 2)
      for (int32_t dx = -6; dx <= 6 && !matched; dx += 2) matched = testkit::isShifted(f, still, dx, dy);
    EXPECT_TRUE(matched) << "step " << step;
  }
  EXPECT_EQ(testkit::runFrameAt(game, -1).pixels, still) << "the shake ends unshifted";
}

TEST(EffectReports, BadEffectInput) {
  testkit::expectReports("*define\n", {
      {"number below 2", "effect 1,10,500\n", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
      {"number above 255", "effect 256,10,500\n", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
      {"undefined number", "game\n*start\nbg white,7\n", "エラー", "未定義のエフェクトを使いました"},
      {"number outside the table", "game\n*start\nbg white,300\n", "エラー", "未定義のエフェクトを使いました"},
      {"unknown kind", "effect 5,50,100\ngame\n*start\nbg white,5\n", "エラー",
       "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
      {"mask that does not load", "effect 5,15,100,\"nomask.bmp\"\ngame\n*start\nbg white,5\n", "ロードエラー",
       "ファイルnomask.bmpを開けません。"},
      {"geteffectspeed into a string", "game\n*start\ngeteffectspeed $1\n", "構文エラー",
       "geteffectspeedの第一引数は数字変数です。"},
      {"effect library that is missing", "effect 9,99,500,\"fx.dll/x\"\ngame\n*start\nbg white,9\n", "エラー",
       "エフェクトに指定したDLLが不正です"},
  });
}

// ---- golden frames: every kind at its start, middle and end

TEST(EffectGolden, EveryKindAtStartMiddleAndEnd) {
  testkit::GoldenTable golden("effects");
  const int32_t kinds[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 90};
  for (int32_t kind : kinds) {
    TempGame game;
    testkit::writeScenePictures(game);
    const std::string mask = kind == 15 || kind == 18 ? ",\"mask.bmp\"" : "";
    game.write("0.txt", ";mode320\n*define\ngame\n*start\nbg \"a.bmp\",1\nlsp 5,\":l;s.bmp\",100,60\nprint 1\n"
                        "bg \"b.bmp\"," + std::to_string(kind) + ",1000" + mask + "\nend\n");
    const int64_t start = testkit::clockAfter(game, "bg \"b.bmp\"");
    const std::string name = "kind" + std::to_string(kind);
    golden.check(name + "-start", testkit::runFrameAt(game, start + 1));
    // The wipes and scrolls take about a quarter of d on a 320-pixel screen.
    const bool quick = (kind >= 6 && kind <= 9) || (kind >= 11 && kind <= 14);
    golden.check(name + "-middle", testkit::runFrameAt(game, start + (quick ? 120 : 500)));
    golden.check(name + "-end", testkit::runFrameAt(game, -1));
  }
}

}  // namespace
