#include "pel2tro2/steps.h"

namespace pel2tro2 {

void VALRE_IN_TR(Run&) {}
void TARJE_IN_TR(Run&) {}
void CTACT_IN_TR(Run&) {}

}  // namespace pel2tro2
