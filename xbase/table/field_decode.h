// Decoding of the fields stored as text (C, N, F without exponent, D, L), kept inline so
// that reading a field of the current record costs no call: the sequential walk of a
// table decodes millions of them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/value.h"
#include "xbase/table/dbf.h"

namespace xb::field_text {

inline uint64_t load8(const char* p) {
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
    // Amounts have one or two decimals: those digits stand in the last two bytes.
    uint64_t frac = dec <= 2 ? ((f >> 48) & 0xFF) * 10 + (f >> 56) : eightDigits(f);
    m = m * kIntPow10[dec] + frac;
    out = double(m) / kPow10[dec];
  } else {
    out = double(m);
  }
  return true;
}

[[gnu::always_inline]] inline double fieldNumber(const char* p, int len, int dec) {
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

// The julian day of a stored date whose eight characters are digits (W: their values, the
// first in the low byte). The pairs of digits are combined side by side: byte 2i of the sum
// is 10 * digit 2i + digit 2i+1 (century, year, month, day). A valid date is counted from
// 1 January of year 1 (day 1721426); an impossible one, and the year 0, go through the
// full check (which gives the empty date for what does not exist).
[[gnu::always_inline]] inline int32_t fieldJulian(uint64_t w) {
  static constexpr uint16_t kBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  static constexpr uint8_t kLen[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  uint64_t pairs = w * 10 + (w >> 8);
  uint32_t y = uint32_t(pairs & 0xFF) * 100 + uint32_t((pairs >> 16) & 0xFF);
  uint32_t m = uint32_t((pairs >> 32) & 0xFF);
  uint32_t d = uint32_t((pairs >> 48) & 0xFF);
  // The dates of a table lie in a few years: the year's first day and whether it is a
  // leap year are kept from the date read before.
  static thread_local uint32_t lastYear = ~0u, lastLeap = 0;
  static thread_local int32_t lastBase = 0;
  if (y != lastYear) {
    if (y == 0) return julianFromYmd(0, int(m), int(d));
    uint32_t yy = y - 1;
    lastBase = int32_t(1721425 + 365 * yy + yy / 4 - yy / 100 + yy / 400);
    lastLeap = (y % 4 == 0) & ((y % 100 != 0) | (y % 400 == 0));
    lastYear = y;
  }
  if (m - 1 >= 12 || d - 1 >= uint32_t(kLen[m] + (lastLeap & (m == 2))))
    return julianFromYmd(int(y), int(m), int(d));
  return lastBase + int32_t(kBefore[m] + (lastLeap & (m > 2)) + d);
}

}  // namespace xb::field_text

namespace xb {

// Decodes field F of REC into OUT when it is one of the text-stored kinds; false otherwise.
[[gnu::always_inline]] inline bool decodeTextField(const FieldInfo& f, const char* rec, Value& out) {
  using namespace field_text;
  const char* p = rec + f.offset;
  switch (f.type) {
    case 'C':
      out.type = VType::Text;
      if (out.str.size() == f.len) std::memcpy(out.str.data(), p, f.len);  // a reused value
      else out.str.assign(p, f.len);
      return true;
    case 'N':
      out.type = VType::Number;
      out.num = fieldNumber(p, f.len, f.dec);
      out.width = uint8_t(f.len);
      out.dec = f.dec;
      return true;
    case 'D': {
      if (f.len != 8) return false;
      out.type = VType::Date;
      uint64_t w = load8(p) ^ (0x30 * kOnes);
      if (((w + 0x76 * kOnes) | w) & (0x80 * kOnes)) {  // blank or odd: the general rules
        out.jd = stod(std::string_view(p, 8));
        return true;
      }
      out.jd = fieldJulian(w);
      return true;
    }
    case 'L': {
      char c = *p;
      out.type = VType::Logical;
      out.log = c == 'T' || c == 't' || c == 'Y' || c == 'y';
      return true;
    }
    default:
      return false;
  }
}

}  // namespace xb
