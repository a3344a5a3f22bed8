// The argument shapes of the commands the checker reads argument by argument,
// and the command sets that decide flow, declarations and the define block.
#include "check/command_shapes.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace {

// One row per command. Letters (a comma between each two arguments):
//   n number (expression)      r plain number (no operators)
//   s string                   c colour
//   N numeric variable, written             S string variable, written
//   V numeric or string variable, written   v a value of the kind of the last V
//   M as V, or an array element (mov)       l label
//   i picture   a sound   m movie  (strings; a literal name is looked up)
//   b background: #colour, black, white or a picture
//   w a bare word (l, c, r, a …)            e effect: number [, time [, picture]]
//   [ the arguments after it are optional   * what follows repeats while a comma does
//   ~ (first) line ends may stand between the arguments, as in a list of choices
constexpr CommandShape kShapes[] = {
    // control flow
    {"goto", "l"}, {"gosub", "l"}, {"return", ""}, {"end", ""}, {"tablegoto", "nl*l"},
    {"labelexist", "Nl"}, {"cmp", "Nss"},
    // variables, strings, math
    {"mov", "Mv"}, {"mov3", "Nnnn"}, {"mov4", "Nnnnn"}, {"mov5", "Nnnnnn"}, {"mov6", "Nnnnnnn"},
    {"mov7", "Nnnnnnnn"}, {"mov8", "Nnnnnnnnn"}, {"mov9", "Nnnnnnnnnn"}, {"mov10", "Nnnnnnnnnnn"},
    {"add", "Vv"}, {"sub", "Nn"}, {"mul", "Nn"}, {"div", "Nn"}, {"mod", "Nn"}, {"inc", "N"}, {"dec", "N"},
    {"rnd", "Nn"}, {"rnd2", "Nnn"}, {"sin", "Nn"}, {"cos", "Nn"}, {"tan", "Nn"}, {"itoa", "Sn"},
    {"itoa2", "Sn"}, {"atoi", "Ns"}, {"len", "Ns"}, {"mid", "Ssnn"}, {"getret", "M"},
    {"resettimer", ""}, {"gettimer", "N"}, {"waittimer", "n"}, {"delay", "n"}, {"wait", "n"},
    // files and system
    {"caption", "s"},
    // text output and click waits
    {"textgosub", "l"}, {"pretextgosub", "l"}, {"clickstr", "sn"}, {"linepage2", "n"},
    {"clickpos", "NN"}, {"getmousepos", "NN"}, {"click", ""}, {"clickclear", ""},
    // scene composition
    {"bg", "be"}, {"ld", "wie"}, {"cl", "we"}, {"tal", "wre"}, {"lsp", "rirr[r"}, {"lsph", "rirr[r"},
    {"print", "e"},
    // sound
    {"bgm", "a"}, {"mp3", "a"}, {"mp3loop", "a"}, {"bgmonce", "a"}, {"mp3save", "a"}, {"bgmsave", "a"},
    {"loopbgm", "aa"}, {"wave", "a"}, {"waveloop", "a"}, {"dwave", "na"}, {"dwaveloop", "na"},
    {"dwaveload", "na"}, {"bgmstop", ""}, {"mp3stop", ""}, {"loopbgmstop", ""}, {"wavestop", ""},
    {"playstop", ""}, {"stop", ""}, {"bgmfadeout", "n"}, {"bgmfadein", "n"}, {"mp3fadeout", "n"},
    {"mp3fadein", "n"},
    // movies
    {"mpegplay", "mn"}, {"mpegplay2", "Nmn"},
    // selections and buttons
    {"select", "~sl*sl"}, {"selgosub", "~sl*sl"}, {"csel", "~sl*sl"}, {"selnum", "~Ns*s"}, {"btn", "nnnnnnn"},
    {"btnwait", "N"}, {"btnwait2", "N"}, {"textbtnwait", "N"}, {"selectbtnwait", "N"},
    // save games
    {"savegame", "r"}, {"loadgame", "r"}, {"savenumber", "r"}, {"rmode", "r"}, {"loadgosub", "l"},
    {"saveon", ""}, {"saveoff", ""},
    // start-up and modes
    {"game", ""}, {"versionstr", "ss"}, {"savedir", "s"}, {"mode_ext", ""}, {"mode_wave_demo", ""},
    {"usewheel", ""}, {"useescspc", ""}, {"nodv", ""}, {"ctrlalt", ""}, {"errorsave", ""},
    {"mode_merilo", ""}, {"mode_ovan", ""}, {"minimizewindow", ""}, {"definereset", ""},
    {"english", ""}, {"language", "w"},
    // persistent data
    {"globalon", ""}, {"filelog", ""}, {"labellog", ""},
};

// Commands after which the script never runs on into the next line. The
// line skips (skip, jumpf, jumpb) are not among them: where they land may
// lie past a label, which is then reached.
constexpr std::string_view kStopsFlow[] = {"goto", "return", "end", "tablegoto", "select", "reset",
                                           "definereset", "csel", "cselgoto"};

// Commands that declare what the rest of the script reads (aliases,
// arrays, user commands, archives): run for real before the walk.
constexpr std::string_view kDeclarations[] = {"numalias", "stralias", "dim", "defsub", "intlimit",
                                              "lar", "lr2", "lr3", "lardir", "addlardir", "arc"};

// Commands whose settings only the define block may give.
constexpr std::string_view kDefineOnly[] = {
    "game", "mode_ext", "mode_wave_demo", "usewheel", "useescspc", "nodv", "ctrlalt", "errorsave",
    "savedir", "mode_merilo", "mode_ovan", "versionstr", "globalon", "filelog", "labellog",
    "numalias", "stralias", "dim", "lar", "lr2", "lr3", "lardir", "addlardir", "arc", "english", "language"};

// Every listed name with its row and sets, found by one hash lookup per statement.
const std::unordered_map<std::string_view, CommandTraits>& traitTable() {
  static const auto table = [] {
    std::unordered_map<std::string_view, CommandTraits> m;
    for (const CommandShape& row : kShapes) m[row.name].shape = row.shape;
    for (std::string_view n : kStopsFlow) m[n].stopsFlow = true;
    for (std::string_view n : kDeclarations) m[n].declares = true;
    for (std::string_view n : kDefineOnly) m[n].defineOnly = true;
    return m;
  }();
  return table;
}

}  // namespace

const CommandTraits& commandTraits(std::string_view name) {
  static const CommandTraits kNone;
  static const auto& table = traitTable();
  auto it = table.find(name);
  return it == table.end() ? kNone : it->second;
}

size_t commandShapeCount() { return sizeof kShapes / sizeof kShapes[0]; }
const CommandShape& commandShapeAt(size_t i) { return kShapes[i]; }
