// The purchase book as the accountant gets it: the text kstrcmp.txt, and the spreadsheet
// rep_compras_zun.xls that the outside converter plancon makes from it.
#pragma once
#include <string>

#include "pel2tro2/kestrum/kstr_cmp.h"

namespace pel2tro2::kestrum {

// Writes BOOK to kstrcmp.txt: the header line, CR LF, then the lines. During a run the file
// is a temporary of the run's outputs until they are put in place together.
void writePurchaseBook(const PurchaseBook& book);

// Makes rep_compras_zun.xls from the purchase book just written. During a run the converter
// reads the book's temporary and writes only the spreadsheet's, which joins the run's
// outputs; when it makes none, the spreadsheet of an earlier period is removed with them, so
// a job that picks up *.xls finds this period's or none. Outside a run the earlier
// spreadsheet goes first and the converter works on the names in place. Returns why no
// spreadsheet was made, empty when it was; says so on the console either way. A stop that
// comes while the converter runs (Ctrl+C stops it too) is a stop, not a failure of it.
std::string makeSpreadsheet();

}  // namespace pel2tro2::kestrum
