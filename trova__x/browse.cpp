#include "trova__x/trova.h"
#include "tolvo/base/bind/tables.h"
#include "xbase/term/console.h"
#include "xbase/ui/browse.h"

namespace trova {

// The accountant types the Kestrum codes straight into the table; the browse writes each
// changed cell as it is left, and what it holds is committed before the screen clears.
void VER_TABLA() {
  xb::ui::browse();
  db::commit();
  xb::console().cls();
}

}  // namespace trova
