/*
 * Applies the engine's operators to values. Each arithmetic operator checks its operand types,
 * computes in double, then sets the result's width, decimals and real flag through setNumber and
 * setArith, so integer operands keep integer results and mixed ones carry decimals. Dates gain or
 * lose whole days through addDays, which clamps to the int32 range. Text joins and text minus
 * first pass checkTextLength, against a per-thread cap that a TextLimit lowers for its scope and
 * then restores. Comparisons reduce each pair of like types to a three-way order and map it to the
 * operator; unlike pairs raise that operator's own argument error.
 */
#include "xbase/core/arith.h"

#include <algorithm>
#include <cmath>

#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"

namespace xb {

namespace {
// A number counts as integral only when it is held as an integer (not real, no decimals) and has
// no fraction; 3 qualifies, but a 3 carrying one decimal does not.
bool isIntegral(const Value& v) { return !v.real && v.dec == 0 && std::trunc(v.num) == v.num; }

void setNumber(Value& out, double r, int width, int dec, bool real) {
  out.type = VType::Number;
  out.num = r;
  // Widths above 255 are held at 255 so the byte cannot wrap.
  out.width = static_cast<uint8_t>(width > 255 ? 255 : width);
  out.dec = static_cast<uint8_t>(dec);
  out.real = real;
}

// Integer or decimal result from operands' decimals.
void setArith(Value& out, double r, int dec, bool integral) {
  // Both operands integral and a whole, finite result give an integer; otherwise the result is
  // real with DEC decimals. Example: 3 + 4 gives integer 7; 1.5 (one decimal) + 2 gives real 3.5
  // with one decimal, its width doubleLength plus 1 for the point plus 1.
  if (integral && std::trunc(r) == r && std::isfinite(r))
    setNumber(out, r, integerWidth(r), 0, false);
  else
    setNumber(out, r, dec > 0 ? doubleLength(r) + 1 + dec : doubleLength(r), dec, true);
}

// Date plus a number of days: a fraction is cut toward zero; a result beyond the range of
// day numbers is held at its end (it has no calendar text either way).
int32_t addDays(int32_t jd, double n) {
  // Days are added as doubles so a huge N cannot overflow before the clamp; 100 + 2.9 gives 102
  // and 100 + -2.9 gives 98.
  double r = static_cast<double>(jd) + std::trunc(n);
  // A NaN count leaves the date unchanged.
  if (!(r == r)) return jd;
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(r);
}

// The cap starts at kMaxText on every thread; only a TextLimit on the same thread changes it.
thread_local long long tTextCap = kMaxText;

void setText(Value& out, const std::string& a, const std::string& b) {
  // The combined length is checked before any string is touched, so an overflow leaves OUT as it
  // was.
  checkTextLength(static_cast<long long>(a.size() + b.size()), "+");
  out.type = VType::Text;
  // When OUT's text is A's own string, B is appended in place; otherwise A is copied in first,
  // then B.
  if (&out.str == &a) {
    out.str.append(b);
  } else {
    out.str.assign(a);
    out.str.append(b);
  }
}
}  // namespace

void checkTextLength(long long n, const char* op) {
  if (n > tTextCap) throw stringOverflow(op);
}

// Takes the lower of the new cap and the one in force, so a nested limit can only tighten it; the
// destructor puts back the saved cap.
TextLimit::TextLimit(long long cap) : saved_(tTextCap) { tTextCap = std::min(cap, saved_); }
TextLimit::~TextLimit() { tTextCap = saved_; }

Value numberResult(double r, int dec) {
  Value v;
  setArith(v, r, dec, false);
  return v;
}

Value integerResult(double r) {
  Value v;
  setNumber(v, r, integerWidth(r), 0, false);
  return v;
}

// Text + text joins, numbers add, and days may be added to a date with the number on either side;
// any other pair, date + date included, raises BASE/1081.
void opAdd(const Value& a, const Value& b, Value& out) {
  if (a.type == VType::Text && b.type == VType::Text) {
    setText(out, a.str, b.str);
  } else if (a.type == VType::Number && b.type == VType::Number) {
    // The result keeps the larger decimal count of the two: 1.25 + 1.5 carries two decimals.
    setArith(out, a.num + b.num, std::max(a.dec, b.dec), isIntegral(a) && isIntegral(b));
  } else if (a.type == VType::Date && b.type == VType::Number) {
    int32_t jd = addDays(a.jd, b.num);
    out = Value::date(jd);
  } else if (a.type == VType::Number && b.type == VType::Date) {
    int32_t jd = addDays(b.jd, a.num);
    out = Value::date(jd);
  } else {
    throw argError(1081, "+");
  }
}

// Text appends straight onto A without a temporary; every other type computes into R first, so A
// stays intact while it is still being read as an operand.
void opAddInPlace(Value& a, const Value& b) {
  if (a.type == VType::Text && b.type == VType::Text) {
    checkTextLength(static_cast<long long>(a.str.size() + b.str.size()), "+");
    a.str.append(b.str);
    return;
  }
  Value r;
  opAdd(a, b, r);
  a = std::move(r);
}

void opSub(const Value& a, const Value& b, Value& out) {
  if (a.type == VType::Text && b.type == VType::Text) {
    // a - b: the trailing blanks of a move to the end of the result.
    checkTextLength(static_cast<long long>(a.str.size() + b.str.size()), "-");
    // Example: "AB  " - "CD" gives "ABCD  "; the result's length is always the sum of both
    // lengths.
    std::string_view at = rtrimView(a.str);
    size_t blanks = a.str.size() - at.size();
    std::string r;
    r.reserve(a.str.size() + b.str.size());
    r.append(at);
    r.append(b.str);
    r.append(blanks, ' ');
    out.type = VType::Text;
    out.str = std::move(r);
  } else if (a.type == VType::Number && b.type == VType::Number) {
    setArith(out, a.num - b.num, std::max(a.dec, b.dec), isIntegral(a) && isIntegral(b));
  } else if (a.type == VType::Date && b.type == VType::Date) {
    // Two dates give their distance in days as an integer of width 10.
    double d = static_cast<double>(a.jd) - b.jd;
    setNumber(out, d, 10, 0, false);
  } else if (a.type == VType::Date && b.type == VType::Number) {
    // Subtracting days reuses addDays with the count negated, so a fraction is cut the same way.
    int32_t jd = addDays(a.jd, -b.num);
    out = Value::date(jd);
  } else {
    throw argError(1082, "-");
  }
}

void opMul(const Value& a, const Value& b, Value& out) {
  if (a.type != VType::Number || b.type != VType::Number) throw argError(1083, "*");
  // Decimals add up as in multiplication on paper: 1.5 * 2.25 carries three.
  setArith(out, a.num * b.num, a.dec + b.dec, isIntegral(a) && isIntegral(b));
}

void opDiv(const Value& a, const Value& b, Value& out) {
  if (a.type != VType::Number || b.type != VType::Number) throw argError(1084, "/");
  // The quotient and its decimals, under SET DECIMALS, come from divide.
  out = divide(a, b, rt().set.decimals);
}

void opMod(const Value& a, const Value& b, Value& out) {
  if (a.type != VType::Number || b.type != VType::Number) throw argError(1085, "%");
  // A zero divisor yields integer 0 and never reaches fmod.
  if (b.num == 0.0) {
    out = Value::integer(0);
    return;
  }
  // Two integers give an integer; anything held as a double gives SET DECIMALS places.
  double r = std::fmod(a.num, b.num);
  // fmod keeps the dividend's sign: -7 % 3 gives -1.
  if (isIntegral(a) && isIntegral(b))
    setNumber(out, r, integerWidth(r), 0, false);
  else
    setArith(out, r, rt().set.decimals, false);
}

void opPow(const Value& a, const Value& b, Value& out) {
  if (a.type != VType::Number || b.type != VType::Number) throw argError(1088, "^");  // ** and ^ alike
  // Powers always come back real with SET DECIMALS places, even 2 ^ 3.
  setArith(out, std::pow(a.num, b.num), rt().set.decimals, false);
}

void opNeg(const Value& a, Value& out) {
  if (a.type != VType::Number) throw argError(1080, "-");
  // Negation keeps A's decimals and integral status, so -5 stays an integer; A is read in full
  // before OUT is written, which is what lets OUT be A.
  double r = -a.num;
  int dec = a.dec;
  bool integral = isIntegral(a);
  setArith(out, r, dec, integral);
}

namespace {
int errCode(CmpOp op) {
  switch (op) {
    case CmpOp::ExactEq: return 1070;
    case CmpOp::Eq: return 1071;
    case CmpOp::Ne: return 1072;
    case CmpOp::Lt: return 1073;
    case CmpOp::Le: return 1074;
    case CmpOp::Gt: return 1075;
    case CmpOp::Ge: return 1076;
  }
  // Reached only for a value outside the enum's named cases.
  return 1071;
}
const char* opName(CmpOp op) {
  switch (op) {
    case CmpOp::ExactEq: return "==";
    case CmpOp::Eq: return "=";
    case CmpOp::Ne: return "<>";
    case CmpOp::Lt: return "<";
    case CmpOp::Le: return "<=";
    case CmpOp::Gt: return ">";
    case CmpOp::Ge: return ">=";
  }
  return "=";
}
bool fromOrder(CmpOp op, int c) {
  switch (op) {
    case CmpOp::Eq:
    case CmpOp::ExactEq: return c == 0;
    case CmpOp::Ne: return c != 0;
    case CmpOp::Lt: return c < 0;
    case CmpOp::Le: return c <= 0;
    case CmpOp::Gt: return c > 0;
    case CmpOp::Ge: return c >= 0;
  }
  return false;
}
// Three-way order as -1, 0 or 1.
template <class T>
int cmp3(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }
}  // namespace

bool opCompare(CmpOp op, const Value& a, const Value& b) {
  if (a.type == VType::Text && b.type == VType::Text) {
    bool exact = rt().set.exact;
    switch (op) {
      // == on texts compares byte for byte whatever SET EXACT says; =, <> and the orderings follow
      // it.
      case CmpOp::ExactEq: return a.str == b.str;
      case CmpOp::Eq: return textEquals(a.str, b.str, exact);
      case CmpOp::Ne: return !textEquals(a.str, b.str, exact);
      default: return fromOrder(op, textCompare(a.str, b.str, exact));
    }
  }
  if (a.type == VType::Number && b.type == VType::Number) return fromOrder(op, cmp3(a.num, b.num));
  // Dates and timestamps mix: the day number decides first, and the milliseconds only break a tie.
  if ((a.type == VType::Date || a.type == VType::Timestamp) &&
      (b.type == VType::Date || b.type == VType::Timestamp))
    return fromOrder(op, cmp3(a.jd, b.jd) ? cmp3(a.jd, b.jd) : cmp3(a.ms, b.ms));
  // Logicals order .F. before .T.
  if (a.type == VType::Logical && b.type == VType::Logical)
    return fromOrder(op, cmp3(static_cast<int>(a.log), static_cast<int>(b.log)));
  bool eqKind = op == CmpOp::Eq || op == CmpOp::ExactEq || op == CmpOp::Ne;
  // For =, == and <>, NIL equals only NIL and differs from anything else; ordered comparisons with
  // NIL fall through to the error below.
  if (eqKind && (a.type == VType::Nil || b.type == VType::Nil)) {
    bool same = a.type == b.type;
    return op == CmpOp::Ne ? !same : same;
  }
  // Arrays compare only with ==, through their arr members.
  if (op == CmpOp::ExactEq && a.type == VType::Array && b.type == VType::Array)
    return a.arr == b.arr;
  // Any other pair raises the operator's own code, from 1070 for == to 1076 for >=.
  throw argError(errCode(op), opName(op));
}

bool opContains(const Value& a, const Value& b) {
  if (a.type != VType::Text || b.type != VType::Text) throw argError(1109, "$");
  return occursIn(a.str, b.str);
}

bool isEmptyValue(const Value& v) {
  switch (v.type) {
    case VType::Nil: return true;
    case VType::Logical: return !v.log;
    case VType::Number: return v.num == 0.0;
    case VType::Date: return v.jd == 0;
    case VType::Timestamp: return v.jd == 0 && v.ms == 0;
    // An array with no storage counts as empty, just as one with no elements.
    case VType::Array: return !v.arr || v.arr->empty();
    case VType::Text: return emptyText(v.str);
  }
  return true;
}

}  // namespace xb
