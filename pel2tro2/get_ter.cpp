#include "pel2tro2/ventas.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {

// Terminal of the card lot closure whose point-of-sale and closure digits begin with CUAL:
// the first in record order, 0 when none or when the suite keeps no cie_lote.
double GET_TER(Ventas& v, const std::string& CUAL) {
  XB_ROUTINE("GET_TER");
  if (!v.hasCieLote) return 0;
  double terminal = 0;
  for (const auto& [key, term] : v.closures) {
    if (xb::textEquals(key, CUAL, false)) {
      terminal = term;
      break;
    }
  }
  db::select(v.aTrova1);
  return terminal;
}

}  // namespace pel2tro2
