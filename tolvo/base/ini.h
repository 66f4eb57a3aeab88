// The suite's settings table ini.dbf: one VALOR per setting name and point of sale.
#pragma once
#include <optional>
#include <string>

#include "xbase/core/value.h"

namespace tolvo {

// The 17-character key of bag "ini": the name upper-cased, padded or cut to 15, and the
// point of sale right-aligned in 2 (" 0" for any point text that compares equal to "0").
std::string iniKey(const std::string& CUAL, const std::string& PTO);
// The setting's value trimmed, or DEFA exactly as passed when the table is missing or the
// value blank: whatever its type (a number default gives that number at its width, a date
// the date), "" when not passed (Nil). Leaves soft seek off. This is the routine that
// expression strings call.
xb::Value GET_INI(std::string CUAL, std::string PTO, xb::Value DEFA);
// The same for C++ callers with a text default.
std::string GET_INI(std::string CUAL, std::string PTO, std::optional<std::string> DEFA = {});
// Sets VALOR of an existing setting to DEFA trimmed, under a record lock. Never creates a
// setting. Leaves soft seek off.
void PUT_INI(std::string CUAL, std::string PTO, std::string DEFA);

}  // namespace tolvo
