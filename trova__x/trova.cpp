#include "trova__x/trova.h"

#include "tolvo/base/bind/program.h"
#include "xbase/core/error.h"
#include "tolvo/base/bind/tables.h"
#include "xbase/term/console.h"
#include "xbase/platform/callstack.h"

namespace trova {
namespace {

// Both modes rebuild the bag with the one order this program uses; an order an export run
// left there ("id_pelago") must not survive.
void openEquivalences() {
  db::useNew("trova__x", db::Open::Exclusive);
  db::indexOn("id_tipo+id_pelago", "trova__x");
}

}  // namespace

int MAIN(const std::optional<std::string>& VER) {
  XB_ROUTINE("MAIN");
  tolvo::suiteSettings();
  openEquivalences();
  if (VER) {
    // Only the browse shows anything; the fill leaves the terminal as it found it.
    xb::console().setMode(25, 80);
    VER_TABLA();
  } else {
    FILL();
  }
  return 0;
}

}  // namespace trova
