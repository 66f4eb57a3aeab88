#include "xbase/expr/builtins.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "xbase/core/arith.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/switches.h"
#include "xbase/core/text.h"
#include "xbase/core/transform.h"
#include "xbase/expr/expr.h"
#include "xbase/platform/platform.h"

namespace xb {
namespace {

using Args = std::span<Value>;

bool has(Args a, size_t i, VType t) { return i < a.size() && a[i].type == t; }
bool isNum(Args a, size_t i) { return has(a, i, VType::Number); }
bool isText(Args a, size_t i) { return has(a, i, VType::Text); }
bool isDate(Args a, size_t i) { return has(a, i, VType::Date); }

Error fnArg(int code, const char* name) { return argError(code, name); }

void setText(Value& out, std::string_view s) {
  out.type = VType::Text;
  out.str.assign(s.data(), s.size());
}
void setInt(Value& out, double n) {
  out.type = VType::Number;
  out.num = n;
  out.width = static_cast<uint8_t>(integerWidth(n));
  out.dec = 0;
}
void setNum(Value& out, double n, int width, int dec) {
  out.type = VType::Number;
  out.num = n;
  out.width = static_cast<uint8_t>(width);
  out.dec = static_cast<uint8_t>(dec);
}
void setLog(Value& out, bool b) {
  out.type = VType::Logical;
  out.log = b;
}
void setDate(Value& out, int32_t jd) {
  out.type = VType::Date;
  out.jd = jd;
}
// Whole part of a numeric argument, held within +-2^31 so that no conversion overflows
// (NaN counts as 0).
long long toInt(double d) {
  if (!(d == d)) return 0;
  if (d > 2147483647.0) return 2147483647LL;
  if (d < -2147483648.0) return -2147483648LL;
  return static_cast<long long>(std::trunc(d));
}
int toSmall(double d) { return static_cast<int>(toInt(d)); }

// Texts a function builds are held to the runtime's cap (checkTextLength); arrays to as
// many elements.
void checkElements(long long n, const char* fn) {
  if (n > kMaxText) throw stringOverflow(fn);
}

// ---- text ----------------------------------------------------------------

// STR/STRZERO: decimals passed at all, even as NIL, must be a number, and so must a width
// that is not left out (STR(x,,2) takes the value's own places).
bool strArgs(Args a) {
  if (!isNum(a, 0)) return false;
  if (a.size() > 1 && !isNum(a, 1) && !a[1].isNil()) return false;
  return a.size() < 3 || isNum(a, 2);
}

void fnStr(Args a, Value& out) {
  if (!strArgs(a)) throw fnArg(1099, "STR");
  const Value& n = a[0];
  // The value's own shape: integer places and decimals.
  // Widths and decimals are counted in 64 bits: arguments are held within +-2^31, so no
  // sum of them overflows; a size beyond the text cap is the string overflow error.
  long long dec = n.dec;
  long long intWidth = (n.width ? n.width : 10) - (dec > 0 ? dec + 1 : 0);
  bool widthGiven = isNum(a, 1);
  if (widthGiven) {
    // A width replaces the shape; 0 or less means 10. Decimals then only when asked for.
    intWidth = toInt(a[1].num);
    if (intWidth < 1) intWidth = 10;
    dec = 0;
  }
  if (intWidth > 1 && isNum(a, 2)) {
    // The width given includes the decimals and their point (one place wide: none).
    dec = std::max(0LL, toInt(a[2].num));
    if (dec > 0 && widthGiven) intWidth -= dec + 1;
  }
  long long size = dec > 0 ? intWidth + 1 + dec : intWidth;
  checkTextLength(size, "STR");
  out.type = VType::Text;
  out.str.clear();
  if (size > 0) appendStrNumber(out.str, n.num, static_cast<int>(size), static_cast<int>(std::min(dec, size)));
}

void fnStrZero(Args a, Value& out) {
  if (!strArgs(a)) throw fnArg(6003, "STRZERO");
  Value s;
  fnStr(a, s);
  std::string r = s.str;
  size_t minus = r.find('-');
  if (minus != std::string::npos) r[minus] = ' ';
  for (char& c : r)
    if (c == ' ') c = '0';
  if (minus != std::string::npos) r[0] = '-';
  setText(out, r);
}

void fnVal(Args a, Value& out) {
  if (!isText(a, 0)) throw fnArg(1098, "VAL");
  out = valValue(a[0].str);
}

void fnSubstr(Args a, Value& out) {
  if (!isText(a, 0) || !isNum(a, 1)) throw fnArg(1110, "SUBSTR");
  const bool counted = a.size() > 2 && !a[2].isNil();
  if (counted && !isNum(a, 2)) throw fnArg(1110, "SUBSTR");
  const std::string_view part = counted ? substrView(a[0].str, toInt(a[1].num), toInt(a[2].num))
                                        : substrView(a[0].str, toInt(a[1].num));
  out.type = VType::Text;
  out.str.assign(part);
}

void fnLeft(Args a, Value& out) {
  if (!isText(a, 0) || !isNum(a, 1)) throw fnArg(1124, "LEFT");
  long long n = toInt(a[1].num);
  const std::string& s = a[0].str;
  out.type = VType::Text;
  if (n <= 0) out.str.clear();
  else out.str.assign(s, 0, std::min<size_t>(s.size(), static_cast<size_t>(n)));
}

void fnRight(Args a, Value& out) {
  // Unlike LEFT, RIGHT of anything but a text and a count is "" without an error.
  if (!isText(a, 0) || !isNum(a, 1)) return setText(out, "");
  long long n = toInt(a[1].num);
  const std::string& s = a[0].str;
  out.type = VType::Text;
  if (n <= 0) {
    out.str.clear();
  } else {
    size_t k = std::min<size_t>(s.size(), static_cast<size_t>(n));
    out.str.assign(s, s.size() - k, k);
  }
}

void fnUpper(Args a, Value& out) {
  if (!isText(a, 0)) throw fnArg(1102, "UPPER");
  if (&out != &a[0]) setText(out, a[0].str);
  upperInPlace(out.str);
}

void fnLower(Args a, Value& out) {
  if (!isText(a, 0)) throw fnArg(1103, "LOWER");
  setText(out, lower(a[0].str));
}

void fnTrim(Args a, Value& out) {
  if (!isText(a, 0)) throw fnArg(1100, "TRIM");
  setText(out, rtrimView(a[0].str));
}

void fnLtrim(Args a, Value& out) {
  if (!isText(a, 0)) throw fnArg(1101, "LTRIM");
  setText(out, ltrimView(a[0].str));
}

void fnAlltrim(Args a, Value& out) {
  if (!isText(a, 0)) throw fnArg(2022, "ALLTRIM");
  setText(out, alltrimView(a[0].str));
}

// The text PADR/PADL/PADC pad: numbers without their leading blanks, dates as DTOC.
bool padSource(Args a, std::string& s) {
  if (a.empty()) return false;
  const Value& v = a[0];
  switch (v.type) {
    case VType::Text: s = v.str; return true;
    case VType::Number: s = numberText(v); return true;
    case VType::Date: s = dtoc(v.jd, rt().set); return true;
    default: return false;
  }
}

void pad(Args a, Value& out, int where) {
  std::string s;
  out.type = VType::Text;
  out.str.clear();
  if (!padSource(a, s) || !isNum(a, 1)) return;
  long long w = toInt(a[1].num);
  if (w <= 0) return;
  checkTextLength(w, where == 0 ? "PADR" : (where == 1 ? "PADL" : "PADC"));
  // The fill is the first byte of the text given: an empty text pads with CHR(0).
  char fill = isText(a, 2) ? (a[2].str.empty() ? '\0' : a[2].str[0]) : ' ';
  size_t n = static_cast<size_t>(w);
  if (s.size() >= n) {
    out.str.assign(s, 0, n);
    return;
  }
  size_t extra = n - s.size();
  size_t leftPad = where == 0 ? 0 : (where == 1 ? extra : extra / 2);
  out.str.assign(leftPad, fill);
  out.str += s;
  out.str.append(extra - leftPad, fill);
}
void fnPadR(Args a, Value& out) { pad(a, out, 0); }
void fnPadL(Args a, Value& out) { pad(a, out, 1); }
void fnPadC(Args a, Value& out) { pad(a, out, 2); }

void fnLen(Args a, Value& out) {
  if (isText(a, 0)) return setInt(out, static_cast<double>(a[0].str.size()));
  if (has(a, 0, VType::Array)) return setInt(out, static_cast<double>(a[0].arr->size()));
  throw fnArg(1111, "LEN");
}

void fnEmpty(Args a, Value& out) { setLog(out, a.empty() || isEmptyValue(a[0])); }

void fnAt(Args a, Value& out) {
  if (!isText(a, 0) || !isText(a, 1)) throw fnArg(1108, "AT");
  if (a[0].str.empty()) return setInt(out, 0);
  size_t p = a[1].str.find(a[0].str);
  setInt(out, p == std::string::npos ? 0 : static_cast<double>(p + 1));
}

void fnRat(Args a, Value& out) {
  // Unlike AT, RAT of anything but two texts is 0 without an error.
  if (!isText(a, 0) || !isText(a, 1) || a[0].str.empty()) return setInt(out, 0);
  size_t p = a[1].str.rfind(a[0].str);
  setInt(out, p == std::string::npos ? 0 : static_cast<double>(p + 1));
}

void fnAtNum(Args a, Value& out) {
  // ATNUM(search, text [, nth]): position of the nth occurrence (last when not given).
  if (!isText(a, 0) || !isText(a, 1)) return setInt(out, 0);
  const std::string& f = a[0].str;
  const std::string& s = a[1].str;
  if (f.empty()) return setInt(out, 0);
  long long nth = isNum(a, 2) ? toInt(a[2].num) : 0;
  size_t pos = std::string::npos;
  if (nth <= 0) {
    pos = s.rfind(f);
  } else {
    size_t from = 0;
    for (long long k = 0; k < nth; ++k) {
      pos = s.find(f, from);
      if (pos == std::string::npos) break;
      from = pos + f.size();
    }
  }
  setInt(out, pos == std::string::npos ? 0 : static_cast<double>(pos + 1));
}

void fnStrTran(Args a, Value& out) {
  if (!isText(a, 0) || !isText(a, 1)) throw fnArg(1126, "STRTRAN");
  const std::string& s = a[0].str;
  const std::string& f = a[1].str;
  std::string rep = isText(a, 2) ? a[2].str : std::string();
  long long start = isNum(a, 3) ? toInt(a[3].num) : 1;
  long long count = isNum(a, 4) ? toInt(a[4].num) : -1;
  if (f.empty()) return setText(out, s);
  std::string r;
  size_t i = 0;
  long long found = 0, replaced = 0;
  while (i < s.size()) {
    size_t p = s.find(f, i);
    if (p == std::string::npos) break;
    ++found;
    if (found >= start && (count < 0 || replaced < count)) {
      r.append(s, i, p - i);
      r += rep;
      ++replaced;
    } else {
      r.append(s, i, p - i + f.size());
    }
    i = p + f.size();
  }
  r.append(s, std::min(i, s.size()), std::string::npos);
  setText(out, r);
}

// STUFF(text, start, count, insert), all four given, else "". A start of 0 is the first
// character; a negative start or one past the end inserts at the end. A negative count, or
// one beyond the end, deletes to the end.
void fnStuff(Args a, Value& out) {
  if (!isText(a, 0) || !isNum(a, 1) || !isNum(a, 2) || !isText(a, 3)) return setText(out, "");
  const std::string& s = a[0].str;
  const long long size = static_cast<long long>(s.size());
  long long start = toInt(a[1].num);
  long long del = toInt(a[2].num);
  start = start == 0 ? 0 : (start < 1 || start > size ? size : start - 1);
  if (del < 0 || del > size - start) del = size - start;
  std::string r = s.substr(0, static_cast<size_t>(start)) + a[3].str +
                  s.substr(static_cast<size_t>(start + del));
  setText(out, r);
}

void fnReplicate(Args a, Value& out) {
  if (!isText(a, 0) || !isNum(a, 1)) throw fnArg(1106, "REPLICATE");
  long long n = toInt(a[1].num);
  if (n > 0) checkTextLength(n * static_cast<long long>(a[0].str.size()), "REPLICATE");
  std::string r;
  for (long long k = 0; k < n; ++k) r += a[0].str;
  setText(out, r);
}

void fnSpace(Args a, Value& out) {
  if (!isNum(a, 0)) throw fnArg(1105, "SPACE");
  long long n = toInt(a[0].num);
  checkTextLength(n, "SPACE");
  out.type = VType::Text;
  out.str.assign(n > 0 ? static_cast<size_t>(n) : 0, ' ');
}

void fnChr(Args a, Value& out) {
  if (!isNum(a, 0)) throw fnArg(1104, "CHR");
  long long n = toInt(a[0].num);
  out.type = VType::Text;
  out.str.assign(1, static_cast<char>(static_cast<unsigned char>(n & 0xFF)));
}

void fnAsc(Args a, Value& out) {
  if (!isText(a, 0)) throw fnArg(1107, "ASC");
  setInt(out, a[0].str.empty() ? 0 : static_cast<unsigned char>(a[0].str[0]));
}

bool firstIs(Args a, bool (*pred)(unsigned char)) {
  return isText(a, 0) && !a[0].str.empty() && pred(static_cast<unsigned char>(a[0].str[0]));
}
void fnIsAlpha(Args a, Value& out) {
  setLog(out, firstIs(a, [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }));
}
void fnIsDigit(Args a, Value& out) {
  setLog(out, firstIs(a, [](unsigned char c) { return c >= '0' && c <= '9'; }));
}
void fnIsUpper(Args a, Value& out) {
  setLog(out, firstIs(a, [](unsigned char c) { return c >= 'A' && c <= 'Z'; }));
}
void fnIsLower(Args a, Value& out) {
  setLog(out, firstIs(a, [](unsigned char c) { return c >= 'a' && c <= 'z'; }));
}

void fnCharOdd(Args a, Value& out) {
  // CHARODD(s): the characters at odd positions (1, 3, 5...).
  std::string r;
  if (isText(a, 0))
    for (size_t i = 0; i < a[0].str.size(); i += 2) r += a[0].str[i];
  setText(out, r);
}

// ---- numbers -------------------------------------------------------------

// Held as an integer by the engine (not a double: no decimals, not from VAL, / ...).
bool isInteger(const Value& v) { return !v.real && v.dec == 0 && std::trunc(v.num) == v.num; }

// INT keeps the places before the point: INT(VAL("100.290")) is 3 wide, INT(7.5) 10.
void fnInt(Args a, Value& out) {
  if (!isNum(a, 0)) throw fnArg(1090, "INT");
  if (isInteger(a[0])) {
    out = a[0];
    return;
  }
  const double r = std::trunc(a[0].num);
  const int width = (a[0].width ? a[0].width : 10) - (a[0].dec > 0 ? a[0].dec + 1 : 0);
  if (width > 0) setNum(out, r, width, 0);
  else setInt(out, r);
}

// ABS keeps a non-negative whole number as it is, with its width (ABS(VAL("150")) is 3
// wide); a negative integer becomes a new integer, and a number with decimals or a negative
// double takes the width of a computed double (ABS(VAL("-150")) is 10 wide).
void fnAbs(Args a, Value& out) {
  if (!isNum(a, 0)) throw fnArg(1089, "ABS");
  const Value& v = a[0];
  if (v.num >= 0 && v.dec == 0 && std::trunc(v.num) == v.num) {
    out = v;
    return;
  }
  if (isInteger(v)) {
    setInt(out, -v.num);
    return;
  }
  out = numberResult(std::fabs(v.num), v.dec);
}

// ROUND to no decimals gives the width of a computed number: 10 up to 9999999999
// (ROUND(5000000000,0) shows no leading blank), 20 beyond.
void fnRound(Args a, Value& out) {
  if (!isNum(a, 0) || !isNum(a, 1)) throw fnArg(1094, "ROUND");
  int d = std::clamp(toSmall(a[1].num), -300, 300);
  double r = roundNumber(a[0].num, d);
  if (d <= 0)
    setNum(out, r, doubleLength(r), 0);
  else
    out = numberResult(r, d);
}

// SET(n [, value]): a switch by its number; with a second argument that is not Nil it is set
// too, and the value it had comes back. Nil for an unknown number.
void fnSet(Args a, Value& out) {
  if (!isNum(a, 0)) {
    out = Value::nil();
    return;
  }
  const Value* v = a.size() > 1 && !a[1].isNil() ? &a[1] : nullptr;
  out = setSwitch(toSmall(a[0].num), v);
}

void fnMax(Args a, Value& out) {
  if (a.size() < 2) throw fnArg(1093, "MAX");
  if (isNum(a, 0) && isNum(a, 1)) { out = a[0].num >= a[1].num ? a[0] : a[1]; return; }
  if (isDate(a, 0) && isDate(a, 1)) { out = a[0].jd >= a[1].jd ? a[0] : a[1]; return; }
  throw fnArg(1093, "MAX");
}

void fnMin(Args a, Value& out) {
  if (a.size() < 2) throw fnArg(1092, "MIN");
  if (isNum(a, 0) && isNum(a, 1)) { out = a[0].num <= a[1].num ? a[0] : a[1]; return; }
  if (isDate(a, 0) && isDate(a, 1)) { out = a[0].jd <= a[1].jd ? a[0] : a[1]; return; }
  throw fnArg(1092, "MIN");
}

void fnMod(Args a, Value& out) {
  if (!isNum(a, 0) || !isNum(a, 1)) throw fnArg(1085, "%");
  // MOD() follows the sign of the divisor (dBase rule), unlike the % operator.
  double x = a[0].num, y = a[1].num;
  if (y == 0.0) { out = a[0]; return; }
  double r = std::fmod(x, y);
  if (r != 0.0 && ((r < 0) != (y < 0))) r += y;
  // Always a double with SET DECIMALS places, whatever the operands: MOD(8,3) is 2.00.
  out = numberResult(r, rt().set.decimals);
}

void fnSqrt(Args a, Value& out) {
  if (!isNum(a, 0)) throw fnArg(1097, "SQRT");
  double r = a[0].num > 0 ? std::sqrt(a[0].num) : 0.0;
  out = numberResult(r, rt().set.decimals);
}

void fnExp(Args a, Value& out) {
  if (!isNum(a, 0)) throw fnArg(1096, "EXP");
  out = numberResult(std::exp(a[0].num), rt().set.decimals);
}

void fnLog(Args a, Value& out) {
  if (!isNum(a, 0)) throw fnArg(1095, "LOG");
  // The log of zero or of a negative number shows as overflow (asterisks), as in the engine.
  double r = a[0].num > 0 ? std::log(a[0].num) : -HUGE_VAL;
  out = numberResult(r, rt().set.decimals);
}

// ---- dates ---------------------------------------------------------------

// Seconds since midnight to the hundredth, from the platform's clock (its double in tests).
void fnSeconds(Args, Value& out) {
  out = numberResult(std::floor(platform().clock().secondsOfDay() * 100.0) / 100.0, 2);
}

void fnDate(Args, Value& out) { setDate(out, today()); }

void fnTime(Args, Value& out) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  setText(out, buf);
}

void fnDtos(Args a, Value& out) {
  if (!isDate(a, 0)) throw fnArg(1120, "DTOS");
  out.type = VType::Text;
  out.str = dtos(a[0].jd);
}

void fnStod(Args a, Value& out) { setDate(out, isText(a, 0) ? xb::stod(a[0].str) : 0); }

void fnDtoc(Args a, Value& out) {
  if (!isDate(a, 0)) throw fnArg(1118, "DTOC");
  setText(out, dtoc(a[0].jd, rt().set));
}

void fnCtod(Args a, Value& out) {
  if (!isText(a, 0)) throw fnArg(1119, "CTOD");
  setDate(out, ctod(a[0].str, rt().set));
}

void fnDay(Args a, Value& out) {
  if (!isDate(a, 0)) throw fnArg(1114, "DAY");
  setNum(out, ymdFromJulian(a[0].jd).d, 3, 0);
}
void fnMonth(Args a, Value& out) {
  if (!isDate(a, 0)) throw fnArg(1113, "MONTH");
  setNum(out, ymdFromJulian(a[0].jd).m, 3, 0);
}
void fnYear(Args a, Value& out) {
  if (!isDate(a, 0)) throw fnArg(1112, "YEAR");
  setNum(out, ymdFromJulian(a[0].jd).y, 5, 0);
}
void fnDow(Args a, Value& out) {
  if (!isDate(a, 0)) throw fnArg(1115, "DOW");
  setNum(out, dayOfWeek(a[0].jd), 3, 0);
}
void fnCdow(Args a, Value& out) {
  if (!isDate(a, 0)) throw fnArg(1117, "CDOW");
  setText(out, dayName(dayOfWeek(a[0].jd)));
}
void fnCmonth(Args a, Value& out) {
  if (!isDate(a, 0)) throw fnArg(1116, "CMONTH");
  setText(out, monthName(ymdFromJulian(a[0].jd).m));
}

void fnAddMonth(Args a, Value& out) {
  // ADDMONTH(date, n): same day n months later, cut to the last day of a shorter month.
  if (!isDate(a, 0)) return setDate(out, 0);
  int n = isNum(a, 1) ? std::clamp(toSmall(a[1].num), -120000, 120000) : 0;
  Ymd t = ymdFromJulian(a[0].jd);
  if (a[0].jd == 0) return setDate(out, 0);
  int m0 = t.y * 12 + (t.m - 1) + n;
  int y = m0 / 12, m = m0 % 12 + 1;
  int d = t.d;
  while (d > 28 && !validYmd(y, m, d)) --d;
  setDate(out, julianFromYmd(y, m, d));
}

// ---- values --------------------------------------------------------------

void fnTransform(Args a, Value& out) {
  if (a.empty()) throw fnArg(1122, "TRANSFORM");
  if (a.size() > 1 && !a[1].isNil() && !isText(a, 1)) throw fnArg(1122, "TRANSFORM");
  std::string pic = isText(a, 1) ? a[1].str : std::string();
  setText(out, transform(a[0], pic, rt().set));
}

void fnValType(Args a, Value& out) {
  char c = a.empty() ? 'U' : a[0].typeLetter();
  out.type = VType::Text;
  out.str.assign(1, c);
}

void fnType(Args a, Value& out) {
  if (!isText(a, 0)) throw fnArg(1121, "TYPE");
  std::string r;
  try {
    // A text that calls a routine of the programs (one registered under a built-in's name
    // included) is not run: its type is unknown ("UI"), as the engines answer. The runtime's
    // own built-ins are evaluated, as there.
    for (const std::string& fn : calledFunctions(a[0].str))
      if (!functions().findNative(fn)) return setText(out, "UI");
    Expr e = Expr::compile(a[0].str);
    try {
      r.assign(1, e.eval().typeLetter());
    } catch (const Error& err) {
      r = err.subCode == 1001 ? "UI" : "U";
    }
  } catch (const Error&) {
    r = "UE";
  }
  setText(out, r);
}

// ---- arrays --------------------------------------------------------------

// ARRAY() is NIL; a size that is no number or is negative is a bound error.
void fnArray(Args a, Value& out) {
  if (a.empty()) {
    out = Value::nil();
    return;
  }
  if (!isNum(a, 0) || a[0].num < 0) throw arrayDimensionError();
  long long n = toInt(a[0].num);
  checkElements(n, "ARRAY");
  out = Value::array(Array(n > 0 ? static_cast<size_t>(n) : 0));
}

void fnAadd(Args a, Value& out) {
  if (!has(a, 0, VType::Array)) throw fnArg(1123, "AADD");
  Value v = a.size() > 1 ? a[1] : Value::nil();
  a[0].arr->push_back(v);
  out = v;
}

void fnAsize(Args a, Value& out) {
  if (!has(a, 0, VType::Array) || !isNum(a, 1)) throw fnArg(2023, "ASIZE");
  long long n = toInt(a[1].num);
  checkElements(n, "ASIZE");
  a[0].arr->resize(n > 0 ? static_cast<size_t>(n) : 0);
  out = a[0];
}

void fnAscan(Args a, Value& out) {
  if (!has(a, 0, VType::Array) || a.size() < 2) return setInt(out, 0);
  const Array& arr = *a[0].arr;
  size_t start = isNum(a, 2) && a[2].num >= 1 ? static_cast<size_t>(a[2].num) - 1 : 0;
  size_t count = isNum(a, 3) ? static_cast<size_t>(std::max(0.0, a[3].num)) : arr.size();
  for (size_t i = start; i < arr.size() && i - start < count; ++i) {
    const Value& e = arr[i];
    if (e.type != a[1].type) continue;
    // ASCAN compares with `=` (so SET EXACT applies to texts).
    if (opCompare(CmpOp::Eq, e, a[1])) return setInt(out, static_cast<double>(i + 1));
  }
  setInt(out, 0);
}

void fnAcopy(Args a, Value& out) {
  if (!has(a, 0, VType::Array) || !has(a, 1, VType::Array)) return out = Value::nil(), void();
  const Array& src = *a[0].arr;
  Array& dst = *a[1].arr;
  size_t start = isNum(a, 2) && a[2].num >= 1 ? static_cast<size_t>(a[2].num) - 1 : 0;
  size_t count = isNum(a, 3) ? static_cast<size_t>(std::max(0.0, a[3].num)) : src.size();
  size_t target = isNum(a, 4) && a[4].num >= 1 ? static_cast<size_t>(a[4].num) - 1 : 0;
  for (size_t k = 0; start + k < src.size() && k < count && target + k < dst.size(); ++k)
    dst[target + k] = src[start + k];
  out = a[1];
}

void fnAfill(Args a, Value& out) {
  if (!has(a, 0, VType::Array)) throw fnArg(6004, "AFILL");
  Array& arr = *a[0].arr;
  size_t start = isNum(a, 2) && a[2].num >= 1 ? static_cast<size_t>(a[2].num) - 1 : 0;
  size_t count = isNum(a, 3) ? static_cast<size_t>(std::max(0.0, a[3].num)) : arr.size();
  for (size_t i = start; i < arr.size() && i - start < count; ++i)
    arr[i] = a.size() > 1 ? a[1] : Value::nil();
  out = a[0];
}

struct Entry {
  const char* name;
  NativeFn fn;
};

const Entry kBuiltins[] = {
    {"STR", fnStr},         {"STRZERO", fnStrZero},   {"VAL", fnVal},
    {"SUBSTR", fnSubstr},   {"LEFT", fnLeft},         {"RIGHT", fnRight},
    {"UPPER", fnUpper},     {"LOWER", fnLower},       {"TRIM", fnTrim},
    {"RTRIM", fnTrim},      {"LTRIM", fnLtrim},       {"ALLTRIM", fnAlltrim},
    {"PADR", fnPadR},       {"PADL", fnPadL},         {"PADC", fnPadC},
    {"PAD", fnPadR},        {"EXP", fnExp},           {"LOG", fnLog},
    {"SECONDS", fnSeconds},
    {"LEN", fnLen},         {"EMPTY", fnEmpty},       {"AT", fnAt},
    {"RAT", fnRat},         {"ATNUM", fnAtNum},       {"STRTRAN", fnStrTran},
    {"STUFF", fnStuff},     {"REPLICATE", fnReplicate}, {"SPACE", fnSpace},
    {"CHR", fnChr},         {"ASC", fnAsc},           {"ISALPHA", fnIsAlpha},
    {"ISDIGIT", fnIsDigit}, {"ISUPPER", fnIsUpper},   {"ISLOWER", fnIsLower},
    {"CHARODD", fnCharOdd}, {"INT", fnInt},           {"ABS", fnAbs},
    {"ROUND", fnRound},     {"MAX", fnMax},           {"MIN", fnMin},
    {"MOD", fnMod},         {"SQRT", fnSqrt},         {"DATE", fnDate},
    {"TIME", fnTime},       {"DTOS", fnDtos},         {"STOD", fnStod},
    {"DTOC", fnDtoc},       {"CTOD", fnCtod},         {"DAY", fnDay},
    {"MONTH", fnMonth},     {"YEAR", fnYear},         {"DOW", fnDow},
    {"CDOW", fnCdow},       {"CMONTH", fnCmonth},     {"ADDMONTH", fnAddMonth},
    {"TRANSFORM", fnTransform}, {"VALTYPE", fnValType}, {"TYPE", fnType},
    {"ARRAY", fnArray},     {"AADD", fnAadd},         {"ASIZE", fnAsize},
    {"ASCAN", fnAscan},     {"ACOPY", fnAcopy},       {"AFILL", fnAfill},
    {"SET", fnSet},
};

}  // namespace

void registerBuiltins(FunctionTable& table) {
  for (const Entry& e : kBuiltins) table.addNative(e.name, e.fn);
}

}  // namespace xb
