#include "tolvo/base/bind/args.h"
#include "tolvo/traceability/traza.h"

namespace tolvo {

void registerTraceabilityRoutines() {
  // GS1 parser, traceability test, bar code.
  registerRoutine("DESDO_TZ", &DESDO_TZ);
  registerRoutine("SE_TRAZA", &SE_TRAZA);
  registerRoutine("GET_BEST_BAR", &GET_BEST_BAR);
  // Capture dialog.
  registerRoutine("GET_TRAZA", &GET_TRAZA);
  registerRoutine("CARTEL4", &CARTEL4);
}

}  // namespace tolvo
