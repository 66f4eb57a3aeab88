#include "tools/mksuite/suite.h"

namespace mksuite {

void genKestrum(Context&) {}

}  // namespace mksuite
