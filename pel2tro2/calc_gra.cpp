#include "pel2tro2/ventas.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {

// Amount taxed at the general rate, from the VAT just stored in trova_1. A missing rate
// gives 0, as every division by zero does in the suite.
double CALC_GRA(const Run& run, Ventas& v) {
  XB_ROUTINE("CALC_GRA");
  if (run.IVA_GEN_A == 0) return 0;
  return v.t1Iva.num() * 100 / run.IVA_GEN_A;
}

}  // namespace pel2tro2
