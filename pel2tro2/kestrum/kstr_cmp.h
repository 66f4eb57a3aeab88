// The purchase book: one "|"-separated line per exported supplier document, collected by
// COMPRAS and written to kstrcmp.txt for the converter.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pel2tro2/run.h"

namespace pel2tro2 {

// The purchases step's text: KS_0 the header line, KS_1 the lines collected so far.
struct PurchaseBook {
  std::string KS_0;
  std::string KS_1;
  // The handles of the book's columns in the tables the step opened (KSTR_CMP's own; none
  // for a constant column).
  struct Columns {
    std::vector<xb::FieldRef> fields;
    uint64_t docGeneration = 0, supplierGeneration = 0;
  } columns;
};

// Sets the header and appends the line of the document on which the current work area
// (provemov) stands, with the supplier that work area PROVEENC stands on (at its end when
// the supplier is missing: blank name and CUIT). Returns 0.
int KSTR_CMP(PurchaseBook& book);

// The 45 titles, each followed by "|".
const std::string& purchaseBookHeader();

}  // namespace pel2tro2
