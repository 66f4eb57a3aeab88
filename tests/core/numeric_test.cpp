// Numbers as N fields hold them: the text written for a value (what every table and
// export file gets) and the value read back from a field's text.
#include <gtest/gtest.h>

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

// The rule, spelled out the slow way: the value with 16 significant digits (printf), then
// rounded half away from zero in decimal. The writer's shortcuts must agree with it on
// ordinary values and on values one step away from a half.
std::string sixteenDigitRule(double v, int width, int dec) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15e", std::fabs(v));
  std::string mant = std::string(1, buf[0]) + std::string(buf + 2, 15);
  int exp = std::atoi(std::strchr(buf, 'e') + 1);
  // digits of |v| * 10^dec as a decimal string with a fraction marker
  long pos = exp + 1 + dec;
  std::string kept = pos <= 0 ? "" : (pos >= 16 ? mant + std::string(pos - 16, '0') : mant.substr(0, pos));
  int next = (pos >= 0 && pos < 16) ? mant[pos] - '0' : 0;
  unsigned long long k = kept.empty() ? 0 : std::stoull(kept);
  if (next >= 5) ++k;
  std::string digits = std::to_string(k);
  if (digits.size() < static_cast<size_t>(dec) + 1) digits.insert(0, dec + 1 - digits.size(), '0');
  std::string text = dec > 0 ? digits.substr(0, digits.size() - dec) + "." + digits.substr(digits.size() - dec) : digits;
  if (v < 0 && k != 0) text = "-" + text;
  if (static_cast<int>(text.size()) > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

TEST(NumberText, ShortcutsAgreeWithTheSixteenDigitRule) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    int dec = static_cast<int>(rng() % 5);
    double scale = std::pow(10.0, static_cast<int>(rng() % 8));
    double v = (unit(rng) - 0.3) * scale;
    if (i % 3 == 0) {
      // Exactly a half at the rounding digit as written in decimal, and its neighbours.
      double p = std::pow(10.0, dec);
      v = (std::floor(v * p) + 0.5) / p;
      if (i % 2) v = std::nextafter(v, 1e300);
    }
    ASSERT_EQ(xb::strNumber(v, 20, dec), sixteenDigitRule(v, 20, dec)) << v << " dec " << dec;
  }
}

TEST(NumberText, RoundAgreesWithTheWrittenText) {
  struct Case {
    double value;
    int dec;
    double want;
  } cases[] = {{2.5, 0, 3},         {-2.5, 0, -3},      {1.005, 2, 1.01}, {0.285, 2, 0.29},
               {1250, -2, 1300},    {1234.5678, -2, 1200}, {-0.005, 2, -0.01}, {1.4999999, 0, 1},
               {0.004, 2, 0}};
  for (const Case& c : cases) EXPECT_EQ(xb::roundNumber(c.value, c.dec), c.want) << c.value;
}

TEST(NumberText, ValueWidths) {
  EXPECT_EQ(xb::Value::integer(7).width, 10);
  EXPECT_EQ(xb::Value::integer(2147483648LL).width, 11);
  EXPECT_EQ(xb::Value::integer(-2147483648LL).width, 10);
  xb::Value v = xb::valValue("1.50");
  EXPECT_EQ(v.width, 4);
  EXPECT_EQ(v.dec, 2);
  EXPECT_EQ(xb::strDefault(v), "1.50");
  EXPECT_EQ(xb::numberText(xb::Value::number(5.5, 12, 1)), "5.5");
}

}  // namespace
