// A small suite table (departments, plans, insurers, products) read once, in the order of
// one of its bags, so that the sales walk finds a related record without a seek per item.
// It answers as a relation into that order would: the first record, in key order, whose
// key begins with the text sought (numbers: equal), or the empty record.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/core/value.h"

namespace pel2tro2 {

class SmallTable {
 public:
  // Opens TABLE shared with BAG (and TAG when given) in a free work area, reads FIELDS of
  // every record and closes it again.
  SmallTable(std::string_view table, std::string_view bag, std::string_view tag,
             const std::vector<std::string>& fields);

  // The values of FIELDS (in the order given) of the record reached by KEY.
  const std::vector<xb::Value>& find(const xb::Value& key) const;
  // The same for a text key (the sales walk looks up a product per item).
  const std::vector<xb::Value>& find(std::string_view key) const;

 private:
  std::vector<std::vector<xb::Value>> records_;
  std::vector<xb::Value> empty_;
  std::map<std::string, std::size_t, std::less<>> byText_;
  // Keys of full length, the usual case: an open-addressed table probed by the key's hash,
  // each slot the hash's high half and the record's index + 1 (0: free), the keys
  // themselves side by side by record index. Small enough to stay in the cache while the
  // walk streams its tables through it.
  std::vector<uint64_t> exact_;
  std::string keys_;
  std::size_t mask_ = 0;
  std::map<double, std::size_t> byNumber_;
  std::size_t keyLength_ = 0;
};

}  // namespace pel2tro2
