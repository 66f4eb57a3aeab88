#include "pel2tro2/pel2tro2.h"
#include "xbase/term/console.h"

namespace pel2tro2 {

void INKEYX() { xb::console().inkey(); }

}  // namespace pel2tro2
