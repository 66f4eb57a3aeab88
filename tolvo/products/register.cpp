#include "tolvo/base/args.h"
#include "tolvo/products/products.h"

namespace tolvo {

void registerProductRoutines() {
  // Product-data maintenance.
  registerRoutine("CASCADA", &CASCADA);
  registerRoutine("GEN_DESCX", &GEN_DESCX);
  registerRoutine("IN_LOG_PRE", &IN_LOG_PRE);
  // Sales statistics.
  registerRoutine("GET_PRO", &GET_PRO);
  registerRoutine("CALC_MES", &CALC_MES);
}

}  // namespace tolvo
