#include <string>

#include "tolvo/products/products.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
constexpr const char* kLongNames[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                  "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
// The statistics' headings are four wide: March and May both read "Ma", June and July "Ju".
constexpr const char* kShortNames[] = {"En", "Fe", "Ma", "Ab", "Ma", "Ju",
                                  "Ju", "Ag", "Se", "Oc", "No", "Di"};
}  // namespace

std::string CALC_MES(xb::Value FECHAXX, std::optional<std::string> LOC) {
  XB_ROUTINE("CALC_MES");
  const bool longName = !LOC || (!LOC->empty() && (*LOC)[0] == 'L');
  const xb::Ymd f = xb::ymdFromJulian(FECHAXX.isDate() ? FECHAXX.jd : 0);
  std::string name;
  if (f.m >= 1 && f.m <= 12) name = longName ? kLongNames[f.m - 1] : kShortNames[f.m - 1];
  else name = longName ? "   " : "  ";  // the empty date has no month
  return name + xb::strNumber(f.y, 4, 0).substr(2);
}

}  // namespace tolvo
