// Values to key bytes: order-preserving doubles, dates, timestamps, logicals, padded text.
#include <gtest/gtest.h>

#include <cmath>

#include "xbase/table/cdx/key_encoding.h"

using namespace xb;
using namespace xb::cdx;

namespace {

// Writes each byte as two uppercase hex digits with spaces between bytes, so byte 0x80 followed by
// 0x01 gives "80 01", and empty input gives "". For 0x80, c >> 4 is 8 and c & 15 is 0.
std::string hex(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

TEST(KeyEncoding, NumbersDatesAndTimestampsAsTheEngineStoresThem) {
  struct Case {
    Value v;
    char type;
    const char* bytes;
  } cases[] = {
      {Value::number(0, 10, 0), 'N', "80 00 00 00 00 00 00 00"},
      {Value::number(-0.0, 10, 0), 'N', "80 00 00 00 00 00 00 00"},
      {Value::number(120, 10, 0), 'N', "C0 5E 00 00 00 00 00 00"},
      {Value::number(1, 10, 0), 'N', "BF F0 00 00 00 00 00 00"},
      {Value::number(-5, 10, 0), 'N', "3F EB FF FF FF FF FF FF"},
      {Value::number(-7.25, 10, 2), 'N', "3F E2 FF FF FF FF FF FF"},
      {Value::date(2460341), 'D', "C1 42 C5 5A 80 00 00 00"},
      {Value::date(0), 'D', "80 00 00 00 00 00 00 00"},
      {Value::timestamp(2460341, 43200000), 'T', "C1 42 C5 5A C0 00 00 00"},
      {Value::timestamp(2460341, 43200000), 'D', "C1 42 C5 5A 80 00 00 00"},
      {Value::logical(true), 'L', "54"},
      {Value::logical(false), 'L', "46"},
  };
  for (auto& c : cases) {
    // Logical keys are one byte wide and all the other types are eight.
    std::string k = encodeKey(c.v, c.type, c.type == 'L' ? 1 : 8);
    EXPECT_EQ(hex(k), c.bytes);
    // A timestamp encoded for a 'D' tag expects the same bytes as the plain date, so its time of
    // day is not in the key. Decoding that key cannot give the timestamp back, which is why this
    // case skips the round trip.
    if (c.type != 'D' || c.v.type == VType::Date) {
      Value back = decodeKey(k, c.type);
      // The check re-encodes the decoded value and compares bytes, not values, so 0 and -0.0 count
      // as equal here.
      EXPECT_EQ(encodeKey(back, c.type, c.type == 'L' ? 1 : 8), k) << "round trip " << c.bytes;
    }
  }
}

TEST(KeyEncoding, ByteOrderIsValueOrder) {
  // Each neighbouring pair is compared as std::string, which orders bytes as unsigned char. The
  // list crosses zero and includes tiny and huge magnitudes, so the test covers sign handling as
  // well as exponent order.
  const double values[] = {-1e300, -12345.5, -1, -0.001, 0, 0.001, 1, 2, 1e15, 1e300};
  for (size_t i = 1; i < std::size(values); ++i)
    EXPECT_LT(encodeKey(Value::number(values[i - 1], 10, 0), 'N', 8),
              encodeKey(Value::number(values[i], 10, 0), 'N', 8))
        << values[i - 1] << " < " << values[i];
}

TEST(KeyEncoding, TextIsPaddedOrCutAndSeekKeysStayShort) {
  EXPECT_EQ(encodeKey(Value::text("ab"), 'C', 5), "ab   ");
  EXPECT_EQ(encodeKey(Value::text("abcdefg"), 'C', 3), "abc");
  // Seek keys are cut to the key length but never padded, so "ab" matches any key that starts with
  // "ab".
  EXPECT_EQ(encodeSeekKey(Value::text("ab"), 'C', 5), "ab");
  EXPECT_EQ(encodeSeekKey(Value::text("abcdefg"), 'C', 3), "abc");
  EXPECT_EQ(encodeSeekKey(Value::text(""), 'C', 3), "");
}

TEST(KeyEncoding, MismatchedTypesGiveNoKey) {
  // An empty key means the value's type does not fit the tag's key type.
  EXPECT_EQ(encodeKey(Value::number(1, 10, 0), 'C', 5), "");
  EXPECT_EQ(encodeKey(Value::text("1"), 'N', 8), "");
  EXPECT_FALSE(seekTypeMatches(Value::number(1, 10, 0), 'C'));
  // A date seek on a 'T' tag matches the whole day, while the same date on a 'D' tag is a prefix
  // seek.
  EXPECT_TRUE(seekTypeMatches(Value::date(5), 'T'));
  EXPECT_EQ(seekModeFor(Value::date(5), 'T'), SeekMode::Day);
  EXPECT_EQ(seekModeFor(Value::date(5), 'D'), SeekMode::Prefix);
}

// Keys read from a damaged bag: bytes that are NaN or a number no day or integer holds
// decode to defined values (the empty date), never through an undefined conversion.
TEST(KeyEncoding, DamagedKeysDecodeToDefinedValues) {
  // Builds 'N' key bytes from any double, so damaged date and timestamp keys can be made on
  // purpose.
  auto key = [](double d) { return encodeKey(Value::number(d, 10, 0), 'N', 8); };
  const double nan = std::nan("");
  struct Case {
    double stored;
    char type;
  } cases[] = {{9.9e86, 'D'}, {nan, 'D'}, {6.0e265, 'T'}, {-5.2e273, 'T'}, {HUGE_VAL, 'D'},
               {2147483648.0, 'D'}, {-2147483649.0, 'T'}};
  for (const Case& c : cases) {
    Value v = decodeKey(key(c.stored), c.type);
    EXPECT_EQ(v.jd, 0) << c.stored << ' ' << c.type;
    EXPECT_EQ(v.ms, 0) << c.stored << ' ' << c.type;
  }
  EXPECT_EQ(decodeKey(key(2147483647.0), 'D').jd, 2147483647);
  // A dec of 6 marks a key not read as an integer. 0x1p63 is 2^63, just past the int64 range,
  // while -0x1p62 fits and gives dec 0.
  for (double d : {9.9e86, nan, -HUGE_VAL, 0x1p63}) {
    Value n = decodeKey(key(d), 'N');
    EXPECT_EQ(n.dec, 6) << d << " is no integer key";
  }
  EXPECT_EQ(decodeKey(key(-0x1p62), 'N').dec, 0);
}

}  // namespace
