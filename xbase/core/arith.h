// Operators on values as the engine applies them: result types, widths and decimals of
// numbers, text concatenation, date arithmetic, comparisons under SET EXACT, and the
// argument errors (BASE/10xx) for operands of the wrong type.
#pragma once
#include "xbase/core/text.h"
#include "xbase/core/value.h"

namespace xb {

// Results are written into OUT (which may alias neither operand unless stated).
void opAdd(const Value& a, const Value& b, Value& out);       // BASE/1081
void opSub(const Value& a, const Value& b, Value& out);       // BASE/1082
void opMul(const Value& a, const Value& b, Value& out);       // BASE/1083
void opDiv(const Value& a, const Value& b, Value& out);       // BASE/1084; x/0 -> 0
void opMod(const Value& a, const Value& b, Value& out);       // BASE/1085; x%0 -> 0
void opPow(const Value& a, const Value& b, Value& out);       // BASE/1088
void opNeg(const Value& a, Value& out);                       // BASE/1080 (OUT may be A)

// In-place forms for the hot path: A := A op B.
void opAddInPlace(Value& a, const Value& b);

enum class CmpOp { Eq, ExactEq, Ne, Lt, Le, Gt, Ge };
// = == != < <= > >= with the engine's rules (text under SET EXACT, dates, numbers,
// logicals, nil); BASE/1070..1076 when the operands cannot be compared.
bool opCompare(CmpOp op, const Value& a, const Value& b);
bool opContains(const Value& a, const Value& b);              // a $ b; BASE/1109

// Number constructors with the engine's width rules.
Value numberResult(double r, int dec);     // 10 (or 20 when large) + 1 + dec
Value integerResult(double r);             // 10, or digits + 1 beyond 32 bits

// The longest text the runtime builds, by a function (SPACE, PADR, STR...) or a join (+, -):
// beyond it the engine's string overflow error (BASE/1234) naming OP. While a TextLimit is
// in scope on this thread the cap is that scope's, never above kMaxText.
constexpr long long kMaxText = kMaxTextLength;
void checkTextLength(long long n, const char* op);
class TextLimit {
 public:
  explicit TextLimit(long long cap);
  ~TextLimit();
  TextLimit(const TextLimit&) = delete;
  TextLimit& operator=(const TextLimit&) = delete;

 private:
  long long saved_;
};

// EMPTY(): blanks-only text (blank, tab, CR, LF), 0, empty date, .F., NIL, empty array.
bool isEmptyValue(const Value& v);

}  // namespace xb
