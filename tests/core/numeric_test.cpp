// Numbers as N fields hold them: the text written for a value (what every table and
// export file gets) and the value read back from a field's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "xbase/core/numeric.h"

namespace {

TEST(NumberText, WritesNFieldsAsTheEngine) {
  struct Case {
    double value;
    int len, dec;
    const char* want;
  } cases[] = {
      {0.5, 3, 0, "  1"},        {2.5, 3, 0, "  3"},         {-0.5, 3, 0, " -1"},
      {-2.5, 3, 0, " -3"},       {999, 3, 0, "999"},         {1000, 3, 0, "***"},
      {-100, 3, 0, "***"},       {99.994, 3, 0, "100"},      {1.005, 6, 2, "  1.01"},
      {2.675, 6, 2, "  2.68"},   {0.125, 6, 2, "  0.13"},    {99.995, 6, 2, "100.00"},
      {-0.04, 6, 2, " -0.04"},   {-0.04, 4, 1, " 0.0"},      {999, 4, 1, "****"},
      {-3.456, 8, 2, "   -3.46"}, {-1.005, 8, 2, "   -1.01"}, {0, 10, 2, "      0.00"},
      {-0.0, 3, 0, "  0"},       {0.105, 8, 3, "   0.105"},  {1234.5, 10, 2, "   1234.50"},
      {9.995, 5, 2, "10.00"},    {9.995, 4, 2, "****"},      {-9.995, 6, 2, "-10.00"},
      {9.985, 5, 2, " 9.99"},    {1.0049999999, 5, 2, " 1.00"},
      // Integral values keep all their digits, also beyond 16 of them.
      {12345678901.0, 20, 6, "  12345678901.000000"},
      {123456789012345678.0, 18, 0, "123456789012345680"},
      {1e300, 10, 0, "**********"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xb::strNumber(c.value, c.len, c.dec), c.want) << c.value << " N(" << c.len << "," << c.dec << ")";
    // Written straight into a record: the same bytes, or nothing at all when it does not fit.
    char field[32];
    std::memset(field, '#', sizeof field);
    const bool fits = std::strchr(c.want, '*') == nullptr;
    EXPECT_EQ(xb::writeStrNumber(field, c.value, c.len, c.dec), fits) << c.value;
    EXPECT_EQ(std::string(field, static_cast<size_t>(c.len) + 1),
              (fits ? std::string(c.want) : std::string(static_cast<size_t>(c.len), '#')) + "#")
        << c.value << " N(" << c.len << "," << c.dec << ")";
  }
}

TEST(NumberText, AppendReportsOverflowAndKeepsWhatWasThere) {
  std::string s = "key:";
  EXPECT_TRUE(xb::appendStrNumber(s, 42, 4, 0));
  EXPECT_FALSE(xb::appendStrNumber(s, 12345, 4, 0));
  EXPECT_EQ(s, "key:  42****");
}

TEST(NumberText, ReadsNFieldsAsTheEngine) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"0012.5  ", 12.5}, {"     -.5", -0.5}, {"1,50", 1}, {"1 2", 1},     {"  -   ", 0},
      {"********", 0},    {"   1e3  ", 1},    {"", 0},     {"  +7", 7},    {"\t3", 3},
      {"-0", 0},          {"12.", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(xb::valNumber(c.text), c.want) << "[" << c.text << "]";
}

// Whatever is written into a field reads back as the same text when written again:
// a value that drifted by one unit in the last place would change keys and exports.
TEST(NumberText, WrittenFieldsReadBackUnchanged) {
  std::mt19937_64 rng(1234);
  std::uniform_real_distribution<double> dist(-999999.0, 999999.0);
  const int shapes[][2] = {{12, 2}, {12, 0}, {8, 1}, {16, 4}};
  for (int i = 0; i < 20000; ++i) {
    for (const auto& sh : shapes) {
      double v = dist(rng) / (i % 7 + 1);
      std::string once = xb::strNumber(v, sh[0], sh[1]);
      if (once[0] == '*') continue;  // does not fit the field
      EXPECT_EQ(xb::strNumber(xb::valNumber(once), sh[0], sh[1]), once) << v;
    }
  }
}

