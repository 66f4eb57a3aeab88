/*
 * Reads and writes interior index pages. A page holds a header (attribute, entry count, left and
 * right sibling links) and then fixed-width entries of a full key, a big-endian record number and
 * a big-endian child offset. decode checks the header before it fills a Node, and encode turns a
 * Node back into a page.
 */
#include "xbase/table/cdx/interior.h"

#include <cstring>

namespace xb::cdx::interior {

bool decode(const uint8_t* page, int keyLen, Node& node) {
  const uint16_t attr = fmt::get16(page + fmt::kNodeAttr);
  const int n = fmt::get16(page + fmt::kNodeCount);
  // A page with the leaf bit, an attribute above 3, or more entries than maxEntries allows is
  // refused, so the entry loop stays inside the interior entry space.
  if ((attr & fmt::kAttrLeaf) || attr > 3 || n > maxEntries(keyLen)) return false;
  node.leaf = false;
  node.root = attr & fmt::kAttrRoot;
  node.left = fmt::get32(page + fmt::kNodeLeft);
  node.right = fmt::get32(page + fmt::kNodeRight);
  node.keyLen = keyLen;
  node.keys.resize(size_t(n) * keyLen);
  node.recs.resize(n);
  node.children.resize(n);
  const uint8_t* e = page + fmt::kInteriorEntries;
  for (int i = 0; i < n; ++i, e += keyLen + 8) {
    std::memcpy(node.keys.data() + size_t(i) * keyLen, e, keyLen);
    node.recs[i] = fmt::get32be(e + keyLen);
    node.children[i] = fmt::get32be(e + keyLen + 4);
  }
  node.dirty = false;
  return true;
}

void encode(const Node& node, uint8_t* page) {
  const int K = node.keyLen;
  // Zeroing first leaves every byte after the last entry at zero.
  std::memset(page, 0, fmt::kPageSize);
  fmt::put16(page + fmt::kNodeAttr, node.root ? fmt::kAttrRoot : 0);
  // The node must hold no more than maxEntries(K) entries, since the count is not checked here.
  fmt::put16(page + fmt::kNodeCount, uint16_t(node.count()));
  fmt::put32(page + fmt::kNodeLeft, node.left);
  fmt::put32(page + fmt::kNodeRight, node.right);
  uint8_t* e = page + fmt::kInteriorEntries;
  for (size_t i = 0; i < node.count(); ++i, e += K + 8) {
    std::memcpy(e, node.keyPtr(i), K);
    fmt::put32be(e + K, node.recs[i]);
    fmt::put32be(e + K + 4, node.children[i]);
  }
}

}  // namespace xb::cdx::interior
