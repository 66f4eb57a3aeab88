/*
 * Opens a table in a new work area or the current one, and turns a failed open into a thrown open
 * error.
 */
#include "pel2tro2/step_tables.h"

#include <string>

#include "xbase/core/error.h"

namespace pel2tro2::steps2 {
namespace {

constexpr int kSharingViolation = 32;  // the DOS error the engine reports for a held file

xb::WorkArea& openIn(std::string_view table, bool shared, bool newArea) {
  int n = xb::useArea(table, {}, shared, newArea);
  // Area 0 means the open failed; the error names TABLE.dbf and carries the sharing-violation
  // code.
  if (n == 0)
    throw xb::Error("DBFCDX", xb::eg::Open, 1001, "Open error", {}, std::string(table) + ".dbf",
                    kSharingViolation);
  return xb::area(n);
}

}  // namespace

xb::WorkArea& open(std::string_view table, bool shared) { return openIn(table, shared, true); }
xb::WorkArea& openHere(std::string_view table, bool shared) { return openIn(table, shared, false); }

}  // namespace pel2tro2::steps2
