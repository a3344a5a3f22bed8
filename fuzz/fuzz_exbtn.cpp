// libFuzzer target for the extended-button string reader: the first byte
// says which sprites hold a picture (sprite n when bit n % 8 is set), the
// rest is the string. Every operation read must be one the string can mean,
// and writing the operations out in their plain form must read back the
// same operations without a wrong form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/buttons.h"

namespace {

std::string plainForm(const ExbtnOp& op) {
  const std::string n = std::to_string(op.sprite), a = std::to_string(op.a), b = std::to_string(op.b);
  switch (op.kind) {
    case ExbtnOpKind::Hide: return "C" + n;
    case ExbtnOpKind::HideRange: return "C" + n + "-" + a;
    case ExbtnOpKind::Cell: return "P" + n + "," + a;
    case ExbtnOpKind::Move: return "M" + n + "," + a + "," + b;
    case ExbtnOpKind::Play: return "S" + n + ",(" + op.file + ")";
    case ExbtnOpKind::Stop: return "S" + n + ",()";
  }
  return "";
}

bool sameOps(const ExbtnParse& x, const ExbtnParse& y) {
  if (x.ops.size() != y.ops.size()) return false;
  for (size_t i = 0; i < x.ops.size(); ++i) {
    const ExbtnOp &p = x.ops[i], &q = y.ops[i];
    if (p.kind != q.kind || p.sprite != q.sprite || p.a != q.a || p.b != q.b || p.file != q.file) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t pictures = data[0];
  auto holdsImage = [pictures](int32_t n) { return n >= 0 && ((pictures >> (n % 8)) & 1) != 0; };
  std::string s(reinterpret_cast<const char*>(data) + 1, size - 1);
  ExbtnParse parse;
  parseExbtnString(s, holdsImage, parse);
  if (parse.ops.size() > s.size()) std::abort();  // every operation takes at least one byte
  if (parse.numberTooLong && parse.digits.size() != 18) std::abort();
  std::string plain;
  for (const ExbtnOp& op : parse.ops) {
    if (op.sprite < 0 || op.a < 0 || op.b < 0) std::abort();  // numbers are digit runs
    bool needsPicture = op.kind == ExbtnOpKind::Cell || op.kind == ExbtnOpKind::Move;
    if (needsPicture && !holdsImage(op.sprite)) std::abort();
    if (op.kind == ExbtnOpKind::HideRange && (op.sprite > 999 || op.a > 999)) std::abort();
    if (op.file.find(')') != std::string::npos || (op.kind == ExbtnOpKind::Play && op.file.empty())) std::abort();
    plain += plainForm(op);
  }
  ExbtnParse again;
  parseExbtnString(plain, holdsImage, again);
  if (again.malformed || again.numberTooLong || !sameOps(parse, again)) std::abort();
  return 0;
}
