// The runtime's value: nil, logical, number (with the display width and decimals the
// engine tracks), text (code page 850 bytes), date (julian day), timestamp and array.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xb {

enum class VType : uint8_t { Nil, Logical, Number, Text, Date, Timestamp, Array };

struct Value;
using Array = std::vector<Value>;

struct Value {
  VType type = VType::Nil;
  bool log = false;        // Logical
  uint8_t width = 0;       // Number: display width (STR without width, console ?)
  uint8_t dec = 0;         // Number: display decimals
  // Number: the engine holds it as a double, not as an integer (VAL, MOD, SQRT, /, results
  // with decimals). `%` of two integers stays an integer; ABS and `%` of a double take the
  // width and decimals a computed double gets.
  bool real = false;
  int32_t jd = 0;          // Date / Timestamp: julian day, 0 = empty date
  int32_t ms = 0;          // Timestamp: milliseconds since midnight
  double num = 0;          // Number
  std::string str;         // Text: CP850 bytes (memo values are text too)
  std::shared_ptr<Array> arr;  // Array (shared, as the engine's arrays are references)

  Value() = default;
  static Value nil() { return {}; }
  static Value logical(bool b) { Value v; v.type = VType::Logical; v.log = b; return v; }
  // A number with explicit display width and decimals.
  static Value number(double n, int width, int dec) {
    Value v; v.type = VType::Number; v.num = n;
    v.width = static_cast<uint8_t>(width); v.dec = static_cast<uint8_t>(dec); return v;
  }
  // An integer result: width 10, or digits+1 when it does not fit 32 bits (see numeric.h).
  static Value integer(long long n);
  // A non-integer computed value: width 10+1+dec (20+1+dec beyond 9999999999 or below
  // -999999999, as the engine sizes large doubles).
  static Value decimal(double n, int dec) {
    int base = (n > 9999999999.0 || n < -999999999.0) ? 20 : 10;
    Value v = number(n, dec > 0 ? base + 1 + dec : base, dec);
    v.real = true;
    return v;
  }
  static Value text(std::string s) { Value v; v.type = VType::Text; v.str = std::move(s); return v; }
  static Value text(std::string_view s) { return text(std::string(s)); }
  static Value text(const char* s) { return text(std::string(s)); }
  static Value date(int32_t julian) { Value v; v.type = VType::Date; v.jd = julian; return v; }
  static Value timestamp(int32_t julian, int32_t millis) {
    Value v; v.type = VType::Timestamp; v.jd = julian; v.ms = millis; return v;
  }
  static Value array(Array a = {}) { Value v; v.type = VType::Array; v.arr = std::make_shared<Array>(std::move(a)); return v; }

  bool isNil() const { return type == VType::Nil; }
  bool isLogical() const { return type == VType::Logical; }
  bool isNumber() const { return type == VType::Number; }
  bool isText() const { return type == VType::Text; }
  bool isDate() const { return type == VType::Date; }
  bool isArray() const { return type == VType::Array; }

  // VALTYPE letter: U L N C D T A
  char typeLetter() const;
};

}  // namespace xb