// The engine's rule spelled out the slow way: scale by 10^dec and by 10, add 5, divide by
// 10, nudge up by one unit in the last place, drop the fraction; the units written with
// printf. The writer's shortcuts must agree with it on ordinary values and on values one
// step away from a half.
std::string engineRule(double v, int width, int dec) {
  volatile double c = std::fabs(v) * std::pow(10.0, dec);
  c = c * 10.0;
  c = c + 5.0;
  c = c / 10.0;
  c = c * 1.0000000000000002;
  const double k = std::trunc(c);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", k);
  std::string digits = buf;
  if (digits.size() < static_cast<size_t>(dec) + 1) digits.insert(0, dec + 1 - digits.size(), '0');
  std::string text = dec > 0 ? digits.substr(0, digits.size() - dec) + "." + digits.substr(digits.size() - dec) : digits;
  if (v < 0 && k != 0) text = "-" + text;
  if (static_cast<int>(text.size()) > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

TEST(NumberText, ShortcutsAgreeWithTheEngineRule) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    int dec = static_cast<int>(rng() % 5);
    double scale = std::pow(10.0, static_cast<int>(rng() % 8));
    double v = (unit(rng) - 0.3) * scale;
    if (std::trunc(v) == v) continue;  // whole numbers are never rounded
    if (i % 3 == 0) {
      // Exactly a half at the rounding digit as written in decimal, and its neighbours.
      double p = std::pow(10.0, dec);
      v = (std::floor(v * p) + 0.5) / p;
      if (i % 2) v = std::nextafter(v, 1e300);
      if (i % 5 == 0) v = std::nextafter(v, -1e300);
    }
    ASSERT_EQ(xb::strNumber(v, 20, dec), engineRule(v, 20, dec)) << v << " dec " << dec;
  }
}

// ROUND, STR and the field text round alike, in binary: 9.995 is held as 9.99499999...
// and still rounds up to 10.00, as in the engine; a value clearly below the half does not.
TEST(NumberText, RoundAgreesWithTheWrittenText) {
  struct Case {
    double value;
    int dec;
    double want;
    const char* text;  // STR(value, 10, dec)
  } cases[] = {
      {2.5, 0, 3, "         3"},          {-2.5, 0, -3, "        -3"},
      {1.005, 2, 1.01, "      1.01"},     {0.285, 2, 0.29, "      0.29"},
      {2.675, 2, 2.68, "      2.68"},     {1.115, 2, 1.12, "      1.12"},
      {9.995, 2, 10.0, "     10.00"},     {-9.995, 2, -10.0, "    -10.00"},
      {9.985, 2, 9.99, "      9.99"},     {9.975, 2, 9.98, "      9.98"},
      {9.965, 2, 9.97, "      9.97"},     {19.995, 2, 20.0, "     20.00"},
      {99.995, 2, 100.0, "    100.00"},   {0.995, 2, 1.0, "      1.00"},
      {8.995, 2, 9.0, "      9.00"},     {9.9949999, 2, 9.99, "      9.99"},
      {9.99499, 2, 9.99, "      9.99"},   {9.995001, 2, 10.0, "     10.00"},
      {9.9995, 3, 10.0, "    10.000"},   {1250, -2, 1300, "      1250"},
      {1234.5678, -2, 1200, "      1235"}, {-0.005, 2, -0.01, "     -0.01"},
      {1.4999999, 0, 1, "         1"},    {0.004, 2, 0, "      0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xb::roundNumber(c.value, c.dec), c.want) << c.value << " dec " << c.dec;
    EXPECT_EQ(xb::strNumber(c.value, 10, std::max(c.dec, 0)), c.text) << c.value;
  }
}

TEST(NumberText, ValueWidths) {
  EXPECT_EQ(xb::Value::integer(7).width, 10);
  EXPECT_EQ(xb::Value::integer(2147483648LL).width, 11);
  EXPECT_EQ(xb::Value::integer(1234567890).width, 11);
  // -1000000000 and below take 20 places, so that their digits show (not 10 asterisks).
  EXPECT_EQ(xb::Value::integer(-2147483648LL).width, 20);
  EXPECT_EQ(xb::Value::integer(-999999999).width, 10);
  xb::Value v = xb::valValue("1.50");
  EXPECT_EQ(v.width, 4);
  EXPECT_EQ(v.dec, 2);
  EXPECT_EQ(xb::strDefault(v), "1.50");
  EXPECT_EQ(xb::numberText(xb::Value::number(5.5, 12, 1)), "5.5");
}

}  // namespace
