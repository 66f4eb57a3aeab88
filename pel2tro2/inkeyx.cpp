/*
 * Makes one console inkey() call, recorded under the routine name INKEYX.
 */
#include "pel2tro2/pel2tro2.h"
#include "xbase/term/console.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {

void INKEYX() {
  XB_ROUTINE("INKEYX");
  xb::console().inkey();
}

}  // namespace pel2tro2
