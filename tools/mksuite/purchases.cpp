#include "tools/mksuite/suite.h"

namespace mksuite {

void genPurchases(Context&) {}

}  // namespace mksuite
