// Fuzz target: arbitrary bytes as a save file, loaded into a game running a
// fixed script (labels, colons, a declared array) on the headless backend.
// A file is either refused with a reason or loaded; nothing may crash.
#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "engine/error.h"
#include "engine/labels.h"
#include "engine/values.h"
#include "fuzz_support.h"
#include "graphics/image.h"
#include "graphics/screen.h"
#include "save/save_state.h"
#include "text/text_window.h"
#include "ui/save_game.h"

namespace {

constexpr int32_t kScreenW = 320, kScreenH = 240;  // small: a load composes the whole screen
constexpr int32_t kArrayElements = 6;               // ?1[5]: six elements the file fills

const char kScript[] =
    "*define\ngame\n*start\nmov %1, 1 : mov %2, 2 : mov %3, 3\n"
    "*sub\nあいう\\\nreturn\n*loaded\nend\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine& e = fuzzkit::freshEngine();
  e.script.text = kScript;
  e.loop.scriptPos = 0;
  e.images.noLoadError = 1;
  createScreenBuffers(e.screen, kScreenW, kScreenH);
  startTextCycle(e);
  buildLabelTable(e);
  ArrayRecord array;
  array.number = 1;
  array.dimensions = 1;
  array.maxIndex[0] = kArrayElements - 1;
  array.data.assign(kArrayElements, 0);
  e.vars.arrays.push_back(array);
  e.save.loadGosubLabel = "loaded";
  try {
    loadSaveData(e, data, size, 1);
  } catch (const ScriptError&) {
    // A call stack filled to the brim by the file overflows at the loadgosub
    // call: that is the script's report, not a fault of the loader.
  }
  return 0;
}
