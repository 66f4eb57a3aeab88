// The Get/Read operations the tools module's boxes need, bound to xbase/ui in one place.
#pragma once
#include <string>
#include <string_view>

#include "xbase/core/value.h"
#include "xbase/ui/read.h"

namespace tolvo::gr {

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
