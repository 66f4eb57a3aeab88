#include "trova__x/trova.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace trova {

void VER_TABLA() {
  // Filled in when the runtime's BROWSE lands.
  xb::area().commit();
  xb::console().cls();
}

}  // namespace trova
