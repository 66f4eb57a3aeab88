#include "xbase/core/numeric.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "xbase/core/text.h"

namespace xb {
namespace {

// Exact powers of ten up to 1e22; beyond that pow() (the engine's table stops there too).
double pow10(int n) {
  static const double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (n >= 0 && n <= 22) return table[n];
  return std::pow(10.0, n);
}

// The engine rounds in binary floating point, and every number that is rounded goes the
// same way (ROUND, STR, TRANSFORM, the text of an N field): |value| is scaled by 10^dec
// (divided by 10^-dec for negative decimals) and by 10, 5 is added, the sum is divided by
// 10 and nudged up by one unit in the last place of a double (the engine's own correction
// so that a value such as 9.995, held as 9.99499999999999921..., still rounds up), and the
// fraction is dropped. The result is the number of units of the last kept decimal.
// Each step is its own double operation, in this order; nothing may be fused or reordered
// (the file is compiled without contraction).
constexpr double kUlpNudge = 1.0000000000000002;

double engineUnits(double a, int dec) {
  const double p = pow10(dec >= 0 ? dec : -dec);
  double c = dec >= 0 ? a * p : a / p;
  c = c * 10.0;
  c = c + 5.0;
  c = c / 10.0;
  c = c * kUlpNudge;
  return std::trunc(c);
}

// The same rounding without its arithmetic, for the common case: |value| scaled by 10^dec
// stays below 1e9 and is not within 1e-6 of a half, so no binary error in the steps above
// can change which way it goes. Returns false when the case is not that simple.
bool quickScaled(double a, int dec, double& k) {
  if (dec > 9) return false;
  double y = a * pow10(dec);
  if (!(y < 1e9)) return false;
  double fl = std::floor(y);
  double f = y - fl;
  if (std::fabs(f - 0.5) <= 1e-6) return false;
  k = f < 0.5 ? fl : fl + 1.0;
  return true;
}

}  // namespace

double roundNumber(double value, int dec) {
  if (value == 0.0 || !std::isfinite(value)) return value;
  // Whole numbers are the engine's integers, which it never rounds to decimals.
  if (dec >= 0 && std::trunc(value) == value) return value;
  if (dec > 300) return value;  // far below any significant digit
  if (dec < -300) return 0.0;
  const double a = std::fabs(value);
  double k;
  if (dec < 0 || !quickScaled(a, dec, k)) k = engineUnits(a, dec);
  const double r = dec >= 0 ? k / pow10(dec) : k * pow10(-dec);
  return value < 0 ? -r : r;
}

namespace {
// "00" "01" ... "99": two digits per division, half the chain of dependent steps.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes N (an integer) as digits with DEC (below 23) of them after a point, backwards from P.
char* putScaled(char* p, unsigned long long n, int dec) {
  char tmp[24];
  char* const e = tmp + sizeof tmp;
  char* q = e;
  while (n >= 100) {
    const unsigned r = unsigned(n % 100);
    n /= 100;
    q -= 2;
    std::memcpy(q, kPairs + 2 * r, 2);
  }
  if (n >= 10) {
    q -= 2;
    std::memcpy(q, kPairs + 2 * n, 2);
  } else {
    *--q = static_cast<char>('0' + n);
  }
  // A leading 0 before the point: the digits are at least DEC + 1.
  while (e - q < dec + 1) *--q = '0';
  if (dec > 0) {
    for (int j = 0; j < dec; ++j) *--p = e[-1 - j];
    *--p = '.';
  }
  for (char* d = e - dec; d > q;) *--p = *--d;
  return p;
}
}  // namespace

namespace {
// A double carries about 16 significant digits; the engine writes no more than that. The
// digits after the 16th are rounded into it (half up) and written as zeros: STR(SQRT(3),21,18)
// is " 1.732050807568877000". P..END holds digits and at most one point; a carry out of the
// first digit writes a "1" before P, which is returned.
constexpr int kSignificantDigits = 16;

char* keepSignificant(char* p, char* end) {
  char* first = p;
  while (first < end && (*first == '0' || *first == '.')) ++first;
  char* last = first;  // one past the last digit kept
  for (int n = 0; last < end && n < kSignificantDigits; ++last)
    if (*last != '.') ++n;
  if (last == end) return p;
  char* next = last;
  if (*next == '.') ++next;
  const bool up = next < end && *next >= '5';
  for (char* d = last; d < end; ++d)
    if (*d != '.') *d = '0';
  if (!up) return p;
  for (char* d = last; d-- > p;) {
    if (*d == '.') continue;
    if (*d != '9') {
      ++*d;
      return p;
    }
    *d = '0';
  }
  *--p = '1';
  return p;
}

// The text of STR(VALUE, ., DEC) without padding, written backwards so that it ends at
// END (BUF is the room before it). Returns its first character, nullptr when the value
// cannot be written (not finite, absurd decimals, no room).
char* renderNumber(double value, int dec, char* buf, char* end) {
  if (!std::isfinite(value) || dec >= 300) return nullptr;
  bool neg = value < 0;
  double a = neg ? -value : value;
  char* p = end;
  double k = 0;
  if (std::trunc(a) == a) {
    // Whole numbers (STR(numero,6) in key expressions) are the engine's integers: never
    // rounded, all their digits written.
    for (int j = 0; j < dec; ++j) *--p = '0';
    if (dec > 0) *--p = '.';
    if (a < 9007199254740992.0) {
      p = putScaled(p, static_cast<unsigned long long>(a), 0);
    } else {
      char tmp[400];
      const int len = std::snprintf(tmp, sizeof tmp, "%.0f", a);
      if (len <= 0 || len >= static_cast<int>(sizeof tmp) || len + dec + 2 >= end - buf) return nullptr;
      p -= len;
      std::memcpy(p, tmp, static_cast<size_t>(len));
    }
    if (neg && a != 0.0) *--p = '-';
  } else if (quickScaled(a, dec, k)) {
    p = putScaled(end, static_cast<unsigned long long>(k), dec);
    if (neg && k != 0.0) *--p = '-';  // a value that rounds to zero has no minus
  } else {
    k = engineUnits(a, dec);
    if (!std::isfinite(k)) return nullptr;
    if (k < 1e15 && dec <= 20) {
      // The units are exact: their digits are the text.
      p = putScaled(end, static_cast<unsigned long long>(k), dec);
    } else {
      // 16 digits or more: the engine writes the double's own digits, kept to the ones a
      // double carries (its rounding steps above would only add noise at this scale).
      const int room = static_cast<int>(end - buf);
      char tmp[700];
      const int len = std::snprintf(tmp, sizeof tmp, "%.*f", dec, a);
      if (len <= 0 || len + 2 >= room || len >= static_cast<int>(sizeof tmp)) return nullptr;
      p = end - len;
      std::memcpy(p, tmp, static_cast<size_t>(len));
      p = keepSignificant(p, end);
    }
    if (neg && k != 0.0) *--p = '-';
  }
  return p;
}
}  // namespace

bool appendStrNumber(std::string& out, double value, int width, int dec) {
  if (dec < 0) dec = 0;
  if (width <= 0) width = 10;
  char buf[700];
  char* end = buf + sizeof buf;
  if (const char* p = renderNumber(value, dec, buf, end); p && end - p <= width) {
    out.append(static_cast<size_t>(width - (end - p)), ' ');
    out.append(p, static_cast<size_t>(end - p));
    return true;
  }
  out.append(static_cast<size_t>(width), '*');
  return false;
}

bool writeStrNumber(char* out, double value, int width, int dec) {
  if (dec < 0) dec = 0;
  if (width <= 0) width = 10;
  char buf[700];
  char* end = buf + sizeof buf;
  const char* p = renderNumber(value, dec, buf, end);
  if (!p || end - p > width) return false;
  const size_t pad = static_cast<size_t>(width - (end - p));
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, p, static_cast<size_t>(end - p));
  return true;
}

