// Making an engine: the records of every subsystem, bound into one Engine,
// and the table of the program's commands.
#include "app/engine_host.h"

#include <iterator>
#include <memory>
#include <new>

#include "app/app.h"
#include "app/menu.h"
#include "app/program_commands.h"
#include "app/startup.h"
#include "archive/archive.h"
#include "archive/file_commands.h"
#include "engine/commands.h"
#include "engine/flow_commands.h"
#include "engine/labels.h"
#include "engine/system_commands.h"
#include "engine/variable_commands.h"
#include "graphics/draw.h"
#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/image.h"
#include "graphics/movie_player.h"
#include "graphics/picture_tools.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "plugin/debug_commands.h"
#include "plugin/plugin.h"
#include "save/persistent.h"
#include "save/save_state.h"
#include "sound/movie.h"
#include "sound/sound.h"
#include "text/click_wait.h"
#include "text/text_commands.h"
#include "text/text_window.h"
#include "ui/buttons.h"
#include "ui/choices.h"
#include "ui/save_game.h"

// Every subsystem's record, and the Engine that reaches them.
struct EngineRecords {
  ArchiveSet archives;
  SaveState save;
  SoundState sound;
  MovieState movie;
  ScreenBuffers screen;
  ImageState images;
  SceneState scene;
  EffectState effects;
  DrawState draw;
  TextState text;
  TrapState traps;
  ButtonState buttons;
  ChoiceState choices;
  PluginState plugins;
  AppState app;
  Engine engine{{}, {}, {}, {}, {}, {}, {}, {}, nullptr, {}, {}, archives, save, sound, movie, screen, images,
                scene, effects, draw, text, traps, buttons, choices, plugins, app};
};

void EngineDeleter::operator()(Engine* e) const {
  releasePluginEngine(e);
  delete records;
}

namespace {

// What a new engine needs beyond its records' start values.
void bindEngine(Engine& e) {
  e.commands = &programCommands();
  setPluginEngine(&e);
  // A reset gives back a cleared cache of this size.
  if (e.loop.dispatchCache.size() != size_t(kDispatchCacheSize)) {
    e.loop.dispatchCache.assign(size_t(kDispatchCacheSize), DispatchCacheEntry{});
  }
}

}  // namespace

EnginePtr makeEngine() {
  auto* records = new EngineRecords;
  bindEngine(records->engine);
  return EnginePtr(&records->engine, EngineDeleter{records});
}

namespace {

// The large buffers a run fills again before it reads them; a reset keeps
// their storage (emptied), since fresh megabytes for every short run cost
// more than the run. What they held is gone either way.
struct KeptStorage {
  std::vector<uint8_t> screens[6];        // display, scene, background, effect, text layer, glyphs
  std::vector<uint8_t> textCoverage;
  std::vector<uint8_t> snapshot;          // the save point's bytes
  std::vector<int32_t> labelSlots;
  std::vector<DispatchCacheEntry> dispatchCache;
};

template <class T>
std::vector<T> emptied(std::vector<T>& v) {
  v.clear();
  return std::move(v);
}

Surface* screenSurfaces(ScreenBuffers& s, size_t i) {
  Surface* surfaces[] = {&s.displaySurface, &s.sceneSurface,     &s.bgSurface,
                         &s.effectSurface,  &s.textLayerSurface, &s.glyphSurface};
  return surfaces[i];
}

KeptStorage takeStorage(EngineRecords& r) {
  KeptStorage k;
  for (size_t i = 0; i < std::size(k.screens); ++i) k.screens[i] = emptied(screenSurfaces(r.screen, i)->bitmap.pixels);
  k.textCoverage = emptied(r.screen.textCoverage);
  k.snapshot = emptied(r.save.snapshot.bytes);
  // These two keep their size, cleared: every lookup reads them at once.
  clearLabelTable(r.engine.labels);
  k.labelSlots = std::move(r.engine.labels.slots);
  clearDispatchCache(r.engine);
  k.dispatchCache = std::move(r.engine.loop.dispatchCache);
  return k;
}

void giveStorage(EngineRecords& r, KeptStorage& k) {
  for (size_t i = 0; i < std::size(k.screens); ++i) screenSurfaces(r.screen, i)->bitmap.pixels = std::move(k.screens[i]);
  r.screen.textCoverage = std::move(k.textCoverage);
  r.save.snapshot.bytes = std::move(k.snapshot);
  r.engine.labels.slots = std::move(k.labelSlots);
  r.engine.loop.dispatchCache = std::move(k.dispatchCache);
}

}  // namespace

void resetEngine(EnginePtr& engine) {
  EngineRecords* records = engine.get_deleter().records;
  KeptStorage kept = takeStorage(*records);
  // Made again in place rather than field by field, so a record or field
  // added later cannot be forgotten here.
  records->~EngineRecords();
  new (records) EngineRecords;
  giveStorage(*records, kept);
  bindEngine(records->engine);
}

namespace {

// Destroys `record` and makes it again at the same address, as new.
template <class T>
void remake(T& record) {
  std::destroy_at(&record);
  std::construct_at(&record);
}

}  // namespace

void resetEngineCore(Engine& e) {
  clearLabelTable(e.labels);
  std::vector<int32_t> labelSlots = std::move(e.labels.slots);
  clearDispatchCache(e);
  std::vector<DispatchCacheEntry> dispatchCache = std::move(e.loop.dispatchCache);
  // Every by-value member of Engine but `commands`, which never changes: a
  // member added to the core is made again here too.
  remake(e.script);
  remake(e.labels);
  remake(e.loop);
  remake(e.vars);
  remake(e.input);
  remake(e.policy);
  remake(e.libraries);
  remake(e.csv);
  remake(e.pluginError);
  remake(e.debug);
  e.labels.slots = std::move(labelSlots);
  e.loop.dispatchCache = std::move(dispatchCache);
  bindEngine(e);
}

void resetEngineCoreAndArchives(Engine& e) {
  resetEngineCore(e);
  remake(e.archives);
}

const CommandTable& programCommands() {
  // Lowest layer first; the table is built once and never changes.
  static const CommandGroup* const kGroups[] = {
      &kLabelCommands,      &kFlowCommands,       &kVariableCommands, &kSystemCommands, &kArchiveCommands,
      &kFileCommands,       &kPersistentCommands, &kSoundCommands,    &kScreenCommands, &kImageCommands,
      &kSceneCommands,      &kEffectCommands,     &kFilterCommands,   &kDrawCommands,   &kPictureToolCommands,
      &kMovieCommands,      &kTextCommands,       &kButtonCommands,   &kTextEntryCommands, &kChoiceCommands,
      &kSystemMenuCommands, &kSaveGameCommands,   &kMenuCommands,     &kPluginCommands,    &kDebugCommands,
      &kProgramCommands,    &kStartupCommands,
  };
  static const CommandTable table = [] {
    CommandTable t;
    buildCommandTable(t, kGroups, sizeof kGroups / sizeof kGroups[0]);
    return t;
  }();
  return table;
}
