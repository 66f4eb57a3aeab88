// What traceability capture reads of the pharmacy beside the product's flags and bar code:
// its own code CODPROD. Drawn from a generator of its own, so every other table comes out
// as before for every seed.
#include <cstdint>
#include <random>
#include <string>

#include "tools/mksuite/suite.h"

namespace mksuite {

ProductCodeDraw::ProductCodeDraw(const Context& ctx) : rng_(ctx.seed ^ 0x7472617a61ULL) {}

std::string ProductCodeDraw::next(const Product& p) {
  // The suite's own number for most products; for some packs a full bar code (8 digits or
  // more), which then stands for the GTIN.
  if (rng_() % 5 != 0) return p.codigo.substr(p.codigo.find_first_not_of(' '));
  std::string codigo = "779";
  for (int i = 0; i < 10; ++i) codigo += static_cast<char>('0' + rng_() % 10);
  return codigo;
}

}  // namespace mksuite
