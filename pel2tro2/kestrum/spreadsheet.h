// The purchase book as the accountant gets it: the text kstrcmp.txt, and the spreadsheet
// rep_compras_zun.xls that the outside converter plancon makes from it.
#pragma once
#include <string>

#include "pel2tro2/kestrum/kstr_cmp.h"

namespace pel2tro2::kestrum {

// Writes BOOK to kstrcmp.txt: the header line, CR LF, then the lines. During a run the file
// is replaced with the run's other outputs.
void writePurchaseBook(const PurchaseBook& book);

// Makes rep_compras_zun.xls from the kstrcmp.txt in place. The spreadsheet of an earlier
// period goes first, so a job that picks up *.xls finds this period's or none. Returns why
// no spreadsheet was made, empty when it was; says so on the console either way.
std::string makeSpreadsheet();

}  // namespace pel2tro2::kestrum
