// The image-tag parser: "<options>", ":mode cells;" and the file name or the
// text of a text image. Pure: it reads no engine state, so the loader, the
// tests and the fuzz target share it.
#include <cctype>

#include "graphics/image.h"
#include "platform/encoding.h"

namespace {

constexpr int64_t kNumberCeiling = 1 << 30;  // numbers in tags saturate here

using plat::isLeadByte;

struct TagReader {
  std::string_view text;
  size_t pos = 0;
  bool atEnd() const { return pos >= text.size(); }
  char peek() const { return atEnd() ? '\0' : text[pos]; }
  void skipBlanks() {
    while (!atEnd() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }
  // Steps over one character (two bytes for a two-byte one).
  void stepCharacter() { pos += isLeadByte(uint8_t(text[pos])) && pos + 1 < text.size() ? 2 : 1; }
};

// A decimal number with an optional minus sign, blanks before it skipped.
bool readInt(TagReader& r, int32_t& value) {
  r.skipBlanks();
  bool negative = r.peek() == '-';
  if (negative) ++r.pos;
  if (!std::isdigit((unsigned char)r.peek())) return false;
  int64_t v = 0;
  while (std::isdigit((unsigned char)r.peek())) {
    if (v < kNumberCeiling) v = v * 10 + (r.peek() - '0');
    ++r.pos;
  }
  if (v > kNumberCeiling) v = kNumberCeiling;
  value = int32_t(negative ? -v : v);
  return true;
}

bool expectComma(TagReader& r) {
  r.skipBlanks();
  if (r.peek() != ',') return false;
  ++r.pos;
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower((unsigned char)c));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "#rrggbb" at the reader's position; the reader moves past it on success.
bool readHexColour(TagReader& r, uint32_t& colour) {
  if (r.peek() != '#' || r.pos + 7 > r.text.size()) return false;
  uint32_t v = 0;
  for (size_t i = 1; i <= 6; ++i) {
    int h = hexValue(r.text[r.pos + i]);
    if (h < 0) return false;
    v = (v << 4) | uint32_t(h);
  }
  colour = v;
  r.pos += 7;
  return true;
}

// "<" options ">": brightness "b" N and per-channel "rgb" R,G,B.
ImageTagError parseOptions(TagReader& r, ImageTag& out) {
  ++r.pos;
  for (;;) {
    while (r.peek() == ' ' || r.peek() == '\t' || r.peek() == ',') ++r.pos;
    if (r.atEnd()) return ImageTagError::Malformed;
    if (r.peek() == '>') {
      ++r.pos;
      return ImageTagError::None;
    }
    if (r.text.substr(r.pos, 3) == "rgb") {
      r.pos += 3;
      if (!readInt(r, out.rgb[0]) || !expectComma(r) || !readInt(r, out.rgb[1]) || !expectComma(r) ||
          !readInt(r, out.rgb[2]))
        return ImageTagError::Malformed;
      out.hasRgb = true;
    } else if (r.peek() == 'b') {
      ++r.pos;
      if (!readInt(r, out.brightness)) return ImageTagError::Malformed;
      out.hasBrightness = true;
    } else {
      return ImageTagError::Malformed;
    }
  }
}

// "/" N "," timing "," loop, the reader on the "/".
ImageTagError parseCells(TagReader& r, ImageTag& out) {
  ++r.pos;
  int32_t count = 0;
  if (!readInt(r, count) || count < 1 || count > kMaxTagCells || !expectComma(r)) return ImageTagError::Malformed;
  out.hasCells = true;
  out.cellCount = count;
  out.cellIntervals.clear();
  r.skipBlanks();
  if (r.peek() == '<') {
    ++r.pos;
    for (int32_t i = 0; i < count; ++i) {
      int32_t t = 0;
      if (i > 0 && !expectComma(r)) return ImageTagError::Malformed;
      if (!readInt(r, t)) return ImageTagError::Malformed;
      out.cellIntervals.push_back(t);
    }
    r.skipBlanks();
    if (r.peek() != '>') return ImageTagError::Malformed;
    ++r.pos;
    out.cellInterval = -1;
  } else if (!readInt(r, out.cellInterval)) {
    return ImageTagError::Malformed;
  }
  if (!expectComma(r) || !readInt(r, out.loopMode)) return ImageTagError::Malformed;
  if (out.loopMode == 3) out.cellInterval = int32_t(kNeverAdvances);
  return ImageTagError::None;
}

// Everything up to and over the ";" that ends the mode part; a "/" there
// starts the cells unless `cellsAllowed` is off (text images).
ImageTagError scanToSemicolon(TagReader& r, ImageTag& out, bool cellsAllowed) {
  while (!r.atEnd()) {
    char c = r.peek();
    if (c == ';') {
      ++r.pos;
      return ImageTagError::None;
    }
    if (c == '/' && cellsAllowed) {
      ImageTagError err = parseCells(r, out);
      if (err != ImageTagError::None) return err;
      continue;
    }
    r.stepCharacter();
  }
  return ImageTagError::Malformed;
}

// ":s" [ "/" W "," H "," P [ "," T ] ] ";" colours text, the reader after the "s".
ImageTagError parseTextImage(TagReader& r, ImageTag& out) {
  out.isText = true;
  r.skipBlanks();
  if (r.peek() == '/') {
    ++r.pos;
    if (!readInt(r, out.textWidth) || !expectComma(r) || !readInt(r, out.textHeight) || !expectComma(r) ||
        !readInt(r, out.textSpacing))
      return ImageTagError::Malformed;
    r.skipBlanks();
    if (r.peek() == ',') {
      ++r.pos;
      if (!readInt(r, out.textType)) return ImageTagError::Malformed;
    }
    // Sizes a font cannot take, and pitches that do not move forward, are no tag.
    if (out.textWidth < 1 || out.textWidth > kMaxTextImageGlyph || out.textHeight < 1 ||
        out.textHeight > kMaxTextImageGlyph || out.textWidth + out.textSpacing < 1 ||
        out.textSpacing > kMaxTextImageGlyph)
      return ImageTagError::Malformed;
    out.hasTextSize = true;
  }
  ImageTagError err = scanToSemicolon(r, out, false);
  if (err != ImageTagError::None) return err;
  uint32_t colour = 0;
  while (out.colours.size() < size_t(kMaxTextImageColours) && readHexColour(r, colour)) out.colours.push_back(colour);
  if (out.colours.empty()) return ImageTagError::TextWithoutColour;
  out.name = std::string(r.text.substr(r.pos));
  if (out.name.size() >= 2 && out.name[0] == '$' && std::isdigit((unsigned char)out.name[1])) {
    TagReader v{out.name, 1};
    readInt(v, out.textVariable);
  }
  return ImageTagError::None;
}

// The mode letter and what follows it up to the ";", the reader after ":".
ImageTagError parseMode(TagReader& r, ImageTag& out) {
  r.skipBlanks();
  if (r.atEnd()) return ImageTagError::Malformed;
  const char letter = r.peek();
  // A "/" or ";" is no letter: the cells or the name follow at once.
  if (letter != '/' && letter != ';') r.stepCharacter();
  switch (letter) {
    case 'l': out.hasMode = true; out.transMode = kTransLeftUp; break;
    case 'r': out.hasMode = true; out.transMode = kTransRightUp; break;
    case 'c': out.hasMode = true; out.transMode = kTransCopy; break;
    case 'a': out.hasMode = true; out.transMode = kTransAlpha; break;
    case '#': {
      --r.pos;
      uint32_t key = 0;
      if (!readHexColour(r, key)) return ImageTagError::Malformed;
      out.hasMode = true;
      out.transMode = kTransKeyColour;
      out.keyRed = int32_t(key >> 16);
      out.keyGreen = int32_t((key >> 8) & 0xFF);
      out.keyBlue = int32_t(key & 0xFF);
      break;
    }
    case '!':
      out.hasMode = true;
      out.transMode = kTransKeyColour;
      readInt(r, out.keyIndex);
      break;
    case 'm': {
      out.hasMode = true;
      out.hasMask = true;
      out.transMode = kTransCopy;
      size_t start = r.pos;
      while (!r.atEnd() && r.peek() != ';' && r.peek() != '/') r.stepCharacter();
      out.maskName = std::string(r.text.substr(start, r.pos - start));
      break;
    }
    case 's':
      return parseTextImage(r, out);
    default:
      break;
  }
  return scanToSemicolon(r, out, true);
}

}  // namespace

ImageTagError parseImageTag(std::string_view tag, ImageTag& out) {
  out = ImageTag{};
  if (!tag.empty() && tag[0] == '*') {
    out.isLayer = true;
    out.name = std::string(tag);
    return ImageTagError::None;
  }
  TagReader r{tag, 0};
  if (r.peek() == '<') {
    ImageTagError err = parseOptions(r, out);
    if (err != ImageTagError::None) return err;
  }
  if (r.peek() == ':') {
    ++r.pos;
    ImageTagError err = parseMode(r, out);
    if (err != ImageTagError::None || out.isText) return err;
  }
  out.name = std::string(r.text.substr(r.pos));
  return ImageTagError::None;
}
