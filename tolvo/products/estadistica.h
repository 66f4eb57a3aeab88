// What the statistics screen and the product panel share.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tolvo {

// The last day up to which the daily statistics are complete: DIARIA of diaria.mem, or
// the day before HOY when the file is missing, damaged or holds no date.
int32_t diariaHasta(int32_t hoy);

// The path of a branch's own product table from its DIRECTORIO (a name of the suite's, such
// as "F:\SUC2\PRODUCTO"); nothing when it is blank, names no file or must not be followed.
std::optional<std::string> branchTable(const std::string& directorio);

}  // namespace tolvo
