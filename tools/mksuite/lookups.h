// The tables of the F1 look-ups and the prescription rules.
#pragma once
#include "tools/mksuite/suite.h"

namespace mksuite {
// The product-filter tables filt_la, filt_de, filt_fa, filt_mo and filtros; the plan fields
// of liquida that the look-ups and rules read (the export's fields keep their values); the
// pick-list tables with their bags; the plans' member and prescriber lists af_item and
// me_item; the perception rates cuites; and the registries of affiliates, doctors and
// clinics under PLG/ (the directory that stands for the suite's data root). Runs last.
void genLookups(Context& ctx);
}  // namespace mksuite
