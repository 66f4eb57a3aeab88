#include "pel2tro2/referencia.h"

#include <cstring>
#include <optional>

#include "tolvo/base/bind/tables.h"
#include "xbase/expr/expr.h"
#include "xbase/table/workarea.h"

namespace pel2tro2 {
namespace {

// The slot of a key: its bytes taken eight at a time and mixed, the high half the
// tag kept in the slot. Codes are short: one or two multiplications per lookup.
std::size_t hashKey(std::string_view k) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ k.size();
  std::size_t i = 0;
  for (; i + 8 <= k.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, k.data() + i, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  if (i < k.size()) {
    uint64_t w = 0;
    std::memcpy(&w, k.data() + i, k.size() - i);
    h = (h ^ w) * 0x94D049BB133111EBull;
    h ^= h >> 29;
  }
  h *= 0xBF58476D1CE4E5B9ull;
  return std::size_t(h ^ (h >> 32));
}

}  // namespace

SmallTable::SmallTable(std::string_view table, std::string_view bag, std::string_view tag,
                       const std::vector<std::string>& fields) {
  const auto previous = tolvo::db::CallerArea::byNumber();
  // Held elsewhere in a conflicting mode, the table stops the run naming it.
  const int n = tolvo::db::useNew(table, tolvo::db::Open::Shared);
  auto& a = xb::area(n);
  a.ordListAdd(bag);
  if (!tag.empty()) a.setOrder(tag);
  std::vector<int> pos;
  for (const auto& f : fields) pos.push_back(a.fieldPos(f));
  const xb::Expr keyExpr = xb::Expr::compileStored(a.ordKey(), n);  // read from the bag
  // Keys are kept as the order keeps them: cut at the tag's key length.
  const std::size_t tagLength = std::size_t(a.orderKeyLength());
  a.goTo(0);  // the phantom record gives the empty values
  for (int p : pos) empty_.push_back(p ? a.get(p) : xb::Value());
  // Read once, in key order: one read lock of the bag for the walk, the records from memory.
  std::optional<tolvo::db::ReadWalk> walk(std::in_place, std::vector<int>{n});
  for (a.goTop(); !a.eof(); a.skip()) {
    std::vector<xb::Value> rec;
    for (int p : pos) rec.push_back(p ? a.get(p) : xb::Value());
    records_.push_back(std::move(rec));
    xb::Value k;
    {
      const auto walked = tolvo::db::CallerArea::byNumber();
      tolvo::db::select(n);
      keyExpr.eval(k);
    }
    // Equal keys keep the first record in key order, as a seek finds it.
    if (k.isNumber()) {
      byNumber_.emplace(k.num, records_.size() - 1);
    } else {
      if (k.str.size() > tagLength) k.str.resize(tagLength);
      keyLength_ = std::max(keyLength_, k.str.size());
      byText_.emplace(k.str, records_.size() - 1);
    }
  }
  std::size_t tam = 16;
  while (tam < 2 * byText_.size()) tam *= 2;
  exact_.assign(tam, 0);
  mask_ = tam - 1;
  keys_.assign(records_.size() * keyLength_, ' ');
  for (const auto& [k, i] : byText_) {
    if (k.size() != keyLength_) continue;
    keys_.replace(i * keyLength_, keyLength_, k);
    const std::size_t h = hashKey(k);
    std::size_t j = h & mask_;
    while (exact_[j] != 0) j = (j + 1) & mask_;
    exact_[j] = (uint64_t(h >> 32) << 32) | uint64_t(i + 1);
  }
  walk.reset();
  a.close();
}

const std::vector<xb::Value>& SmallTable::find(const xb::Value& key) const {
  if (key.isNumber()) {
    auto it = byNumber_.find(key.num);
    return it == byNumber_.end() ? empty_ : records_[it->second];
  }
  if (!key.isText()) return empty_;
  return find(std::string_view(key.str));
}

namespace {

// Two keys of the same length (a product code, a plan number): compared in place, eight
// bytes at a time, instead of a library call per item.
bool sameBytes(const char* a, std::string_view b) {
  std::size_t i = 0;
  for (; i + 8 <= b.size(); i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  for (; i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

const std::vector<xb::Value>& SmallTable::find(std::string_view key) const {
  if (key.size() > keyLength_) return empty_;
  if (key.size() == keyLength_) {
    const std::size_t h = hashKey(key);
    const uint64_t high = uint64_t(h >> 32) << 32;
    for (std::size_t j = h & mask_;; j = (j + 1) & mask_) {
      const uint64_t c = exact_[j];
      if (c == 0) return empty_;
      const std::size_t i = std::size_t(c & 0xffffffffu) - 1;
      if ((c & ~uint64_t(0xffffffffu)) == high && sameBytes(keys_.data() + i * keyLength_, key))
        return records_[i];
    }
  }
  // The prefix rule of a seek: the first key in order that begins with the text.
  auto it = byText_.lower_bound(key);
  if (it == byText_.end() || it->first.compare(0, key.size(), key) != 0) return empty_;
  return records_[it->second];
}

}  // namespace pel2tro2
