// Numbers as the engine renders and reads them: STR(), N-field text, VAL(), ROUND().
#pragma once
#include <string>
#include <string_view>

#include "xbase/core/value.h"

namespace xb {

// Rounds half away from zero the way the engine does (decimal-correct for values such as
// 1.005 or 2.675). DEC may be negative (ROUND(1250,-2) = 1300).
double roundNumber(double value, int dec);

// STR(value, width, dec): right-aligned in WIDTH with exactly DEC decimals, a leading 0
// before the point, no minus on a value that rounds to zero, WIDTH asterisks when it does
// not fit. This is also exactly the text of an N(width,dec) field. The value is taken with
// 16 significant digits and rounded half away from zero in decimal (1.005 -> 1.01,
// 2.675 -> 2.68); whole numbers keep all their digits.
std::string strNumber(double value, int width, int dec);
// Appends the same text to OUT (no allocation when OUT has room). Returns false when the
// value did not fit (asterisks written).
bool appendStrNumber(std::string& out, double value, int width, int dec);
// Writes the same text into OUT, exactly WIDTH bytes (an N field's bytes in a record).
// Returns false, writing nothing, when the value does not fit.
bool writeStrNumber(char* out, double value, int width, int dec);

// STR(n) without width: the value's own display width and decimals (console ?, @ SAY).
std::string strDefault(const Value& n);

// The text of a number without padding (PADR(5,4), strfuncs): STR trimmed of blanks.
std::string numberText(const Value& n);

// VAL(s) / reading an N field: leading blanks and tabs, one optional sign, digits with at
// most one point, stop at anything else; nothing readable is 0.
double valNumber(std::string_view s);
// VAL(s) with the width and decimals the engine gives it: without decimals the length of s
// (10 for ""); with decimals the characters before the point, the point and every
// character after it; texts longer than 10 characters before the point get the width of
// a large double.
Value valValue(std::string_view s);

// Width of an integer value: 10 up to 999999999, one more per further digit (1234567890
// is 11 wide), and 20 for any value of -1000000000 or below.
int integerWidth(double n);
// Integer-part width the engine gives a computed (non-integer) number: 10, or 20 for
// values beyond 9999999999 / below -999999999. Decimals add 1 + dec to the display width.
int doubleLength(double d);

// Division as the system's error handler leaves it: a zero divisor gives integer 0.
Value divide(const Value& a, const Value& b, int setDecimals);

}  // namespace xb
