#include "xbase/table/cdx/key_encoding.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace xb::cdx {
namespace {

constexpr double kMillisPerDay = 86400000.0;

// IEEE double, big-endian, sign bit flipped for values >= 0 and every bit flipped for
// negative ones, so that byte order is numeric order; -0 is stored as 0.
std::string orderedDouble(double d) {
  if (d == 0) d = 0.0;
  uint64_t v;
  std::memcpy(&v, &d, 8);
  v = (v >> 63) ? ~v : (v | (1ull << 63));
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = char(uint8_t(v >> (56 - 8 * i)));
  return out;
}

double fromOrdered(std::string_view k) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | uint8_t(k[i]);
  v = (v >> 63) ? (v & ~(1ull << 63)) : ~v;
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

// A damaged bag can hold any 8 bytes where a key should be: NaN, infinities, or numbers no
// integer type holds. Those must never reach a plain cast (undefined behaviour); they are
// read as the values below instead, which show in a dump and never match a sought key.

// Whether D is a whole number an int64 holds exactly (the engine's integer keys).
bool isWholeKey(double d) { return std::isfinite(d) && std::fabs(d) < 0x1p63 && std::trunc(d) == d; }

// Whether D is a date or timestamp key whose day an int32 holds; otherwise it is read as
// the empty date.
bool isDayKey(double d) { return std::isfinite(d) && d < 2147483648.0 && d > -2147483649.0; }

}  // namespace

char keyTypeOf(const Value& v) {
  switch (v.type) {
    case VType::Text: return 'C';
    case VType::Number: return 'N';
    case VType::Date: return 'D';
    case VType::Timestamp: return 'T';
    case VType::Logical: return 'L';
    default: return 'U';
  }
}

bool seekTypeMatches(const Value& v, char keyType) {
  char t = keyTypeOf(v);
  auto dateLike = [](char c) { return c == 'D' || c == 'T'; };
  return t == keyType || (dateLike(t) && dateLike(keyType));
}

SeekMode seekModeFor(const Value& v, char keyType) {
  return keyType == 'T' && v.type == VType::Date ? SeekMode::Day : SeekMode::Prefix;
}

std::string encodeKey(const Value& v, char keyType, int keyLen) {
  if (!seekTypeMatches(v, keyType)) return {};
  switch (keyType) {
    case 'C': {
      std::string s = v.str.substr(0, size_t(keyLen));
      s.resize(size_t(keyLen), ' ');
      return s;
    }
    case 'N': return orderedDouble(v.num);
    case 'D': return orderedDouble(double(v.jd));
    case 'T':
      return orderedDouble(v.type == VType::Timestamp ? double(v.jd) + double(v.ms) / kMillisPerDay
                                                      : double(v.jd));
    case 'L': return v.log ? "T" : "F";
    default: return {};
  }
}

std::string encodeSeekKey(const Value& v, char keyType, int keyLen) {
  if (keyType == 'C' && v.type == VType::Text) return v.str.substr(0, size_t(keyLen));
  return encodeKey(v, keyType, keyLen);
}

Value decodeKey(std::string_view key, char keyType) {
  switch (keyType) {
    case 'C': return Value::text(key);
    case 'N': {
      if (key.size() == 4) {  // the short numeric form: BE uint32 = value + 0x80000000
        uint32_t u = (uint32_t(uint8_t(key[0])) << 24) | (uint32_t(uint8_t(key[1])) << 16) |
                     (uint32_t(uint8_t(key[2])) << 8) | uint8_t(key[3]);
        return Value::number(double(int64_t(u) - 0x80000000LL), 10, 0);
      }
      if (key.size() != 8) return {};
      double d = fromOrdered(key);
      return isWholeKey(d) ? Value::number(d, 10, 0) : Value::number(d, 20, 6);
    }
    case 'D': {
      if (key.size() != 8) return {};
      const double d = fromOrdered(key);
      return Value::date(isDayKey(d) ? int32_t(d) : 0);
    }
    case 'T': {
      if (key.size() != 8) return {};
      double d = fromOrdered(key);
      if (!isDayKey(d)) return Value::timestamp(0, 0);
      int32_t jd = int32_t(d);
      int32_t ms = int32_t((d - jd) * kMillisPerDay + 0.5);
      if (ms >= int32_t(kMillisPerDay)) { ++jd; ms = 0; }
      return Value::timestamp(jd, ms);
    }
    case 'L': return Value::logical(!key.empty() && key[0] == 'T');
    default: return {};
  }
}

}  // namespace xb::cdx
