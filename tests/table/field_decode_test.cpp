// The inline decoders of the walk against the general rules they shortcut: every stored
// date text and a spread of number texts must decode exactly as STOD and VAL read them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/table/field_decode.h"

namespace {

xb::Value decode(char type, int len, int dec, const std::string& text) {
  xb::FieldInfo f;
  f.type = type;
  f.len = uint16_t(len);
  f.dec = uint8_t(dec);
  f.offset = 1;
  std::string rec = " " + text + std::string(16, ' ');  // the walk reads past the field
  xb::Value v;
  EXPECT_TRUE(xb::decodeTextField(f, rec.data(), v));
  return v;
}

TEST(FieldDecode, EveryDateTextAsStod) {
  char buf[16];
  for (int y = 0; y <= 9999; y += (y < 2100 ? 1 : 7)) {
    for (int m = 0; m <= 13; ++m) {
      for (int d = 0; d <= 32; ++d) {
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        ASSERT_EQ(decode('D', 8, 0, buf).jd, xb::stod(buf)) << buf;
      }
    }
  }
  for (const char* odd : {"        ", "2024 1 1", "20240230", "2024-1-1", "9999123a"})
    EXPECT_EQ(decode('D', 8, 0, odd).jd, xb::stod(odd)) << odd;
}

TEST(FieldDecode, NumberTextsAsVal) {
  std::mt19937_64 rng(7);
  struct Shape { int len, dec; };
  const Shape shapes[] = {{1, 0}, {3, 0}, {5, 2}, {8, 0}, {8, 3}, {10, 0}, {12, 2}, {12, 4},
                          {14, 2}, {15, 7}, {16, 0}, {18, 2}, {20, 5}};
  for (const Shape& s : shapes) {
    for (int i = 0; i < 20000; ++i) {
      int digits = int(rng() % 17);
      double mag = 1;
      for (int k = 0; k < digits; ++k) mag *= 10;
      double v = double(rng() % uint64_t(mag)) / (s.dec ? std::pow(10.0, s.dec) : 1.0);
      if (rng() % 4 == 0) v = -v;
      std::string text = xb::strNumber(v, s.len, s.dec);
      xb::Value got = decode('N', s.len, s.dec, text);
      ASSERT_EQ(got.num, xb::valNumber(text)) << "'" << text << "' " << s.len << "," << s.dec;
      EXPECT_EQ(got.width, s.len);
      EXPECT_EQ(got.dec, s.dec);
    }
  }
  // Texts no STR writes but other programs may leave.
  const std::pair<Shape, const char*> odd[] = {
      {{8, 0}, "        "}, {{8, 0}, "12 34   "}, {{8, 0}, "1234    "}, {{8, 2}, "  -12.50"},
      {{8, 2}, "   12,50"}, {{8, 0}, "******* "}, {{10, 2}, "-    1.00"}, {{12, 2}, "  1e5      "},
      {{8, 0}, "-       "}, {{12, 2}, "000000012.34"}, {{5, 0}, "  +12"}, {{10, 3}, "      .125"}};
  for (const auto& [s, text] : odd)
    EXPECT_EQ(decode('N', s.len, s.dec, text).num, xb::valNumber(text)) << "'" << text << "'";
}

}  // namespace