std::string strNumber(double value, int width, int dec) {
  std::string s;
  appendStrNumber(s, value, width, dec);
  return s;
}

std::string strDefault(const Value& n) {
  int w = n.width ? n.width : 10;
  return strNumber(n.num, w, n.dec);
}

std::string numberText(const Value& n) {
  std::string s = strDefault(n);
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

namespace {
struct ValScan {
  double value = 0;
  bool point = false;
  size_t pointPos = 0;
};

ValScan scanVal(std::string_view s) {
  ValScan r;
  size_t i = 0, n = s.size();
  while (i < n && isWhite(s[i])) ++i;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) {
    neg = s[i] == '-';
    ++i;
  }
  size_t start = i;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  if (i < n && s[i] == '.') {
    r.point = true;
    r.pointPos = i;
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  }
  // Digits (and the point) in s[start, i).
  bool anyDigit = false;
  for (size_t k = start; k < i; ++k)
    if (s[k] != '.') { anyDigit = true; break; }
  if (!anyDigit) return r;
  double v = 0;
  std::from_chars(s.data() + start, s.data() + i, v, std::chars_format::fixed);
  r.value = neg ? -v : v;
  return r;
}
}  // namespace

double valNumber(std::string_view s) { return scanVal(s).value; }

namespace {
// VAL() always gives a double, even for "8" (VAL("8") % 3 is 2.00).
Value realNumber(double n, int width, int dec) {
  Value v = Value::number(n, width, dec);
  v.real = true;
  return v;
}
}  // namespace

Value valValue(std::string_view s) {
  ValScan r = scanVal(s);
  int len = static_cast<int>(s.size());
  size_t dot = s.find('.');
  // Characters up to the point (all of them without one); past 10 the engine gives the
  // value the width of a large double instead.
  int intLen = dot == std::string_view::npos ? len : static_cast<int>(dot);
  if (intLen > 10) intLen = doubleLength(r.value);
  if (dot == std::string_view::npos || dot + 1 == s.size()) {
    // No decimals: the width is the text's length (10 for an empty text).
    int width = len == 0 ? 10 : (len > 10 ? intLen : len);
    return realNumber(r.value, std::min(width, 255), 0);
  }
  // With decimals: the characters before the point (at least what the integer part needs,
  // "-.25" shows as -0.25), the point, and every character after it ("1.2.3" keeps 3).
  int dec = std::min(len - static_cast<int>(dot) - 1, 250);
  int need = (r.value < 0 ? 2 : 1);
  double ip = std::fabs(std::trunc(r.value));
  while (ip >= 10.0) {
    ++need;
    ip /= 10.0;
  }
  int width = std::max(intLen, need) + 1 + dec;
  return realNumber(r.value, std::min(width, 255), dec);
}

int integerWidth(double n) {
  if (n <= -1000000000.0) return 20;
  int width = 10;
  for (double big = 1000000000.0; n >= big && width < 255; big *= 10.0) ++width;
  return width;
}

int doubleLength(double d) { return (d > 9999999999.0 || d < -999999999.0) ? 20 : 10; }

Value divide(const Value& a, const Value& b, int setDecimals) {
  if (b.num == 0.0) return Value::integer(0);
  double r = a.num / b.num;
  int base = doubleLength(r);
  return realNumber(r, setDecimals > 0 ? base + 1 + setDecimals : base, setDecimals);
}

}  // namespace xb
