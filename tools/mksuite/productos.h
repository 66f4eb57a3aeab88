// The tables of the product panel, its statistics and the product-maintenance routines.
#pragma once
#include "tools/mksuite/suite.h"

namespace mksuite {

// producto with every field the panel shows (the export's fields keep their values),
// the monthly statistics MEF_mmyy with their bags, sucursal, consolid and the branch
// product tables, day_stat and diaria.mem, multidro/nuevadro, log_pre, the look-up tables
// of the panel, and the code-ordered bags compite3 and compras3. Runs after genPurchases.
void genProductPanel(Context& ctx);

// The structure of producto as the panel reads it.
const Structure& productStructure();

}  // namespace mksuite
