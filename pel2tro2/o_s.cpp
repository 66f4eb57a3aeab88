#include "pel2tro2/steps.h"

namespace pel2tro2 {

void O_S(Run&) {}

}  // namespace pel2tro2
