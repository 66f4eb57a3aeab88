#include <string>

#include "pel2tro2/steps.h"
#include "tolvo/base/bind/tables.h"
#include "xbase/platform/callstack.h"

namespace pel2tro2 {

// The delimited text copies trova_0.txt .. trova_7.txt that the accounting side imports,
// every record in record order. trova_7 stays open until the program ends.
void A_TXT(const Run&) {
  XB_ROUTINE("A_TXT");
  db::closeAll();
  for (int i = 0; i <= 7; ++i) {
    const std::string table = "trova_" + std::to_string(i);
    db::useHere(table, db::Open::Shared);
    db::copyDelimited(table + ".txt");
  }
}

}  // namespace pel2tro2
