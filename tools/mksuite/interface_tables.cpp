// Structures of the export's interface tables trova_0 .. trova_7 and of the equivalence
// table trova__x, as the export keeps them (pel2tro2/interface_tables.h). The suite creates
// them once; the export only empties and refills them.
#include <map>

#include "pel2tro2/interface_tables.h"
#include "tools/mksuite/suite.h"
#include "xbase/core/error.h"

namespace mksuite {
namespace {

const std::map<std::string, Structure>& structures() {
  static const std::map<std::string, Structure> all = [] {
    std::map<std::string, Structure> s;
    for (const std::string_view name : pel2tro2::interfaceTables()) {
      Structure& fields = s[std::string(name)];
      for (const xb::FieldSpec& f : *pel2tro2::interfaceLayout(name)) fields.push_back({f.name, f.type, f.len, f.dec});
    }
    return s;
  }();
  return all;
}

}  // namespace

const Structure& interfaceStructure(const std::string& table) {
  auto it = structures().find(table);
  if (it == structures().end())
    throw xb::tableArgError("DBCREATE", table);
  return it->second;
}

void genInterface(Context& ctx) {
  // trova__x starts empty here; genKestrum runs later and recreates it with its rows.
  for (const auto& [name, structure] : structures()) ctx.createTable(name, structure)->close();
}

}  // namespace mksuite
