#include "tools/mksuite/suite.h"

namespace mksuite {

void genClaims(Context&) {}

}  // namespace mksuite
