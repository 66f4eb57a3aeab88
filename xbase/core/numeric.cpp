#include "xbase/core/numeric.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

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

// The engine rounds by scaling to one extra digit, adding 5, scaling back, nudging by one
// unit in the last place (so that a decimal .5 held as .4999... still goes up) and cutting.
// Returns the rounded value scaled by 10^dec (an integral double).
constexpr double kPrecFactor = 1.0000000000000002;

double roundedScaled(double value, int dec) {
  double t = (dec < 0 ? value / pow10(-dec) : value * pow10(dec)) * 10.0;
  t += value < 0 ? -5.0 : 5.0;
  t /= 10.0;
  t *= kPrecFactor;
  double ip;
  std::modf(t, &ip);
  return ip;
}

}  // namespace

double roundNumber(double value, int dec) {
  if (value == 0.0 || !std::isfinite(value)) return value;
  double k = roundedScaled(value, dec);
  return dec < 0 ? k * pow10(-dec) : k / pow10(dec);
}

bool appendStrNumber(std::string& out, double value, int width, int dec) {
  if (dec < 0) dec = 0;
  if (width <= 0) width = 10;
  char buf[400];
  char* end = buf + sizeof buf;
  char* p = end;
  bool ok = std::isfinite(value);
  if (ok) {
    double k = value == 0.0 ? 0.0 : roundedScaled(value, dec);
    bool neg = k < 0;
    double ak = neg ? -k : k;
    if (ak < 9.0e15) {
      unsigned long long n = static_cast<unsigned long long>(ak);
      int digits = 0;
      do {
        if (dec > 0 && digits == dec) *--p = '.';
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
        ++digits;
      } while (n != 0 || digits <= dec);
      if (neg) *--p = '-';
    } else if (dec < 300) {
      // Large values: the decimal expansion of the rounded binary value.
      double r = k / pow10(dec);
      int len = std::snprintf(buf, sizeof buf, "%.*f", dec, r);
      if (len <= 0 || len >= static_cast<int>(sizeof buf)) {
        ok = false;
      } else {
        std::memmove(end - len, buf, len);
        p = end - len;
      }
    } else {
      ok = false;
    }
    if (ok && end - p > width) ok = false;
  }
  if (!ok) {
    out.append(width, '*');
    return false;
  }
  out.append(width - (end - p), ' ');
  out.append(p, end);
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
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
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

Value valValue(std::string_view s) {
  ValScan r = scanVal(s);
  int width = static_cast<int>(s.size());
  int dec = 0;
  if (r.point) dec = static_cast<int>(s.size() - r.pointPos - 1);
  if (width == 0) width = 10;
  if (dec == 0 && std::fabs(r.value) > 2147483647.0) width = 20;  // 64-bit integer text
  if (dec > 0 && width < dec + 2) width = dec + 2;
  if (width > 255) width = 255;
  if (dec > 250) dec = 250;
  return Value::number(r.value, width, dec);
}

int integerWidth(double n) {
  if (n >= -2147483648.0 && n <= 2147483647.0) return 10;
  char buf[64];
  int len = std::snprintf(buf, sizeof buf, "%.0f", n);
  return len + 1;
}

Value divide(const Value& a, const Value& b, int setDecimals) {
  if (b.num == 0.0) return Value::integer(0);
  double r = a.num / b.num;
  int base = (r >= 1e10 || r <= -1e9) ? 20 : 10;
  return Value::number(r, setDecimals > 0 ? base + 1 + setDecimals : base, setDecimals);
}

}  // namespace xb
