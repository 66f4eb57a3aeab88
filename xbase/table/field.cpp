#include "xbase/table/field.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"

namespace xb {

namespace {

int64_t readIntLE(const char* p, int len) {
  uint64_t v = 0;
  for (int i = len - 1; i >= 0; --i) v = (v << 8) | uint8_t(p[i]);
  if (len < 8 && (v >> (len * 8 - 1)) & 1) v |= ~uint64_t(0) << (len * 8);  // sign-extend
  return int64_t(v);
}
void writeIntLE(char* p, int len, int64_t v) {
  for (int i = 0; i < len; ++i) p[i] = char((uint64_t(v) >> (8 * i)) & 0xFF);
}
double readDouble(const char* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}

uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

constexpr uint64_t kOnes = 0x0101010101010101ULL;

// The value of eight digit bytes (0..9, the first the most significant) loaded little-endian.
[[gnu::always_inline]] inline uint64_t eightDigits(uint64_t w) {
  w = ((w & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
  w = ((w & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  return ((w & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

// The N last characters (1..8) of the eight at P as a number; false when one is no digit.
[[gnu::always_inline]] inline bool lastDigits(const char* p, int n, uint64_t& out) {
  uint64_t w = load8(p) ^ (0x30 * kOnes);  // digits become 0..9
  if (n < 8) w &= ~uint64_t(0) << (8 * (8 - n));  // earlier characters count as leading zeros
  if (((w + 0x76 * kOnes) | w) & (0x80 * kOnes)) return false;  // a byte above 9
  out = eightDigits(w);
  return true;
}

// The number in an N field's text. The common shape (blanks, optional minus, digits, one
// point, digits, blanks) is read directly: the digits as an exact integer divided by an exact
// power of ten give the double nearest the decimal text, as a full conversion would. Anything
// else goes through the general VAL rules. Fields of eight characters or more are read eight
// characters at a time.
// The usual shape read eight characters at a time: leading blanks, at most eight integer
// digits, the point and at most seven decimals; false (and nothing read) for anything else.
[[gnu::always_inline]] inline bool plainFieldNumber(const char* p, int len, int dec, double& out) {
  static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  static const uint64_t kIntPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  int intEnd = dec ? len - dec - 1 : len;
  if (intEnd < 8 || intEnd > 16 || dec > 7 || (dec && p[intEnd] != '.')) return false;
  uint64_t w = load8(p + intEnd - 8) ^ (0x30 * kOnes);  // digits 0..9, blanks 0x10
  uint64_t x = w ^ (0x10 * kOnes);                      // blanks 0
  uint64_t blank = ~(((x & (0x7F * kOnes)) + 0x7F * kOnes) | x | (0x7F * kOnes));  // 0x80 per blank
  uint64_t blanks = (blank >> 7) * 0xFF;
  w &= ~blanks;
  // Only digits left, the blanks all before them, and only blanks before the eight.
  if ((((w + 0x76 * kOnes) | w) & (0x80 * kOnes)) || (blanks & (blanks + 1))) return false;
  if (intEnd > 8) {
    uint64_t head = load8(p) ^ (0x20 * kOnes);  // the characters before the eight: blanks
    int n = intEnd - 8;
    if (head << (8 * (8 - n))) return false;
  }
  uint64_t m = eightDigits(w);
  if (dec) {
    uint64_t f = load8(p + len - 8) ^ (0x30 * kOnes);
    f &= ~uint64_t(0) << (8 * (8 - dec));
    if (((f + 0x76 * kOnes) | f) & (0x80 * kOnes)) return false;
    m = m * kIntPow10[dec] + eightDigits(f);
    out = double(m) / kPow10[dec];
  } else {
    out = double(m);
  }
  return true;
}

double fieldNumber(const char* p, int len, int dec) {
  double fast;
  if (len >= 8 && plainFieldNumber(p, len, dec, fast)) return fast;
  static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  static const uint64_t kIntPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  int i = 0;
  for (; i + 8 <= len; i += 8) {
    uint64_t x = load8(p + i) ^ (0x20 * kOnes);
    if (x) {
      i += __builtin_ctzll(x) / 8;
      break;
    }
  }
  while (i < len && p[i] == ' ') ++i;
  if (i == len) return 0;
  bool neg = p[i] == '-';
  if (neg) ++i;
  // Written by STR: the point, when there are decimals, stands dec places from the right.
  int intEnd = dec ? len - dec - 1 : len;
  if (intEnd < i || (dec && p[intEnd] != '.') || (intEnd - i) + dec > 15 || (intEnd - i) + dec == 0)
    return valNumber(std::string_view(p, size_t(len)));
  uint64_t m = 0;
  int nInt = intEnd - i;
  uint64_t part;
  if (intEnd >= 8 && nInt <= 8 && dec <= 8 && len >= 8) {
    if (nInt && !lastDigits(p + intEnd - 8, nInt, m)) return valNumber(std::string_view(p, size_t(len)));
    if (dec) {
      if (!lastDigits(p + len - 8, dec, part)) return valNumber(std::string_view(p, size_t(len)));
      m = m * kIntPow10[dec] + part;
    }
  } else {
    unsigned bad = 0;
    for (int k = i; k < intEnd; ++k) {
      unsigned d = unsigned(uint8_t(p[k])) - unsigned('0');
      bad |= d > 9;
      m = m * 10 + d;
    }
    for (int k = intEnd + 1; k < len; ++k) {
      unsigned d = unsigned(uint8_t(p[k])) - unsigned('0');
      bad |= d > 9;
      m = m * 10 + d;
    }
    if (bad) return valNumber(std::string_view(p, size_t(len)));
  }
  double v = double(m);
  if (dec) v /= kPow10[dec];
  return neg ? -v : v;
}

// F fields also accept an exponent (kept out of line: its buffer would weigh on every call).
[[gnu::noinline]] double floatFieldNumber(const char* p, int len, int dec) {
  if (std::memchr(p, 'e', len) == nullptr && std::memchr(p, 'E', len) == nullptr) return fieldNumber(p, len, dec);
  char buf[256];
  std::memcpy(buf, p, len);
  buf[len] = 0;
  return std::strtod(buf, nullptr);
}

// The julian day of a stored date. Days 1 to 28 exist in every month, so those are
// computed here (the same integer formula, all its terms positive); the rest, and any odd
// month, go through the full check.
[[gnu::always_inline]] inline int32_t fieldJulian(uint32_t y, uint32_t m, uint32_t d) {
  if (m - 1 >= 12 || d - 1 >= 28) return julianFromYmd(int(y), int(m), int(d));
  uint32_t early = m <= 2;  // January and February count with the year before
  uint32_t yy = y + 4800 - early;
  uint32_t mm = m - 2 + 12 * early;
  return int32_t((1461 * yy) / 4 + (367 * mm) / 12 - (3 * ((yy + 100) / 100)) / 4 + d - 32075);
}

void setNumber(Value& out, double v, int width, int dec) {
  out.type = VType::Number;
  out.num = v;
  out.width = uint8_t(width);
  out.dec = uint8_t(dec);
}

const char* nullFlagsOf(const DbfTable& t, const char* rec) {
  for (const auto& f : t.fields())
    if (f.type == '0') return rec + f.offset;
  return nullptr;
}

[[noreturn]] void typeError(const FieldInfo& f) {
  throw Error("DBFCDX", eg::DataType, 1020, "Data type error", f.name);
}
[[noreturn]] void widthError(const FieldInfo& f) {
  throw Error("DBFCDX", eg::DataWidth, 1021, "Data width error", f.name);
}

int intWidth(const FieldInfo& f) {
  switch (f.len) {
    case 1: return 4;
    case 2: return 6;
    case 3: return 8;
    case 4: return 11;
    default: return 20;
  }
}

}  // namespace

bool isMemoField(const FieldInfo& f) {
  return f.type == 'M' || f.type == 'G' || f.type == 'P' || (f.type == 'B' && f.len == 10);
}

uint32_t memoBlock(const FieldInfo& f, const char* rec) {
  const char* p = rec + f.offset;
  if (f.len == 4) return uint32_t(readIntLE(p, 4));
  uint32_t v = 0;
  for (int i = 0; i < f.len; ++i) {
    char c = p[i];
    if (c >= '0' && c <= '9') v = v * 10 + uint32_t(c - '0');
  }
  return v;
}

void setMemoBlock(const FieldInfo& f, char* rec, uint32_t block) {
  char* p = rec + f.offset;
  if (f.len == 4) {
    writeIntLE(p, 4, block);
    return;
  }
  std::memset(p, ' ', f.len);
  if (block == 0) return;
  std::string s = std::to_string(block);
  std::memcpy(p + f.len - s.size(), s.data(), s.size());
}

Value emptyFieldValue(const FieldInfo& f) {
  switch (f.type) {
    case 'C': return Value::text(std::string(f.len, ' '));
    case 'N': case 'F': return Value::number(0, f.len, f.dec);
    case 'I': case '+': return Value::number(0, intWidth(f), f.dec);
    case 'B': case 'Y': return Value::number(0, 20 - (f.dec ? f.dec + 1 : 0), f.dec);
    case 'D': return Value::date(0);
    case 'L': return Value::logical(false);
    case 'T': case '@': case '=': return Value::timestamp(0, 0);
    case '^': return Value::number(0, 20, 0);
    default: return Value::text(std::string());
  }
}

void readField(const FieldInfo& f, const char* rec, const DbfTable& t, MemoFile* memo, Value& out) {
  const char* p = rec + f.offset;
  switch (f.type) {
    case 'C':
      out.type = VType::Text;
      if (out.str.size() == f.len) std::memcpy(out.str.data(), p, f.len);  // a reused value
      else out.str.assign(p, f.len);
      return;
    case 'N':
      setNumber(out, fieldNumber(p, f.len, f.dec), f.len, f.dec);
      return;
    case 'F':
      setNumber(out, floatFieldNumber(p, f.len, f.dec), f.len, f.dec);
      return;
    case 'D': {
      out.type = VType::Date;
      if (f.len != 8) {
        out.jd = int32_t(readIntLE(p, f.len));
        return;
      }
      uint64_t w = load8(p) ^ (0x30 * kOnes);
      if (((w + 0x76 * kOnes) | w) & (0x80 * kOnes)) {  // blank or odd: the general rules
        out.jd = stod(std::string_view(p, 8));
        return;
      }
      uint32_t ymd = uint32_t(eightDigits(w));
      out.jd = fieldJulian(ymd / 10000, ymd / 100 % 100, ymd % 100);
      return;
    }
    case 'L': {
      char c = *p;
      out.type = VType::Logical;
      out.log = c == 'T' || c == 't' || c == 'Y' || c == 'y';
      return;
    }
    case 'I':
    case '+': {
      int64_t n = readIntLE(p, f.len);
      if (f.dec) out = Value::number(double(n) / std::pow(10.0, f.dec), intWidth(f), f.dec);
      else out = Value::number(double(n), intWidth(f), 0);
      return;
    }
    case 'Y':
      out = Value::number(double(readIntLE(p, 8)) / 10000.0, 20, 4);
      return;
    case 'B':
      if (f.len == 8) {
        out = Value::number(readDouble(p), 20 - (f.dec ? f.dec + 1 : 0), f.dec);
        return;
      }
      break;
    case 'T':
      if (f.len == 4) {
        out = Value::timestamp(0, int32_t(readIntLE(p, 4)));
        return;
      }
      [[fallthrough]];
    case '@':
    case '=':
      out = Value::timestamp(int32_t(readIntLE(p, 4)), int32_t(readIntLE(p + 4, 4)));
      return;
    case '^':
      out = Value::number(double(readIntLE(p, 8)), 20, 0);
      return;
    case 'Q': {
      size_t len = f.len;
      const char* nf = nullFlagsOf(t, rec);
      if (nf && f.varBit >= 0 && (uint8_t(nf[f.varBit / 8]) >> (f.varBit % 8)) & 1)
        len = std::min<size_t>(uint8_t(p[f.len - 1]), f.len);
      out.type = VType::Text;
      out.str.assign(p, len);
      return;
    }
    default:
      break;
  }
  if (isMemoField(f)) {
    uint32_t block = memoBlock(f, rec);
    out.type = VType::Text;
    out.str = (block && memo) ? memo->read(block) : std::string();
    return;
  }
  out = Value::text(std::string(p, f.len));
}

void writeField(const FieldInfo& f, char* rec, const DbfTable& t, MemoFile* memo, const Value& v) {
  char* p = rec + f.offset;
  switch (f.type) {
    case 'C': {
      if (!v.isText()) typeError(f);
      size_t n = std::min<size_t>(v.str.size(), f.len);
      std::memcpy(p, v.str.data(), n);
      std::memset(p + n, ' ', f.len - n);
      return;
    }
    case 'N':
    case 'F': {
      if (!v.isNumber()) typeError(f);
      std::string s = strNumber(v.num, f.len, f.dec);
      std::memcpy(p, s.data(), f.len);
      if (s[0] == '*') widthError(f);
      return;
    }
    case 'D': {
      if (v.type != VType::Date && v.type != VType::Timestamp) typeError(f);
      if (f.len != 8) {
        writeIntLE(p, f.len, v.jd);
        return;
      }
      if (v.jd == 0) {
        std::memset(p, ' ', 8);
        return;
      }
      Ymd d = ymdFromJulian(v.jd);
      std::string s = (d.y == 0 && d.m == 0) ? std::string("00000000") : dtos(v.jd);
      std::memcpy(p, s.data(), 8);
      return;
    }
    case 'L':
      if (!v.isLogical()) typeError(f);
      *p = v.log ? 'T' : 'F';
      return;
    case 'I':
    case '+':
    case 'Y': {
      if (!v.isNumber()) typeError(f);
      int dec = f.type == 'Y' ? 4 : f.dec;
      double scaled = roundNumber(v.num, dec) * std::pow(10.0, dec);
      scaled = std::round(scaled);
      int len = f.type == 'Y' ? 8 : f.len;
      double lim = len >= 8 ? 9.2e18 : std::ldexp(1.0, len * 8 - 1);
      if (scaled >= lim || scaled < -lim) {
        std::memset(p, 0, len);
        widthError(f);
      }
      writeIntLE(p, len, int64_t(scaled));
      return;
    }
    case 'B':
      if (f.len == 8) {
        if (!v.isNumber()) typeError(f);
        std::memcpy(p, &v.num, 8);
        return;
      }
      break;
    case 'T':
      if (f.len == 4) {
        if (v.type != VType::Timestamp) typeError(f);
        writeIntLE(p, 4, v.ms);
        return;
      }
      [[fallthrough]];
    case '@':
    case '=':
      if (v.type != VType::Timestamp && v.type != VType::Date) typeError(f);
      writeIntLE(p, 4, v.jd);
      writeIntLE(p + 4, 4, v.type == VType::Timestamp ? v.ms : 0);
      return;
    case '^':
      typeError(f);
    case 'Q': {
      if (!v.isText()) typeError(f);
      size_t n = std::min<size_t>(v.str.size(), f.len);
      std::memset(p, 0, f.len);
      std::memcpy(p, v.str.data(), n);
      for (const auto& nfld : t.fields()) {
        if (nfld.type != '0' || f.varBit < 0) continue;
        char& bits = rec[nfld.offset + f.varBit / 8];
        if (n < f.len) {
          p[f.len - 1] = char(n);
          bits = char(bits | (1 << (f.varBit % 8)));
        } else {
          bits = char(bits & ~(1 << (f.varBit % 8)));
        }
      }
      return;
    }
    default:
      break;
  }
  if (isMemoField(f)) {
    if (!v.isText()) typeError(f);
    if (!memo) throw Error("DBFCDX", eg::Write, 1011, "Write error", f.name, t.path());
    setMemoBlock(f, rec, memo->write(memoBlock(f, rec), v.str));
    return;
  }
  typeError(f);
}

}  // namespace xb
