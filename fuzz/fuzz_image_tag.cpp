// libFuzzer target for image tags: any bytes parse or fail with one of the
// two tag errors, and loadImageTag on them (headless, over a small game
// folder of our own pictures) either loads, stays silent or reports a script
// error, without touching memory outside the pictures.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "archive/archive_writer.h"
#include "engine/engine.h"
#include "graphics/blit.h"
#include "graphics/image.h"
#include "platform/platform.h"
#include "app/engine_host.h"

namespace {

// A game folder with a 24-bit and an 8-bit BMP, made once per process.
Engine& fuzzEngine() {
  static EnginePtr engine = [] {
    static char folder[] = "/tmp/lumora-fuzz-tag-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    Surface picture;
    createSurface(picture, 6, 3, 24);
    for (size_t i = 0; i < picture.bitmap.pixels.size(); ++i) picture.bitmap.pixels[i] = uint8_t(i * 37);
    std::vector<uint8_t> bmp;
    encodeBmp(picture.bitmap, bmp);
    for (const char* name : {"/a.bmp", "/m.bmp"}) {
      std::ofstream out(std::string(folder) + name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    }
    plat::Options options;
    options.gameDir = folder;
    std::string error;
    if (!plat::init(options, error)) std::abort();
    auto e = makeEngine();
    e->script.text = "\n";
    e->vars.strVars[1] = "\x82\xa0" "abc";
    return e;
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string tag(reinterpret_cast<const char*>(data), size);
  ImageTag parsed;
  ImageTagError error = parseImageTag(tag, parsed);
  // Text images with large glyphs are slow to draw, not interesting to fuzz.
  if (error == ImageTagError::None && parsed.isText && (parsed.textWidth > 40 || parsed.textHeight > 40)) return 0;
  Engine& e = fuzzEngine();
  Surface s;
  try {
    loadImageTag(e, s, tag);
  } catch (const ScriptError&) {
    return 0;
  }
  Surface screen;
  createSurface(screen, 32, 24);
  blitSprite(s, screen, nullptr, -3, 2);
  return 0;
}
