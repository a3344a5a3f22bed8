// Commands that reach outside the interpreter: ending the program, the window
// caption and message boxes.
#include "engine/commands.h"
#include "engine/system_commands.h"
#include "engine/engine.h"
#include "engine/values.h"
#include "platform/platform.h"

namespace {

// end: leave the program without the exit question.
void cmdEnd(Engine& e) { throw ProgramExit{0, ExitReason::End}; }

void cmdCaption(Engine& e) {
  std::string text;
  readString(e, text);
  plat::setWindowCaption(plat::cp932ToUtf8(text));
}

// Reads "text, caption" and shows them in a box with the given buttons.
plat::Answer showBox(Engine& e, plat::Buttons buttons) {
  std::string text, caption;
  readString(e, text);
  expectComma(e);
  readString(e, caption);
  return plat::messageBox(plat::cp932ToUtf8(caption), plat::cp932ToUtf8(text), buttons, plat::Icon::None);
}

void cmdMesbox(Engine& e) { showBox(e, plat::Buttons::Ok); }

// yesnobox / okcancelbox %v, text, caption: %v = 1 for Yes or OK, else 0.
void boxIntoVariable(Engine& e, const char* name, plat::Buttons buttons, plat::Answer yes) {
  if (skipSpaces(e) != '%') reportErrorf(e, "構文エラー", "%sの引数は数字変数です。", name);
  ++e.loop.scriptPos;
  int32_t var = readVariableNumber(e);
  expectComma(e);
  numVar(e, var) = showBox(e, buttons) == yes ? 1 : 0;
}

void cmdYesnobox(Engine& e) { boxIntoVariable(e, "yesnobox", plat::Buttons::YesNo, plat::Answer::Yes); }
void cmdOkcancelbox(Engine& e) { boxIntoVariable(e, "okcancelbox", plat::Buttons::OkCancel, plat::Answer::Ok); }

const CommandDef kDefs[] = {
    {"end", cmdEnd}, {"caption", cmdCaption}, {"mesbox", cmdMesbox},
    {"yesnobox", cmdYesnobox}, {"okcancelbox", cmdOkcancelbox},
};

}  // namespace

const CommandGroup kSystemCommands = makeCommandGroup(kDefs);
