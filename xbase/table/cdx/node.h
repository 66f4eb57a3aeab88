// A tree node held decoded in memory: keys side by side, record numbers and (interior) children.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table/cdx/format.h"

namespace xb::cdx {

// What a tag's nodes need to be decoded and encoded.
struct KeyGeom {
  int keyLen = 0;
  uint8_t fill = ' ';  // trailing byte compressed away: blank for text keys, 0 otherwise
};

struct Node {
  uint32_t off = 0;
  bool leaf = true;
  bool root = false;
  uint32_t left = fmt::kNoPage;
  uint32_t right = fmt::kNoPage;
  int entryBytes = fmt::kMinEntryBytes;  // leaves: bytes per entry, only ever grows
  int keyLen = 0;
  uint8_t fill = ' ';
  std::string keys;                       // count() * keyLen bytes
  std::vector<uint32_t> recs;
  std::vector<uint32_t> children;         // interior only
  bool dirty = false;

  size_t count() const { return recs.size(); }
  std::string_view key(size_t i) const { return {keys.data() + i * keyLen, size_t(keyLen)}; }
  const uint8_t* keyPtr(size_t i) const {
    return reinterpret_cast<const uint8_t*>(keys.data()) + i * keyLen;
  }
  void insertAt(size_t i, std::string_view k, uint32_t rec, uint32_t child = 0) {
    keys.insert(i * keyLen, k.data(), keyLen);
    recs.insert(recs.begin() + i, rec);
    if (!leaf) children.insert(children.begin() + i, child);
  }
  void eraseAt(size_t i) {
    keys.erase(i * keyLen, keyLen);
    recs.erase(recs.begin() + i);
    if (!leaf) children.erase(children.begin() + i);
  }
  void setKey(size_t i, std::string_view k, uint32_t rec) {
    std::memcpy(keys.data() + i * keyLen, k.data(), keyLen);
    recs[i] = rec;
  }
};

}  // namespace xb::cdx
