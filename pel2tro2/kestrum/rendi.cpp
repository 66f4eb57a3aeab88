#include "pel2tro2/steps.h"

namespace pel2tro2 {

void GEN_RENDI_CA_TR(Run&) {}
void GEN_RENDI_DE_TR(Run&) {}

}  // namespace pel2tro2
