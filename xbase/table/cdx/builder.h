// Bulk build of a tag's tree from sorted entries, bottom-up in one pass, as the reference
// engine does for INDEX ON and REINDEX: leaves filled left to right as full as they go, the
// last key of each closed node posted one level up, interior nodes filled to their maximum.
// Pages are taken in the same order the engine takes them, so the bytes match its build.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table/cdx/key_sorter.h"
#include "xbase/table/cdx/node.h"
#include "xbase/table/cdx/page.h"

namespace xb::cdx {

// Reads KEYS (sorted by (key, record), keyLen bytes each) to their end. Every leaf gets
// entries wide enough for the larger of MAXREC and the highest record added. Returns the
// root's offset. CTX names the tag in errors.
uint32_t buildTree(PageFile& pf, const KeyGeom& g, KeySorter& keys, uint32_t maxRec,
                   std::string_view ctx);

}  // namespace xb::cdx
