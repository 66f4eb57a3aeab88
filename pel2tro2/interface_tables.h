// The layouts of the export's interface tables trova_0 .. trova_7 and of the equivalence
// table trova__x, in one place: the suite creates them once from here (mksuite), and the
// export creates again from here an interface table it finds damaged or missing, since it
// rebuilds their contents on every run anyway.
#pragma once
#include <string_view>
#include <vector>

#include "xbase/table/dbf.h"

namespace pel2tro2 {

// The fields of TABLE (lower-case name, no extension); nullptr for any other table.
const std::vector<xb::FieldSpec>* interfaceLayout(std::string_view table);
// The tables interfaceLayout knows, in name order.
std::vector<std::string_view> interfaceTables();

}  // namespace pel2tro2
