/*
 * Sizes, packs and unpacks leaf pages. Each entry is an N-byte little-endian integer: the record
 * number in its low bits, then a duplicate count (leading bytes shared with the previous key),
 * then a trailing count (fill bytes cut from the end). Only the rest of each key is stored, from
 * the page's end downwards. Callers size a node with keyCost, usedBytes and fits before encode,
 * which widens entries through neededEntryBytes.
 */
#include "xbase/table/cdx/leaf_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace xb::cdx::leaf {
namespace {

// Counts the fill bytes at the end of a key; a key made only of fill gives LEN.
int trailing(const uint8_t* k, int len, uint8_t fill) {
  int t = 0;
  while (t < len && k[len - 1 - t] == fill) ++t;
  return t;
}

int common(const uint8_t* a, const uint8_t* b, int len) {
  int d = 0;
  while (d < len && a[d] == b[d]) ++d;
  return d;
}

// Bits left for the record once both count fields are taken. For keyLen 10 each field is 4 bits,
// so a 3-byte entry keeps 16.
int recBits(int entryBytes, int keyLen) { return 8 * entryBytes - 2 * countBits(keyLen); }

}  // namespace

int countBits(int keyLen) { return std::bit_width(static_cast<unsigned>(keyLen)); }

// Widens until REC fits, 8 bytes are reached or the record field has 32 bits. For keyLen 10 and
// rec 70000, 3 bytes give 16 bits (70000 >> 16 is 1), so the width becomes 4 with 24 bits.
int entryBytesFor(uint32_t rec, int keyLen, int minBytes) {
  int n = std::max(minBytes, fmt::kMinEntryBytes);
  while (n < 8 && recBits(n, keyLen) < 32 && (uint64_t(rec) >> recBits(n, keyLen)) != 0) ++n;
  return n;
}

int keyCost(const uint8_t* prev, const uint8_t* key, const KeyGeom& g, int entryBytes) {
  int trl = trailing(key, g.keyLen, g.fill);
  // The shared prefix is capped so it never overlaps the trailing fill. With keyLen 6, previous
  // "AB    " and key "AB    ", common is 6 and trl is 4, so dup is 2 and nothing is stored.
  int dup = prev ? std::min(common(prev, key, g.keyLen), g.keyLen - trl) : 0;
  return entryBytes + g.keyLen - dup - trl;
}

int usedBytes(const Node& node, const KeyGeom& g, int entryBytes) {
  int used = 0;
  const uint8_t* prev = nullptr;
  for (size_t i = 0; i < node.count(); ++i) {
    const uint8_t* k = node.keyPtr(i);
    used += keyCost(prev, k, g, entryBytes);
    prev = k;
  }
  return used;
}

int neededEntryBytes(const Node& node) {
  uint32_t maxRec = 0;
  for (uint32_t r : node.recs) maxRec = std::max(maxRec, r);
  // Starts from the node's own width, so the width only grows.
  return entryBytesFor(maxRec, node.keyLen, node.entryBytes);
}

bool fits(const Node& node, const KeyGeom& g) {
  return usedBytes(node, g, neededEntryBytes(node)) <= int(fmt::kLeafSpace);
}

