#include "xbase/core/date.h"

#include <ctime>

namespace xb {

bool validYmd(int y, int m, int d) {
  if (y < 0 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int dim = days[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) dim = 29;
  return d <= dim;
}

int32_t julianFromYmd(int y, int m, int d) {
  if (!validYmd(y, m, d)) return 0;
  // Fliegel - Van Flandern, integer arithmetic truncating toward zero.
  long a = (m - 14) / 12;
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
  if (y < 0 || y > 9999) return {};
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

namespace {
void putDigits(std::string& s, size_t pos, int v, int n) {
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
  // Order of day, month and year in the format.
  size_t yp = mask.find('Y'), mp = mask.find('M'), dp = mask.find('D');
  int order[3];  // 0 = day, 1 = month, 2 = year, in the order they appear
  {
    size_t pos[3] = {dp, mp, yp};
    int idx[3] = {0, 1, 2};
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b)
        if (pos[idx[b]] < pos[idx[a]]) std::swap(idx[a], idx[b]);
    for (int a = 0; a < 3; ++a) order[a] = idx[a];
  }
  int val[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  size_t i = 0;
  for (int part = 0; part < 3; ++part) {
    // Parts are runs of digits separated by anything else.
    if (part > 0) {
      if (i >= s.size() || (s[i] >= '0' && s[i] <= '9')) return 0;
      while (i < s.size() && !(s[i] >= '0' && s[i] <= '9')) ++i;
    } else {
      while (i < s.size() && s[i] == ' ') ++i;
    }
    int v = 0, n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (n < 9) v = v * 10 + (s[i] - '0');
      ++n;
      ++i;
    }
    if (n == 0) return 0;
    val[order[part]] = v;
    digits[order[part]] = n;
  }
  int y = val[2];
  if (digits[2] <= 2) {
    // Two-digit year: the year in [EPOCH, EPOCH+99] ending in those digits.
    int base = set.epoch / 100 * 100 + y;
    if (base < set.epoch) base += 100;
    y = base;
  }
  return julianFromYmd(y, val[1], val[0]);
}

int32_t today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int dayOfWeek(int32_t jd) {
  if (jd <= 0) return 0;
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
