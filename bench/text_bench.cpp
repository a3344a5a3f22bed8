// Text output: a full page of 23 x 16 Japanese characters typeset at speed 0
// (glyphs from our cache after the first page), a page of English prose in
// half cells, and recomposing the same window area without text, so their
// ratios can be read from one run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "platform/platform.h"
#include "text/text_output.h"
#include "text/text_window.h"
#include "app/engine_host.h"

namespace {

constexpr int32_t kColumns = 23, kRows = 16;

// A headless engine with the default text window at speed 0, every click
// wait answered at once.
EnginePtr textEngine() {
  static bool platformUp = false;
  if (!platformUp) {
    plat::Options o;
    std::string error;
    platformUp = plat::init(o, error);
  }
  auto e = makeEngine();
  e->script.text = "\n";
  e->input.answerClicks = true;
  createScreenBuffers(e->screen, 640, 480);
  startTextCycle(*e);
  e->text.window.speed = 0;
  // The full pages fill every cell: a mark kept off a line start would
  // push the last character past the page. The break after the last cell
  // needs a line to go to, so the window has one more than the page fills.
  e->text.kinsoku.kinsokuOff = 1;
  e->text.window.rows = kRows + 1;
  e->scene.window.windowVisible = 1;
  return e;
}

// Sixteen display lines of 23 kanji and kana (CP932), the last ending the page.
std::vector<std::string> pageLines() {
  const std::string utf8 = plat::utf8ToCp932("吾輩は猫である名前はまだ無いどこで生れたかとんと見当がつかぬ何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している");
  std::vector<std::string> lines;
  size_t at = 0;
  for (int32_t i = 0; i < kRows; ++i) {
    std::string line;
    for (int32_t c = 0; c < kColumns; ++c) {
      if (at + 2 > utf8.size()) at = 0;
      line.append(utf8, at, 2);
      at += 2;
    }
    lines.push_back(line);
  }
  lines.back() += '\\';
  return lines;
}

void BM_TypesetFullPage(benchmark::State& state) {
  auto e = textEngine();
  std::vector<std::string> lines = pageLines();
  for (auto _ : state) {
    for (const std::string& line : lines) showTextLine(*e, line, 0);
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_TypesetFullPage)->Unit(benchmark::kMicrosecond);

// The same page as one display line that wraps by itself: one presentation
// of the frame instead of sixteen, which shows what the glyph work costs.
void BM_TypesetFullPageOneLine(benchmark::State& state) {
  auto e = textEngine();
  std::string page;
  for (const std::string& line : pageLines()) page += line;
  for (auto _ : state) {
    showTextLine(*e, page, 0);
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_TypesetFullPageOneLine)->Unit(benchmark::kMicrosecond);

// A page of English prose as one single-byte display line: letters in half
// cells, words wrapped whole by the look-ahead, blanks at wraps dropped;
// read per character beside the Japanese page above.
constexpr int32_t kEnglishSentences = 9;

std::string englishPage() {
  const std::string sentence = "In a dimly lit room, a man and a woman sit close together on a sofa. ";
  std::string page = "`";
  for (int32_t i = 0; i < kEnglishSentences; ++i) page += sentence;
  return page + "\\";
}

void BM_TypesetEnglishPageOneLine(benchmark::State& state) {
  auto e = textEngine();
  std::string page = englishPage();
  for (auto _ : state) showTextLine(*e, page, 0);
  state.SetItemsProcessed(state.iterations() * int64_t(page.size() - 2));
}
BENCHMARK(BM_TypesetEnglishPageOneLine)->Unit(benchmark::kMicrosecond);

// The peer: the same window area recomposed (scene, window tint and text
// passes) with an empty page.
void BM_ComposeWindowAreaWithoutText(benchmark::State& state) {
  auto e = textEngine();
  const WindowLayer& w = e->scene.window;
  e->scene.window.windowVisible = 1;
  for (auto _ : state) {
    addDirtyRect(e->screen, w.left, w.top, w.right, w.bottom);
    composeScene(*e);
    e->screen.dirtyRect = {};
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_ComposeWindowAreaWithoutText)->Unit(benchmark::kMicrosecond);

// Line breaking and ruby: a page of 325 characters (wrapped by the window,
// with room for the breaks kinsoku moves) with ruby groups and marks that
// the look-ahead keeps together, typeset with kinsoku and ruby on, beside the
// same characters without their readings with both off, in one run.
constexpr int32_t kKinsokuUnits = 13, kKinsokuUnitChars = 25;

std::string kinsokuRubyPage(bool withRuby) {
  // Each unit: a ruby group, marks the look-ahead holds together, plain text.
  const std::string group = withRuby ? "(猫/ねこ)" : "猫";
  std::string line = "吾輩は" + group + "である。「名前」はまだ無い、どこで生れたか";
  std::string page;
  for (int32_t i = 0; i < kKinsokuUnits; ++i) page += line;
  return plat::utf8ToCp932(page) + "\\";
}

void typesetKinsokuRubyPage(benchmark::State& state, bool kinsoku, bool ruby) {
  auto e = textEngine();
  e->text.kinsoku.kinsokuOff = kinsoku ? 0 : 1;
  e->text.ruby.rubyOn = ruby ? 1 : 0;
  std::string page = kinsokuRubyPage(ruby);
  for (auto _ : state) showTextLine(*e, page, 0);
  state.SetItemsProcessed(state.iterations() * kKinsokuUnits * kKinsokuUnitChars);
}

void BM_TypesetPageKinsokuRubyOn(benchmark::State& state) { typesetKinsokuRubyPage(state, true, true); }
void BM_TypesetPageKinsokuRubyOff(benchmark::State& state) { typesetKinsokuRubyPage(state, false, false); }
// Kinsoku alone: what the look-ahead costs, without the readings' glyphs.
void BM_TypesetPageKinsokuOnly(benchmark::State& state) { typesetKinsokuRubyPage(state, true, false); }
BENCHMARK(BM_TypesetPageKinsokuRubyOn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypesetPageKinsokuRubyOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypesetPageKinsokuOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
