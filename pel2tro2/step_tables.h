// Opening tables for the purchases, claims and Kestrum steps. A table that another program
// holds stops the run at once with the open error naming the file, instead of leaving an
// empty work area for the next command to stumble on.
#pragma once
#include <string_view>

#include "xbase/table/workarea.h"

namespace pel2tro2::steps2 {

// USE TABLE in a free work area (shared or exclusive), which becomes current. Returns it.
xb::WorkArea& open(std::string_view table, bool shared);
// The same in the current work area (replacing what was open there).
xb::WorkArea& openHere(std::string_view table, bool shared);

// Copies field FROM of SRC into field TO of the current record of DST.
inline void copy(xb::WorkArea& dst, std::string_view to, xb::WorkArea& src, std::string_view from) {
  dst.put(to, src.get(from));
}

}  // namespace pel2tro2::steps2
