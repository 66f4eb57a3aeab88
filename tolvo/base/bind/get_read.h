// The Get/Read operations the tools module's boxes need, bound to xbase/ui in one place.
#pragma once
#include <string>
#include <string_view>

#include "xbase/core/value.h"
#include "xbase/ui/read.h"

namespace tolvo::gr {

// One entry field on the memory variable VAR at ROW, COL with PICTURE and a VALID
// condition given as an expression text ("" = none), displayed at once and read
// (one READ, with the confirm switch and hot keys as they stand).
void readOne(int row, int col, std::string_view var, std::string_view picture,
             std::string_view valid);

int countGets();             // COUNTGETS()
xb::ui::GetListRef saveGets();        // SAVEGETS(): the pending list, replaced by an empty one
void restGets(xb::ui::GetListRef v);  // RESTGETS()
void clearGets();            // CLEAR GETS: ends a running READ, empties GETLIST
void clearFormat();          // SET FORMAT TO

}  // namespace tolvo::gr

namespace tolvo::gr {
// READVAR(): the name of the variable the active entry field edits ("" when none).
std::string activeVar();
}  // namespace tolvo::gr

#include <functional>
namespace tolvo::gr {
// One number field on N (WIDTH digits) with PICTURE and a C++ VALID, read at once.
void readNumber(int row, int col, double& n, int width, std::string_view picture,
                std::function<bool()> valid);
}  // namespace tolvo::gr
