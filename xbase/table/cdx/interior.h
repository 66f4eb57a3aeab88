// Interior nodes: full keys with the record number and child offset of each child's last
// entry, both big-endian.
#pragma once
#include <cstdint>

#include "xbase/table/cdx/node.h"

namespace xb::cdx::interior {

// Entries an interior page holds for KEYLEN.
inline int maxEntries(int keyLen) { return int(fmt::kInteriorSpace) / (keyLen + 8); }
// False when PAGE is not a consistent interior node for the key length.
bool decode(const uint8_t* page, int keyLen, Node& node);
void encode(const Node& node, uint8_t* page);

}  // namespace xb::cdx::interior
