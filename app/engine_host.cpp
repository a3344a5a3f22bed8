// Making an engine: the records of every subsystem, bound into one Engine,
// and the table of the program's commands.
#include "app/engine_host.h"

#include "app/app.h"
#include "app/menu.h"
#include "app/program_commands.h"
#include "app/startup.h"
#include "archive/archive.h"
#include "archive/file_commands.h"
#include "engine/flow_commands.h"
#include "engine/labels.h"
#include "engine/system_commands.h"
#include "engine/variable_commands.h"
#include "graphics/draw.h"
#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/image.h"
#include "graphics/picture_tools.h"
#include "graphics/scene.h"
#include "graphics/screen.h"
#include "interp/save_game.h"
#include "save/persistent.h"
#include "save/save_state.h"
#include "sound/sound.h"
#include "text/click_wait.h"
#include "text/text_commands.h"
#include "text/text_window.h"
#include "ui/buttons.h"

// Every subsystem's record, and the Engine that reaches them.
struct EngineRecords {
  ArchiveSet archives;
  SaveState save;
  SoundState sound;
  ScreenBuffers screen;
  ImageState images;
  SceneState scene;
  EffectState effects;
  DrawState draw;
  TextState text;
  TrapState traps;
  ButtonState buttons;
  AppState app;
  Engine engine{{}, {}, {}, {}, {}, {}, {}, {}, nullptr, archives, save, sound, screen, images, scene, effects,
                draw, text, traps, buttons, app};
};

void EngineDeleter::operator()(Engine*) const { delete records; }

EnginePtr makeEngine() {
  auto* records = new EngineRecords;
  Engine& e = records->engine;
  e.commands = &programCommands();
  e.loop.dispatchCache.assign(size_t(kDispatchCacheSize), DispatchCacheEntry{});
  return EnginePtr(&e, EngineDeleter{records});
}

const CommandTable& programCommands() {
  // Lowest layer first; the table is built once and never changes.
  static const CommandGroup* const kGroups[] = {
      &kLabelCommands,      &kFlowCommands,       &kVariableCommands, &kSystemCommands, &kArchiveCommands,
      &kFileCommands,       &kPersistentCommands, &kSoundCommands,    &kScreenCommands, &kImageCommands,
      &kSceneCommands,      &kEffectCommands,     &kFilterCommands,   &kDrawCommands,   &kPictureToolCommands,
      &kTextCommands,       &kButtonCommands,     &kTextEntryCommands, &kSaveGameCommands, &kMenuCommands,
      &kProgramCommands,   &kStartupCommands,
  };
  static const CommandTable table = [] {
    CommandTable t;
    buildCommandTable(t, kGroups, sizeof kGroups / sizeof kGroups[0]);
    return t;
  }();
  return table;
}
