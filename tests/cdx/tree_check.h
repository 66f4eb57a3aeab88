// Checks every structural rule a bag's trees must satisfy, straight from the file's bytes:
// levels doubly linked, interior entries equal to their child's last entry, entries in
// (key, record) order, all leaves on one depth, leaf pages byte-identical to their canonical
// encoding (exact free bytes and compression), and no page used twice or also on the free list.
#pragma once
#include <string>

#include "xbase/table/cdx/bag.h"

namespace cdxtest {

// "" when every tag of the bag at PATH (opened as BAG) is sound, else what is wrong.
std::string checkBag(xb::cdx::Bag& bag);

}  // namespace cdxtest