bool decode(const uint8_t* page, const KeyGeom& g, Node& node) {
  const int K = g.keyLen;
  const uint16_t attr = fmt::get16(page + fmt::kNodeAttr);
  const int n = fmt::get16(page + fmt::kNodeCount);
  const int N = page[fmt::kLeafEntryBytes];
  const int rb = page[fmt::kLeafRecBits], db = page[fmt::kLeafDupBits], tb = page[fmt::kLeafTrlBits];
  if (!(attr & fmt::kAttrLeaf) || N < 1 || N > 8 || rb + db + tb > 8 * N || rb > 32 || db > 16 ||
      tb > 16)
    return false;
  // The entries alone must fit in the leaf space before any key bytes are read.
  if (n * N > int(fmt::kLeafSpace)) return false;
  node.leaf = true;
  node.root = attr & fmt::kAttrRoot;
  node.left = fmt::get32(page + fmt::kNodeLeft);
  node.right = fmt::get32(page + fmt::kNodeRight);
  // A page that states fewer bytes still leaves the node at the minimum width.
  node.entryBytes = std::max(N, fmt::kMinEntryBytes);
  node.keyLen = K;
  node.keys.assign(size_t(n) * K, '\0');
  node.recs.resize(n);
  node.children.clear();
  const uint64_t recMask = rb >= 32 ? 0xFFFFFFFFull : ((1ull << rb) - 1);
  const uint64_t dupMask = (1ull << db) - 1, trlMask = (1ull << tb) - 1;
  int keyEnd = fmt::kPageSize;  // key bytes grow downwards from here
  const int entriesEnd = fmt::kLeafEntries + n * N;
  uint8_t* out = reinterpret_cast<uint8_t*>(node.keys.data());
  for (int i = 0; i < n; ++i) {
    uint64_t v = 0;
    const uint8_t* e = page + fmt::kLeafEntries + i * N;
    for (int b = N - 1; b >= 0; --b) v = (v << 8) | e[b];
    uint32_t rec = uint32_t(v & recMask);
    int dup = int((v >> rb) & dupMask);
    int trl = int((v >> (rb + db)) & trlMask);
    // The first key has no predecessor, so any stored duplicate count is ignored.
    if (i == 0) dup = 0;
    // Counts that exceed the key, or key bytes that would run down into the entry area, mark the
    // page as inconsistent.
    if (trl > K || dup > K - trl) return false;
    int stored = K - dup - trl;
    if (keyEnd - stored < entriesEnd) return false;
    keyEnd -= stored;
    uint8_t* k = out + size_t(i) * K;
    // The shared prefix is copied from the key decoded just before.
    if (dup) std::memcpy(k, k - K, dup);
    std::memcpy(k + dup, page + keyEnd, stored);
    std::memset(k + dup + stored, g.fill, trl);
    node.recs[i] = rec;
  }
  node.dirty = false;
  return true;
}

void encode(const Node& node, const KeyGeom& g, uint8_t* page) {
  const int K = g.keyLen;
  const int N = neededEntryBytes(node);
  const int b = countBits(K);
  // Both count fields are countBits(K) wide, and the record takes the rest.
  const int rb = 8 * N - 2 * b;
  std::memset(page, 0, fmt::kPageSize);
  fmt::put16(page + fmt::kNodeAttr, uint16_t(fmt::kAttrLeaf | (node.root ? fmt::kAttrRoot : 0)));
  fmt::put16(page + fmt::kNodeCount, uint16_t(node.count()));
  fmt::put32(page + fmt::kNodeLeft, node.left);
  fmt::put32(page + fmt::kNodeRight, node.right);
  fmt::put32(page + fmt::kLeafRecMask, rb >= 32 ? 0xFFFFFFFFu : uint32_t((1ull << rb) - 1));
  page[fmt::kLeafDupMask] = uint8_t((1u << b) - 1);
  page[fmt::kLeafTrlMask] = uint8_t((1u << b) - 1);
  page[fmt::kLeafRecBits] = uint8_t(rb);
  page[fmt::kLeafDupBits] = uint8_t(b);
  page[fmt::kLeafTrlBits] = uint8_t(b);
  page[fmt::kLeafEntryBytes] = uint8_t(N);
  int keyEnd = fmt::kPageSize;
  const uint8_t* prev = nullptr;
  for (size_t i = 0; i < node.count(); ++i) {
    const uint8_t* k = node.keyPtr(i);
    int trl = trailing(k, K, g.fill);
    int dup = prev ? std::min(common(prev, k, K), K - trl) : 0;
    int stored = K - dup - trl;
    // Nothing here checks that keyEnd stays above the entries, because the caller must have
    // checked fits.
    keyEnd -= stored;
    std::memcpy(page + keyEnd, k + dup, stored);
    uint64_t v = uint64_t(node.recs[i]) | (uint64_t(dup) << rb) | (uint64_t(trl) << (rb + b));
    uint8_t* e = page + fmt::kLeafEntries + i * N;
    for (int j = 0; j < N; ++j) e[j] = uint8_t(v >> (8 * j));
    prev = k;
  }
  // The free-bytes word is the gap between the end of the entries and the lowest key byte.
  fmt::put16(page + fmt::kLeafFree, uint16_t(keyEnd - (fmt::kLeafEntries + int(node.count()) * N)));
}

}  // namespace xb::cdx::leaf
