// What the statistics screen and the product panel share.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xbase/core/value.h"

namespace tolvo {

// The product table AREA_P names ("producto" when blank), its current record the product.
std::string productAlias();
xb::Value productField(std::string_view name);  // a field of that product
// The switch TILSEN: single-branch statistics and the validity date on the panel.
bool tilsen();
double numberOf(const xb::Value& v);  // 0 for anything but a number

// The last day up to which the daily statistics are complete: DIARIA of diaria.mem, or
// the day before HOY when the file is missing, damaged or holds no date.
int32_t dailyUpTo(int32_t today);

// The path of a branch's own product table from its DIRECTORIO, the pharmacy's own setting
// ("F:\SUC2\PRODUCTO", "..\SUC2\PRODUCTO", "\SUC2\PRODUCTO", "\PLG\..."), followed wherever
// it points; nothing when it is blank or names no file here.
std::optional<std::string> branchTable(const std::string& directorio);

}  // namespace tolvo
