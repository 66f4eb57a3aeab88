// What traceability capture reads of the pharmacy: the product's traceability flags and own
// code beside its bar code. Drawn from a generator of their own, so the tables the export
// reads come out as before for every seed.
#include <cstdint>
#include <random>
#include <string>

#include "tools/mksuite/suite.h"

namespace mksuite {

const Structure& productTraceFields() {
  static const Structure fields = {{"TRAZA", 'C', 1}, {"TRAZA_F", 'C', 1}, {"CODPROD", 'C', 13}};
  return fields;
}

ProductTraceDraw::ProductTraceDraw(const Context& ctx) : rng_(ctx.seed ^ 0x7472617a61ULL) {}

ProductTrace ProductTraceDraw::next(const Product& p) {
  auto entre = [&](int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<uint64_t>(hi - lo + 1)); };
  ProductTrace t;
  // Most drugs are flagged by the drug database; the pharmacy overrides a few.
  const int flag = entre(1, 10);
  t.traza = flag <= 3 ? "S" : flag <= 8 ? "N" : " ";
  const int force = entre(1, 10);
  t.trazaF = force == 1 ? "S" : force == 2 ? "N" : " ";
  // The product's own code: the suite's number, or for some packs a full bar code (8
  // digits or more), which then stands for the GTIN.
  if (entre(1, 5) == 1) {
    t.codprod = "779";
    for (int i = 0; i < 10; ++i) t.codprod += static_cast<char>('0' + entre(0, 9));
  } else {
    t.codprod = p.codigo.substr(p.codigo.find_first_not_of(' '));
  }
  return t;
}

}  // namespace mksuite
