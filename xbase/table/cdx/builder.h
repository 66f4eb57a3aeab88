// Bulk build of a tag's tree from sorted entries, bottom-up in one pass, as the reference
// engine does for INDEX ON and REINDEX: leaves filled left to right as full as they go, the
// last key of each closed node posted one level up, interior nodes filled to their maximum.
// Pages are taken in the same order the engine takes them, so the bytes match its build.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table/cdx/node.h"
#include "xbase/table/cdx/page.h"

namespace xb::cdx {

// KEYS holds count*keyLen bytes sorted by (key, record); RECS the record numbers. Every leaf
// gets entries wide enough for MAXREC. Returns the root's offset. CTX names the tag in errors.
uint32_t buildTree(PageFile& pf, const KeyGeom& g, std::string_view keys,
                   const std::vector<uint32_t>& recs, uint32_t maxRec, std::string_view ctx);

}  // namespace xb::cdx
