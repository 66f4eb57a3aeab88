/*
 * Converts between julian day numbers and calendar dates and texts. julianFromYmd and
 * ymdFromJulian are inverse integer formulas, and every text form (DTOS, STOD, DTOC, CTOD) passes
 * through them, so an impossible date anywhere becomes 0, the empty date. DTOC and CTOD take the
 * field order from the mask that dateMask builds out of the settings.
 */
#include "xbase/core/date.h"

#include <ctime>

namespace xb {

bool validYmd(int y, int m, int d) {
  if (y < 0 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int dim = days[m - 1];
  // Gregorian leap years: 2000 has a 29 February, 1900 does not.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) dim = 29;
  return d <= dim;
}

int32_t julianFromYmd(int y, int m, int d) {
  if (!validYmd(y, m, d)) return 0;
  // Fliegel - Van Flandern, integer arithmetic truncating toward zero.
  long a = (m - 14) / 12;
  // Example: 2000-01-01 gives a = -1 (the division truncates) and jd = 2483334 + 336 - 51 + 1 -
  // 32075 = 2451545.
  long jd = (1461L * (y + 4800 + a)) / 4 + (367L * (m - 2 - 12 * a)) / 12 -
            (3L * ((y + 4900 + a) / 100)) / 4 + d - 32075;
  return static_cast<int32_t>(jd);
}

Ymd ymdFromJulian(int32_t jd) {
  if (jd <= 0) return {};
  long l = jd + 68569L;
  long n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  long i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  long j = 80 * l / 2447;
  long d = l - 2447 * j / 80;
  l = j / 11;
  long m = j + 2 - 12 * l;
  long y = 100 * (n - 49) + i + l;
  // Years the formula yields outside 0..9999 count as no date.
  if (y < 0 || y > 9999) return {};
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

namespace {
void putDigits(std::string& s, size_t pos, int v, int n) {
  // Writes N digits from the right, so a longer value keeps only its last N: 2024 in two places
  // gives 24.
  for (int k = n - 1; k >= 0; --k) {
    s[pos + k] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}
}  // namespace

std::string dtos(int32_t jd) {
  if (jd <= 0) return std::string(8, ' ');
  Ymd t = ymdFromJulian(jd);
  std::string s(8, '0');
  putDigits(s, 0, t.y, 4);
  putDigits(s, 4, t.m, 2);
  putDigits(s, 6, t.d, 2);
  return s;
}

int32_t stod(std::string_view s) {
  // Only the first eight characters are read; anything after them is ignored.
  if (s.size() < 8) return 0;
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v[i] = s[i] - '0';
  }
  int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  int m = v[4] * 10 + v[5];
  int d = v[6] * 10 + v[7];
  return julianFromYmd(y, m, d);
}

std::string dateMask(const Settings& set) {
  const char* m = "MM/DD/YY";
  switch (set.dateFormat) {
    case DateFormat::American: m = "MM/DD/YY"; break;
    case DateFormat::British:
    case DateFormat::French: m = "DD/MM/YY"; break;
    case DateFormat::Ansi: m = "YY.MM.DD"; break;
    case DateFormat::German: m = "DD.MM.YY"; break;
    case DateFormat::Italian: m = "DD-MM-YY"; break;
    case DateFormat::Japan: m = "YY/MM/DD"; break;
    case DateFormat::Usa: m = "MM-DD-YY"; break;
  }
  std::string s = m;
  if (set.century) {
    size_t p = s.find("YY");
    // The year field is doubled where it first appears: MM/DD/YY becomes MM/DD/YYYY.
    s.insert(p, "YY");
  }
  return s;
}

std::string dtoc(int32_t jd, const Settings& set) {
  std::string mask = dateMask(set);
  std::string out = mask;
  Ymd t = ymdFromJulian(jd);
  bool empty = jd <= 0;
  size_t yn = set.century ? 4 : 2;
  size_t yp = mask.find('Y'), mp = mask.find('M'), dp = mask.find('D');
  if (empty) {
    // An empty date shows the mask with its letters blanked, two-digit American as "  /  /  ".
    for (char& c : out)
      if (c == 'Y' || c == 'M' || c == 'D') c = ' ';
    return out;
  }
  putDigits(out, yp, yn == 4 ? t.y : t.y % 100, static_cast<int>(yn));
  putDigits(out, mp, t.m, 2);
  putDigits(out, dp, t.d, 2);
  return out;
}

int32_t ctod(std::string_view s, const Settings& set) {
  std::string mask = dateMask(set);
  // The format gives only the order of day, month and year.
  size_t pos[3] = {mask.find('D'), mask.find('M'), mask.find('Y')};  // day, month, year
  int order[3] = {0, 1, 2};
  // Sorts the three fields by where they stand in the mask; American MM/DD/YY gives the order
  // month, day, year.
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b)
      if (pos[order[b]] < pos[order[a]]) std::swap(order[a], order[b]);
  // Runs of digits fill the fields in that order; a run of anything else moves to the next
  // field (blanks or other text before the first digit are skipped); after the third field
  // the rest is ignored. A field never reached stays 0.
  long val[3] = {0, 0, 0};
  int field = 0;
  bool inSeparator = true;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      long& v = val[order[field]];
      if (v < 100000000) v = v * 10 + (c - '0');
      else v = 100000000;  // far past any valid field
      inSeparator = false;
    } else if (!inSeparator) {
      inSeparator = true;
      if (++field >= 3) break;
    }
  }
  long y = val[2];
  if (y < 100) {
    // The year in [EPOCH, EPOCH+99] ending in those digits ("24" under 1925 is 2024; "0024"
    // as well, since only the value counts).
    long century = set.epoch / 100;
    // Example: under epoch 1925, year 24 is below 25 and goes to the next century, giving 2024;
    // year 30 stays in 1930.
    y += (y >= set.epoch % 100 ? century : century + 1) * 100;
  }
  // A day or month of 0 is left to julianFromYmd, which returns 0 for it as well.
  if (y > 9999 || val[1] > 12 || val[0] > 31) return 0;
  return julianFromYmd(static_cast<int>(y), static_cast<int>(val[1]), static_cast<int>(val[0]));
}

int32_t today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // The local calendar day, through the reentrant localtime_r.
  localtime_r(&t, &tm);
  return julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int dayOfWeek(int32_t jd) {
  if (jd <= 0) return 0;
  // Example: 2451545 (2000-01-01) gives 2451546 % 7 = 6, plus 1 = 7, Saturday.
  return static_cast<int>((jd + 1) % 7) + 1;
}

const char* dayName(int dow) {
  static const char* names[] = {"",         "Sunday",   "Monday", "Tuesday",
                                "Wednesday", "Thursday", "Friday", "Saturday"};
  return dow >= 1 && dow <= 7 ? names[dow] : "";
}

const char* monthName(int month) {
  static const char* names[] = {"",        "January",  "February", "March",  "April",
                                "May",     "June",     "July",     "August", "September",
                                "October", "November", "December"};
  return month >= 1 && month <= 12 ? names[month] : "";
}

}  // namespace xb
