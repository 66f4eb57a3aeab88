/*
 * Averages one row of the host matrix VECTOR_V in place. It reads the host variables NS (the row)
 * and CUANTOS (how many leading cells to average), then writes the result into cell 14 of that row
 * as a two-decimal number.
 */
#include "tolvo/base/bind/host.h"
#include "tolvo/products/products.h"
#include "xbase/core/error.h"
#include "xbase/core/value.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
constexpr std::size_t kAverageCell = 14;

// One-based access to an array cell. A non-array or an index outside 1..size stops the call with
// argument error 1132.
xb::Value& cell(xb::Value& row, std::size_t i) {
  if (!row.isArray() || i < 1 || i > row.arr->size()) throw xb::argError(1132, "GET_PRO");
  return (*row.arr)[i - 1];
}
}  // namespace

void GET_PRO() {
  XB_ROUTINE("GET_PRO");
  xb::Value& vector = HostVar("VECTOR_V").ref();
  const xb::Value& ns = HostVar("NS").ref();
  const xb::Value& cuantos = HostVar("CUANTOS").ref();
  if (!ns.isNumber() || !cuantos.isNumber()) throw xb::argError(1081, "GET_PRO");
  xb::Value& row = cell(vector, static_cast<std::size_t>(ns.num));
  double sum = 0;
  // Example: with CUANTOS 3 and cells 4, text and 8, the sum is 12 and cell 14 gets 4.00.
  for (std::size_t i = 1; i <= static_cast<std::size_t>(cuantos.num); ++i) {
    const xb::Value& c = cell(row, i);
    sum += c.isNumber() ? c.num : 0;
  }
  // A month without sales counts as 0 in the average; no months at all give 0.
  const double avg = cuantos.num != 0 ? sum / cuantos.num : 0;
  cell(row, kAverageCell) = xb::Value::decimal(avg, 2);
}

}  // namespace tolvo
