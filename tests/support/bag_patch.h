// Damaging a bag's tag texts in a test: the key and FOR a tag header stores, rewritten in the
// bag's bytes as another program (or an intruder) could write them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "xbase/table/cdx/format.h"

namespace xbtest {

// Rewrites, in the bag BYTES, the expression pool of the tag whose key reads OLD_KEY: KEY and
// FOR (none when empty) as a tag header stores them. False when no tag has that key.
inline bool patchTagTexts(std::string& bytes, const std::string& oldKey, const std::string& key,
                          const std::string& forText) {
  namespace fmt = xb::cdx::fmt;
  for (size_t off = fmt::kHeaderSize; off + fmt::kHeaderSize <= bytes.size(); off += fmt::kPageSize) {
    auto* h = reinterpret_cast<uint8_t*>(&bytes[off]);
    if (h[fmt::kHdrSignature] != fmt::kSignature || (h[fmt::kHdrOptions] & 0xE0) != fmt::kOptPlainTag ||
        fmt::get16(h + fmt::kHdrHeaderLen) != fmt::kHeaderSize || fmt::get16(h + fmt::kHdrPageLen) != fmt::kPageSize)
      continue;
    const char* pool = reinterpret_cast<const char*>(h + fmt::kHdrPool);
    if (std::string(pool + fmt::get16(h + fmt::kHdrKeyPos)) != oldKey) continue;
    std::memset(h + fmt::kHdrPool, 0, fmt::kPoolSize);
    std::memcpy(h + fmt::kHdrPool, key.data(), key.size());
    std::memcpy(h + fmt::kHdrPool + key.size() + 1, forText.data(), forText.size());
    fmt::put16(h + fmt::kHdrKeyPos, 0);
    fmt::put16(h + fmt::kHdrKeyLenExpr, uint16_t(key.size() + 1));
    fmt::put16(h + fmt::kHdrForPos, uint16_t(key.size() + 1));
    fmt::put16(h + fmt::kHdrForLen, uint16_t(forText.size() + 1));
    h[fmt::kHdrOptions] = uint8_t(forText.empty() ? h[fmt::kHdrOptions] & ~fmt::kOptFor
                                                  : h[fmt::kHdrOptions] | fmt::kOptFor);
    return true;
  }
  return false;
}

}  // namespace xbtest
