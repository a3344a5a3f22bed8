// Extended-button strings: the small language that hides, shows, moves and
// re-cells sprites and plays sounds while a button is hovered (and `spstr`).
#include <algorithm>
#include <climits>

#include "engine/engine.h"
#include "engine/error.h"
#include "graphics/scene.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "ui/buttons.h"

namespace {

constexpr int32_t kMaxExbtnDigits = 18;  // a 19th digit of one run is an error

// The reading position in one string.
struct ExbtnReader {
  std::string_view s;
  size_t p = 0;
  ExbtnParse& out;

  char peek() const { return p < s.size() ? s[p] : '\0'; }
  bool atEnd() const { return p >= s.size(); }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A run of decimal digits (an empty run reads 0), saturated to int32. False
// when the run reaches 19 digits: reading stops there.
bool readNumber(ExbtnReader& r, int32_t& value) {
  int64_t n = 0;
  size_t start = r.p;
  while (isDigit(r.peek())) {
    if (r.p - start == size_t(kMaxExbtnDigits)) {
      r.out.numberTooLong = true;
      r.out.digits = std::string(r.s.substr(start, r.p - start));
      return false;
    }
    n = n * 10 + (r.peek() - '0');
    ++r.p;
  }
  value = int32_t(std::min<int64_t>(n, INT32_MAX));
  return true;
}

// Takes `c` when it is next; a wrong form otherwise.
bool expect(ExbtnReader& r, char c) {
  if (r.peek() == c) {
    ++r.p;
    return true;
  }
  r.out.malformed = true;
  return false;
}

bool validSprite(int32_t n) { return n >= 0 && n < kMaxSprites; }

// C n, or C n-m.
bool readHide(ExbtnReader& r) {
  ExbtnOp op;
  if (!readNumber(r, op.sprite)) return false;
  if (r.peek() != '-') {
    r.out.ops.push_back(op);
    return true;
  }
  ++r.p;
  if (!readNumber(r, op.a)) return false;
  if (!validSprite(op.sprite) || !validSprite(op.a)) {
    r.out.malformed = true;
    return true;
  }
  op.kind = ExbtnOpKind::HideRange;
  r.out.ops.push_back(op);
  return true;
}

// P n[,c]: the cell only follows when the sprite holds a picture.
bool readCell(ExbtnReader& r, const std::function<bool(int32_t)>& holdsImage) {
  ExbtnOp op;
  op.kind = ExbtnOpKind::Cell;
  if (!readNumber(r, op.sprite)) return false;
  if (!holdsImage(op.sprite)) return true;
  if (r.peek() == ',') {
    ++r.p;
    if (!readNumber(r, op.a)) return false;
  }
  r.out.ops.push_back(op);
  return true;
}

// M n,x,y: the position only follows when the sprite holds a picture.
bool readMove(ExbtnReader& r, const std::function<bool(int32_t)>& holdsImage) {
  ExbtnOp op;
  op.kind = ExbtnOpKind::Move;
  if (!readNumber(r, op.sprite)) return false;
  if (!holdsImage(op.sprite)) return true;
  if (!expect(r, ',')) return true;
  if (!readNumber(r, op.a)) return false;
  if (!expect(r, ',')) return true;
  if (!readNumber(r, op.b)) return false;
  r.out.ops.push_back(op);
  return true;
}

// S n,(file) or S n,(): the file name is taken as it stands up to ')'.
bool readSound(ExbtnReader& r) {
  ExbtnOp op;
  op.kind = ExbtnOpKind::Play;
  if (!readNumber(r, op.sprite)) return false;
  if (!expect(r, ',') || !expect(r, '(')) return true;
  size_t close = r.s.find(')', r.p);
  if (close == std::string_view::npos) {  // the string ends inside the name
    r.out.malformed = true;
    r.p = r.s.size();
    return true;
  }
  op.file = std::string(r.s.substr(r.p, close - r.p));
  if (op.file.empty()) op.kind = ExbtnOpKind::Stop;
  r.p = close + 1;
  r.out.ops.push_back(op);
  return true;
}

// One form at the reading position; false when reading must stop.
bool readForm(ExbtnReader& r, const std::function<bool(int32_t)>& holdsImage) {
  char c = r.peek();
  ++r.p;
  switch (c | 0x20) {  // letters in either case
    case 'c': return readHide(r);
    case 'p': return readCell(r, holdsImage);
    case 'm': return readMove(r, holdsImage);
    case 's': return readSound(r);
    default: break;
  }
  if (c == ' ' || c == '\t') return true;
  // Anything else is a wrong form; a two-byte character is stepped over whole.
  r.out.malformed = true;
  if (plat::isLeadByte(c) && !r.atEnd()) ++r.p;
  return true;
}

// ---- applying

SpriteSlot* spriteAt(Engine& e, int32_t n) {
  return validSprite(n) ? &e.scene.sprites[size_t(n)] : nullptr;
}

bool holdsPicture(const SpriteSlot* s) { return s != nullptr && !s->tag.empty(); }

void hideSprite(Engine& e, int32_t n) {
  SpriteSlot& s = e.scene.sprites[size_t(n)];
  s.visible = 0;
  if (!s.tag.empty()) addSpriteDirty(e, n);
}

void applyCell(Engine& e, const ExbtnOp& op) {
  SpriteSlot* s = spriteAt(e, op.sprite);
  if (!holdsPicture(s)) return;
  bool changes = !s->visible || s->surface.cell != op.a;
  s->surface.cell = op.a;
  if (!changes) return;
  s->visible = 1;
  addSpriteDirty(e, op.sprite);
}

void applyMove(Engine& e, const ExbtnOp& op) {
  SpriteSlot* s = spriteAt(e, op.sprite);
  if (!holdsPicture(s)) return;
  s->visible = 1;
  addSpriteDirty(e, op.sprite);
  s->x = op.a;
  s->y = op.b;
  addSpriteDirty(e, op.sprite);
}

void applyOp(Engine& e, const ExbtnOp& op) {
  switch (op.kind) {
    case ExbtnOpKind::Hide: {
      SpriteSlot* s = spriteAt(e, op.sprite);
      if (holdsPicture(s) && s->visible) hideSprite(e, op.sprite);
      break;
    }
    case ExbtnOpKind::HideRange:
      for (int32_t n = op.sprite; n <= op.a; ++n) hideSprite(e, n);
      break;
    case ExbtnOpKind::Cell: applyCell(e, op); break;
    case ExbtnOpKind::Move: applyMove(e, op); break;
    case ExbtnOpKind::Play:
      playButtonSound(e, op.sprite, op.file);
      break;
    case ExbtnOpKind::Stop:
      stopButtonSound(e, op.sprite);
      break;
  }
}

}  // namespace

void parseExbtnString(std::string_view s, const std::function<bool(int32_t)>& holdsImage, ExbtnParse& out) {
  ExbtnReader r{s, 0, out};
  while (!r.atEnd()) {
    if (!readForm(r, holdsImage)) return;
  }
}

void applyExbtnString(Engine& e, std::string_view s) {
  if (s.empty()) return;
  ExbtnParse parse;
  parseExbtnString(s, [&](int32_t n) { return holdsPicture(spriteAt(e, n)); }, parse);
  for (const ExbtnOp& op : parse.ops) applyOp(e, op);
  if (parse.numberTooLong) reportErrorf(e, "構文エラー", "数字が長すぎます。:%s", parse.digits.c_str());
  if (parse.malformed) {
    std::string body = "拡張ボタン指定が間違っています：" + plat::cp932ToUtf8(s);
    plat::messageBox("エラー", body, plat::Buttons::Ok, plat::Icon::Error);
  }
}
