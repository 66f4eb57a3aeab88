// Packing and unpacking of leaf pages: entry bit fields (record, duplicate count, trailing
// count), the key bytes stored from the end of the page downwards, and the exact free-bytes word.
#pragma once
#include <cstdint>

#include "xbase/table/cdx/node.h"

namespace xb::cdx::leaf {

// Bits needed to write the key length (also the width of the duplicate and trailing fields).
int countBits(int keyLen);
// Bytes per entry able to hold REC (at least MINBYTES).
int entryBytesFor(uint32_t rec, int keyLen, int minBytes = fmt::kMinEntryBytes);
// Bytes the entries and key bytes of NODE take with ENTRYBYTES per entry.
int usedBytes(const Node& node, const KeyGeom& g, int entryBytes);
// Entry width NODE needs: its own, grown for its highest record number.
int neededEntryBytes(const Node& node);
bool fits(const Node& node, const KeyGeom& g);
// Size one more key takes after PREV (nullptr: first of a page).
int keyCost(const uint8_t* prev, const uint8_t* key, const KeyGeom& g, int entryBytes);

// Decodes PAGE into NODE (keys, recs, links, width). False when the page does not hold a
// consistent leaf (counts, widths or key bytes out of range).
bool decode(const uint8_t* page, const KeyGeom& g, Node& node);
// Encodes NODE into PAGE (512 bytes). The node must fit.
void encode(const Node& node, const KeyGeom& g, uint8_t* page);

}  // namespace xb::cdx::leaf
