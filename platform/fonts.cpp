// Font lookups through fontconfig: the Japanese fixed-pitch faces the Font
// menu lists, and the file the menu bar is drawn with.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace plat {
namespace {

// The family name of a pattern in Japanese when the face has one (the name a
// Japanese desktop shows), else its first family name.
std::string familyName(FcPattern* font) {
  FcChar8* first = nullptr;
  FcChar8* name = nullptr;
  FcChar8* lang = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (i == 0) first = name;
    if (FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0) {
      return reinterpret_cast<const char*>(name);
    }
  }
  return first ? reinterpret_cast<const char*>(first) : "";
}

}  // namespace

std::vector<std::string> japaneseFixedPitchFaces(size_t limit) {
  std::vector<std::string> faces;
  if (!FcInit()) return faces;
  FcPattern* pattern = FcPatternCreate();
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      // Japanese faces with fixed-width kana and kanji are "dual" (half-width
      // Latin beside them); a single-width face counts too.
      int spacing = FC_PROPORTIONAL;
      FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
      if (spacing != FC_MONO && spacing != FC_DUAL && spacing != FC_CHARCELL) continue;
      FcChar8* format = nullptr;
      if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
          std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 &&
          std::strcmp(reinterpret_cast<const char*>(format), "CFF") != 0) {
        continue;
      }
      std::string name = familyName(font);
      if (name.empty() || name[0] == '@') continue;
      if (std::find(faces.begin(), faces.end(), name) == faces.end()) faces.push_back(name);
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcLangSetDestroy(langs);
  FcPatternDestroy(pattern);
  std::sort(faces.begin(), faces.end());
  if (faces.size() > limit) faces.resize(limit);
  return faces;
}

std::string menuFontFile() {
  if (!FcInit()) return {};
  std::string file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* path = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    file = reinterpret_cast<const char*>(path);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

}  // namespace plat
