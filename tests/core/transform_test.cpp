// The pictures the screens and reports use, beyond the recorded vectors.
#include <gtest/gtest.h>

#include "xbase/core/transform.h"

namespace {

using xb::Value;

// Each case passes one value and picture through transform with the same default Settings. For
// example, 999.995 at two places rounds to 1000.00, which does not fit "999.99", so every digit
// slot shows an asterisk while the point stays.
TEST(Transform, PicturesOfTheScreens) {
  xb::Settings set;
  struct Case {
    Value v;
    const char* pic;
    const char* want;
  } cases[] = {
      {Value::text("abcdefghijklmnopqrst"), "@S15!", "ABCDEFGHIJKLMNO"},
      {Value::text("abc"), "@K", "abc"},
      {Value::text("abc"), "@K!", "ABC"},
      {Value::text("2012345678901"), "XX-XXXXXXXX-X", "20-23456789-1"},
      {Value::text("ab1"), "@R 9-9-9", "a-b-1"},
      {Value::text("xy"), "!X", "Xy"},
      {Value::number(12345.678, 12, 3), "@E 99,999.99", "12.345,68"},
      {Value::number(7, 10, 0), "@Z 999", "  7"},
      {Value::number(0, 10, 0), "@Z 99", "  "},
      {Value::number(0, 13, 2), "@Z", "             "},
      {Value::number(999.995, 10, 3), "999.99", "***.**"},
      {Value::number(-0.004, 10, 3), "999.99", "  0.00"},
      {Value::number(1234567, 10, 0), "9,999,999", "1,234,567"},
      {Value::number(4567, 10, 0), "9,999,999", "    4,567"},
      {Value::number(-4567, 10, 0), "99,999", "-4,567"},
      {Value::number(12, 10, 0), "@B 9999", "12  "},
      {Value::logical(true), "Y", "Y"},
      {Value::logical(false), "@R Y/L", "N/ "},
      {Value::number(-1234.5, 10, 1), "@( 9,999.99", "(,***.**)"},  // no room for "("
      {Value::number(-3, 10, 0), "@( 999", "( 3)"},
      {Value::number(0.5, 10, 2), ".99", ".50"},
      {Value::number(1.5, 10, 2), ".99", ".**"},
      {Value::number(42, 10, 0), "$$$$", "$$42"},
      {Value::number(-5, 10, 0), "@B@X 999", "5 DB  "},
      {Value::text("abc"), "@Z", "   "},
      {Value::text("abc"), "@R XX-X", "ab-c"},
      {Value::text("ab"), "@R XX-XX", "ab-  "},
      {Value::logical(false), "", "F"},
  };
  // The picture is printed between brackets so that leading or trailing blanks show in a failure.
  for (const Case& c : cases) EXPECT_EQ(xb::transform(c.v, c.pic, set), c.want) << "[" << c.pic << "]";
}

// The function part after "@" runs up to the first blank and the template follows it. "@S15!"
// gives scroll 15 and upper, and "XXX" becomes templ; a picture with no "@" is all template with
// no function set.
TEST(Transform, PictureFunctionsParse) {
  xb::Picture p = xb::parsePicture("@S15! XXX");
  EXPECT_EQ(p.scroll, 15);
  EXPECT_TRUE(p.upper);
  EXPECT_EQ(p.templ, "XXX");
  p = xb::parsePicture("@Z 999.99");
  EXPECT_TRUE(p.zeroBlank);
  EXPECT_EQ(p.templ, "999.99");
  p = xb::parsePicture("999");
  EXPECT_FALSE(p.zeroBlank);
  EXPECT_EQ(p.templ, "999");
}

}  // namespace
