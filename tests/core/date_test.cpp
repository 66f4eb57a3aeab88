// Dates as julian day numbers, their texts under the date settings and two-digit years.
#include <gtest/gtest.h>

#include "xbase/core/date.h"

namespace {

TEST(Dates, JulianAnchorsAndEveryDayRoundTrips) {
  // 2000-01-01 is day 2451545. 2024-01-31 to 2024-03-05 is 34 days, 29 to the leap day plus 5,
  // which the next two anchors differ by.
  EXPECT_EQ(xb::julianFromYmd(2000, 1, 1), 2451545);
  EXPECT_EQ(xb::julianFromYmd(2024, 1, 31), 2460341);
  EXPECT_EQ(xb::julianFromYmd(2024, 3, 5), 2460375);
  // prev starts one day before 0000-01-01, so the first valid day must be exactly prev + 1.
  int32_t prev = xb::julianFromYmd(0, 1, 1) - 1;
  for (int y = 0; y <= 9999; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= 31; ++d) {
        // Invalid combinations such as 2023-02-30 are skipped, so the loop meets each real day
        // once, in order.
        if (!xb::validYmd(y, m, d)) continue;
        int32_t jd = xb::julianFromYmd(y, m, d);
        ASSERT_EQ(jd, prev + 1) << y << "-" << m << "-" << d;  // no gaps, no repeats
        xb::Ymd back = xb::ymdFromJulian(jd);
        ASSERT_TRUE(back.y == y && back.m == m && back.d == d) << jd;
        prev = jd;
      }
}

TEST(Dates, CalendarRules) {
  EXPECT_TRUE(xb::validYmd(2000, 2, 29));
  // 1900 is a century year not divisible by 400, so it has no February 29; 2000 is, so it has one.
  EXPECT_FALSE(xb::validYmd(1900, 2, 29));
  EXPECT_TRUE(xb::validYmd(2024, 2, 29));
  EXPECT_FALSE(xb::validYmd(2023, 2, 29));
  EXPECT_FALSE(xb::validYmd(2024, 4, 31));
  EXPECT_FALSE(xb::validYmd(10000, 1, 1));
  // A bad month gives 0, the empty date; stod also gives 0 for February 30 and for a letter O
  // among the digits.
  EXPECT_EQ(xb::julianFromYmd(2024, 13, 1), 0);
  EXPECT_EQ(xb::stod("20240230"), 0);
  EXPECT_EQ(xb::stod("2024O301"), 0);
  EXPECT_EQ(xb::dtos(0), "        ");
  EXPECT_EQ(xb::dtos(1), "00000000");  // a day before year 0 has no calendar text
  // dayOfWeek numbers Sunday as 1.
  EXPECT_EQ(xb::dayOfWeek(xb::julianFromYmd(2024, 3, 3)), 1);  // a Sunday
}

TEST(Dates, TextsUnderEveryFormat) {
  int32_t jd = xb::julianFromYmd(2024, 3, 5);
  struct Case {
    xb::DateFormat f;
    bool century;
    const char* want;
  } cases[] = {
      {xb::DateFormat::American, false, "03/05/24"}, {xb::DateFormat::American, true, "03/05/2024"},
      {xb::DateFormat::British, true, "05/03/2024"}, {xb::DateFormat::French, false, "05/03/24"},
      {xb::DateFormat::Ansi, true, "2024.03.05"},    {xb::DateFormat::Ansi, false, "24.03.05"},
      {xb::DateFormat::German, true, "05.03.2024"},  {xb::DateFormat::Italian, false, "05-03-24"},
      {xb::DateFormat::Japan, true, "2024/03/05"},   {xb::DateFormat::Usa, false, "03-05-24"},
  };
  for (const Case& c : cases) {
    xb::Settings s;
    s.dateFormat = c.f;
    s.century = c.century;
    // Epoch 1925 makes the two-digit "24" read back as 2024, so every short form round-trips.
    s.epoch = 1925;
    EXPECT_EQ(xb::dtoc(jd, s), c.want);
    EXPECT_EQ(xb::ctod(c.want, s), jd) << c.want;
    // The empty date shows only blanks and this format's separators.
    EXPECT_EQ(xb::dtoc(0, s).find_first_not_of(" /.-"), std::string::npos);
  }
}

TEST(Dates, TextToDateReadsDigitRuns) {
  xb::Settings s;
  s.dateFormat = xb::DateFormat::British;
  s.epoch = 1925;
  struct Case {
    const char* text;
    const char* dtos;
  } cases[] = {
      {"05/03/2024", "20240305"},   {" x5-3-24", "20240305"},     {"5..3..2024", "20240305"},
      {"05/03/2024 10:00", "20240305"}, {"050324", "        "},   {"", "        "},
      {"  /  /    ", "        "},   {"31/02/2024", "        "},   {"99999999999/1/1", "        "},
  };
  // Any non-digit run separates fields and leading junk is skipped. A trailing time is ignored.
  // "050324", one digit run, and an over-long number give the empty date.
  for (const Case& c : cases) EXPECT_EQ(xb::dtos(xb::ctod(c.text, s)), c.dtos) << "[" << c.text << "]";
  s.dateFormat = xb::DateFormat::Ansi;
  // Under Ansi the order is year, month, day; the extra "/10" field is ignored.
  EXPECT_EQ(xb::dtos(xb::ctod("1999-11-25/10", s)), "19991125");
}

TEST(Dates, TwoDigitYearsFollowTheEpoch) {
  xb::Settings s;
  s.dateFormat = xb::DateFormat::British;
  struct Case {
    int epoch;
    const char* text;
    int year;
  } cases[] = {{1900, "01/01/24", 1924}, {1925, "01/01/24", 2024}, {1925, "01/01/25", 1925},
               {1950, "01/01/49", 2049}, {1950, "01/01/50", 1950},
               // Only the value of the year counts, not how many digits were written.
               {1925, "01/01/0024", 2024}, {1925, "01/01/0124", 124},
               // A missing year is year 0 of the epoch's window.
               {1925, "05/03", 2000}, {1900, "05/03", 1900}};
  for (const Case& c : cases) {
    s.epoch = c.epoch;
    // Two-digit years fall in the hundred years from the epoch: with epoch 1925, 24 becomes 2024
    // because 1924 is before 1925, and 25 stays 1925.
    EXPECT_EQ(xb::ymdFromJulian(xb::ctod(c.text, s)).y, c.year) << c.text << " epoch " << c.epoch;
  }
}

}  // namespace
