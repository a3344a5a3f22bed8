// Voice shorthands. Until sound playback exists they are reported like any
// command that is not built yet, so a game never runs on silently.
#include "sound/voice.h"

#include <string>

#include "engine/engine.h"

void playVoiceShorthand(Engine& e, VoiceShorthand kind, std::string_view fileName, std::string_view statement) {
  reportErrorf(e, "未実装", "命令%sは未実装です。", std::string(statement).c_str());
}
