#include "pel2tro2/steps.h"

namespace pel2tro2 {

void COMPRAS(Run&) {}

}  // namespace pel2tro2
