// Dates as julian day numbers (0 = the empty date), proleptic Gregorian calendar.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/core/runtime.h"

namespace xb {

struct Ymd {
  int y = 0, m = 0, d = 0;
};

// 0 when the date is not in the calendar (month 13, 31/02, year outside 0..9999).
int32_t julianFromYmd(int y, int m, int d);
// {0,0,0} for the empty date (and julian days outside years 0..9999).
Ymd ymdFromJulian(int32_t jd);
bool validYmd(int y, int m, int d);

std::string dtos(int32_t jd);          // yyyymmdd; 8 blanks for the empty date
int32_t stod(std::string_view s);      // yyyymmdd; invalid or short text -> 0
// DTOC / CTOD under the given settings (date format, century, epoch).
std::string dtoc(int32_t jd, const Settings& set);
int32_t ctod(std::string_view s, const Settings& set);
// The date format mask ("MM/DD/YY", "DD/MM/YYYY", ...) of the settings.
std::string dateMask(const Settings& set);
int32_t today();
int dayOfWeek(int32_t jd);             // 1 = Sunday; 0 for the empty date
const char* dayName(int dow);           // "Sunday"..; "" for 0
const char* monthName(int month);       // "January"..; "" for 0

}  // namespace xb
