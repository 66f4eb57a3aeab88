// Table chores that the product routines share.
#pragma once
#include <string>
#include <string_view>

#include "xbase/core/value.h"

namespace tolvo {

// Attaches BAG to the table of the current area, next to the bags already attached (they
// keep their keys while the routine writes), and makes BAG's first order the controlling
// one.
void attachControlling(std::string_view bag);

// A lookup that must not move with the global soft-seek switch: true only on an exact hit;
// a miss leaves the area at its end-of-file position so its fields read empty.
bool seekExact(const xb::Value& key);

// A product code field (numeric, or text in key form) written in 7 characters as STR
// writes it.
std::string code7(const xb::Value& field);

}  // namespace tolvo
