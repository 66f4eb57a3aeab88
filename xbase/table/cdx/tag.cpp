/*
 * Reads and edits one tag's B-tree inside a bag. Entries are ordered by key bytes, then by record
 * number, and each interior entry carries its child's last key and record. Lookups descend from
 * root_ by binary search, then move sideways along leaf links; loops and out-of-order links are
 * reported as corruption. The cursor keeps a leaf offset, index, key and record with the bag
 * generation, and once the generation moves, restore finds the entry again by key and record.
 * Insert and erase edit one leaf, then repair separators, split or merge upward along the path the
 * descent recorded.
 */
#include "xbase/table/cdx/tag.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "xbase/table/cdx/bag_impl.h"
#include "xbase/table/cdx/interior.h"
#include "xbase/table/cdx/leaf_codec.h"

namespace xb::cdx {
namespace {

// A descent deeper than this is taken as a cycle among interior pages.
constexpr int kMaxDepth = 32;

// memcmp's answer (its sign) for the short keys of a seek's binary search, eight bytes at
// a time in the caller instead of a library call per probe.
inline int cmpBytes(const uint8_t* a, const void* bv, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(bv);
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) {
      // On a little-endian host the swap makes the first differing byte decide the word
      // comparison, which gives memcmp's order.
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
      return x < y ? -1 : 1;
    }
  }
  for (; n > 0; ++a, ++b, --n)
    if (*a != *b) return *a < *b ? -1 : 1;
  return 0;
}

// Decodes the order-preserving double of an 8-byte key (for day comparisons).
double keyDouble(const uint8_t* k) {
  // Keys store the double's bits big-endian, with the sign bit set for non-negative values and
  // every bit inverted for negative ones, so the bytes sort as the values do; 1.0 (0x3FF0...) is
  // stored as 0xBFF0... and decodes back by clearing the top bit.
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | k[i];
  if (v & (1ull << 63)) v &= ~(1ull << 63);
  else v = ~v;
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}

}  // namespace

TagImpl::TagImpl(BagImpl& bag, TagInfo info, uint32_t headerOff, uint32_t root)
    : bag_(bag), info_(std::move(info)), hdrOff_(headerOff), root_(root) {
  g_.keyLen = info_.keyLen;
  g_.fill = info_.keyType == 'C' ? ' ' : 0;
}

Bag& TagImpl::bag() { return bag_; }

void TagImpl::corrupt() const { throwCorruption(bag_.path(), info_.name); }

void TagImpl::setKeyType(char keyType) {
  if (keyType == info_.keyType) return;
  info_.keyType = keyType;
  uint8_t fill = keyType == 'C' ? ' ' : 0;
  if (fill != g_.fill) {
    g_.fill = fill;
    // Nodes decoded with the other fill byte are wrong: decode them again.
    bag_.pages().flushNodes();
    bag_.pages().dropCache();
  }
  valid_ = false;
}

Node& TagImpl::load(uint32_t off) {
  PageFile& pf = bag_.pages();
  if (Node* n = pf.cached(off)) {
    if (n->keyLen != g_.keyLen) corrupt();  // a page claimed by two tags
    return *n;
  }
  // Offsets below kHeaderSize belong to the bag header, never to a tree page.
  if (!pf.isPage(off) || off < fmt::kHeaderSize) corrupt();
  uint8_t page[fmt::kPageSize];
  pf.read(off, page, info_.name);
  auto n = std::make_unique<Node>();
  n->off = off;
  n->keyLen = g_.keyLen;
  n->fill = g_.fill;
  // The leaf bit of the page's first 16-bit word picks the codec.
  bool ok = (fmt::get16(page) & fmt::kAttrLeaf) ? leaf::decode(page, g_, *n)
                                                : interior::decode(page, g_.keyLen, *n);
  if (!ok) corrupt();
  // Children and sibling links are checked at decode, so every cached node points only at pages
  // inside the file.
  if (!n->leaf)
    for (uint32_t c : n->children)
      if (!pf.isPage(c) || c < fmt::kHeaderSize) corrupt();
  if ((n->left != fmt::kNoPage && !pf.isPage(n->left)) ||
      (n->right != fmt::kNoPage && !pf.isPage(n->right)))
    corrupt();
  return pf.adopt(std::move(n));
}

// ---- positions ------------------------------------------------------------------------

template <class P>
TagImpl::Pos TagImpl::findFirst(P notBefore, std::vector<Step>* path) {
  // NOTBEFORE must be false for a leading run of entries and true for the rest; the binary search
  // at each level finds the first true entry.
  uint32_t off = root_;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) corrupt();
    Node& n = load(off);
    size_t lo = 0, hi = n.count();
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      if (notBefore(n.keyPtr(mid), n.recs[mid])) hi = mid;
      else lo = mid + 1;
    }
    if (n.leaf) {
      // With PATH, as insertion uses it, the leaf position is recorded even at count(), where a
      // new last entry would go.
      if (path) path->push_back({off, int(lo)});
      if (lo < n.count()) return {off, int(lo), false};
      if (path) return {off, int(lo), true};
      // From index count()-1, next moves on to the right sibling; on an empty leaf that index is
      // -1, which next treats as holding no key.
      return next({off, int(n.count()) - 1, false});
    }
    if (n.count() == 0) corrupt();
    // No separator qualifies, so the search goes down the last child and ends past the last entry.
    if (lo == n.count()) lo = n.count() - 1;
    if (path) path->push_back({off, int(lo)});
    off = n.children[lo];
  }
}

TagImpl::Pos TagImpl::firstPos() {
  uint32_t off = root_;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) corrupt();
    Node& n = load(off);
    if (n.leaf) {
      if (n.count()) return {off, 0, false};
      // Index -1 on an empty leaf makes next walk right past empty leaves.
      return next({off, -1, false});
    }
    if (n.count() == 0) corrupt();
    off = n.children.front();
  }
}

TagImpl::Pos TagImpl::lastPos() {
  uint32_t off = root_;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) corrupt();
    Node& n = load(off);
    if (n.leaf) {
      if (n.count()) return {off, int(n.count()) - 1, false};
      return prev({off, 0, false});
    }
    if (n.count() == 0) corrupt();
    off = n.children.back();
  }
}

TagImpl::Pos TagImpl::next(Pos p) {
  if (p.end) return p;
  Node* n = &load(p.leaf);
  if (p.idx + 1 < int(n->count())) return {p.leaf, p.idx + 1, false};
  // Entries must keep rising across the sibling link: a chain that loops back fails here
  // instead of walking forever; empty leaves are skipped within the file's page count.
  const bool have = p.idx >= 0 && p.idx < int(n->count());
  // Copied because n is repointed at each sibling as the walk moves.
  const std::string fromKey = have ? std::string(n->key(p.idx)) : std::string();
  const uint32_t fromRec = have ? n->recs[p.idx] : 0;
  for (uint32_t steps = 0; n->right != fmt::kNoPage; ++steps) {
    // More steps than the file has pages means the chain loops.
    if (steps > bag_.pages().pageCount()) corrupt();
    uint32_t r = n->right;
    n = &load(r);
    if (!n->leaf) corrupt();
    if (n->count()) {
      if (have) {
        int c = std::memcmp(n->keyPtr(0), fromKey.data(), g_.keyLen);
        // The next non-empty leaf must start strictly after the last entry, comparing key first,
        // then record.
        if (c < 0 || (c == 0 && n->recs[0] <= fromRec)) corrupt();
      }
      return {r, 0, false};
    }
  }
  return {};
}

TagImpl::Pos TagImpl::prev(Pos p) {
  // Stepping back from end gives the last entry.
  if (p.end) return lastPos();
  Node* n = &load(p.leaf);
  if (p.idx > 0) return {p.leaf, p.idx - 1, false};
  const bool have = p.idx == 0 && n->count() > 0;
  const std::string fromKey = have ? std::string(n->key(0)) : std::string();
  const uint32_t fromRec = have ? n->recs[0] : 0;
  for (uint32_t steps = 0; n->left != fmt::kNoPage; ++steps) {
    if (steps > bag_.pages().pageCount()) corrupt();
    uint32_t l = n->left;
    n = &load(l);
    if (!n->leaf) corrupt();
    if (n->count()) {
      int last = int(n->count()) - 1;
      if (have) {
        int c = std::memcmp(n->keyPtr(last), fromKey.data(), g_.keyLen);
        if (c > 0 || (c == 0 && n->recs[last] >= fromRec)) corrupt();
      }
      return {l, last, false};
    }
  }
  return {};
}

void TagImpl::setCursor(Pos p) {
  // The generation lets restore tell whether leafOff_ and idx_ still point at this entry.
  gen_ = bag_.generation();
  if (p.end) {
    valid_ = false;
    return;
  }
  Node& n = load(p.leaf);
  valid_ = true;
  leafOff_ = p.leaf;
  idx_ = p.idx;
  // Key and record are copied so the entry can be found again after the tree changes.
  curKey_.assign(n.key(p.idx));
  curRec_ = n.recs[p.idx];
}

TagImpl::Pos TagImpl::findEntry(std::string_view k, uint32_t rec, std::vector<Step>* path) {
  return findFirst(
      [&](const uint8_t* e, uint32_t r) {
        // Selects the first entry at or after (K, REC) in key-then-record order.
        int c = cmpBytes(e, k.data(), g_.keyLen);
        return c > 0 || (c == 0 && r >= rec);
      },
      path);
}

bool TagImpl::holds(Pos p, std::string_view k, uint32_t rec) {
  if (p.end) return false;
  Node& n = load(p.leaf);
  return size_t(p.idx) < n.count() && n.recs[p.idx] == rec &&
         std::memcmp(n.keyPtr(p.idx), k.data(), g_.keyLen) == 0;
}

TagImpl::Pos TagImpl::restore(bool& exact) {
  if (gen_ == bag_.generation()) {
    exact = true;
    return {leafOff_, idx_, false};
  }
  Pos p = findEntry(curKey_, curRec_);
  // When the entry has been removed, P is the first entry after where it stood.
  exact = holds(p, curKey_, curRec_);
  return p;
}

// ---- navigation -------------------------------------------------------------------------

bool TagImpl::goTop() {
  BagImpl::ReadScope rs(bag_);
  setCursor(info_.descending ? lastPos() : firstPos());
  return valid_;
}

bool TagImpl::goBottom() {
  BagImpl::ReadScope rs(bag_);
  setCursor(info_.descending ? firstPos() : lastPos());
  return valid_;
}

bool TagImpl::skip(int dir) {
  BagImpl::ReadScope rs(bag_);
  if (!valid_ || dir == 0) return valid_;
  // Storage is ascending, so a descending tag moves the opposite way.
  bool forward = (dir > 0) != info_.descending;
  bool exact = true;
  Pos p = restore(exact);
  // An inexact P already is the successor, so moving forward takes it as it is; moving back, prev
  // from it lands before the old entry in both cases.
  if (forward) p = exact ? next(p) : p;
  else p = prev(p);
  setCursor(p);
  return valid_;
}

std::string TagImpl::normalize(std::string_view key) const {
  // Cut to keyLen, then padded with the fill byte: with keyLen 6, the character key "AB" becomes
  // "AB" followed by four blanks.
  std::string k(key.substr(0, std::min<size_t>(key.size(), g_.keyLen)));
  k.resize(g_.keyLen, char(g_.fill));
  return k;
}

bool TagImpl::seek(std::string_view key, bool last) { return seek(key, last, SeekMode::Prefix); }

bool TagImpl::seek(std::string_view key, bool last, SeekMode mode) {
  BagImpl::ReadScope rs(bag_);
  return seekImpl(key, last, mode);
}

bool TagImpl::seekImpl(std::string_view key, bool last, SeekMode mode) {
  // Longer keys are cut; shorter character keys stay prefixes and are compared over their own
  // length.
  if (key.size() > size_t(g_.keyLen)) key = key.substr(0, g_.keyLen);
  // A key of the wrong size for a fixed-width order finds nothing (a value of another type).
  if ((info_.keyType != 'C' && key.size() != size_t(g_.keyLen)) ||
      (mode == SeekMode::Day && g_.keyLen != 8)) {
    setCursor({});
    return false;
  }
  // cmp(entry) < 0: entry before the sought key; 0: matches; > 0: after.
  auto cmp = [&](const uint8_t* k) -> int {
    if (mode == SeekMode::Day) {
      // Day mode compares the decoded doubles truncated to whole numbers, so 10.25 and 10.75 match
      // each other.
      long a = long(keyDouble(k)), b = long(keyDouble(reinterpret_cast<const uint8_t*>(key.data())));
      return a < b ? -1 : a > b ? 1 : 0;
    }
    // An empty key matches every entry, so the seek lands at one end of the order.
    return key.empty() ? 0 : cmpBytes(k, key.data(), key.size());
  };
  // lower finds the first entry not before the key; upper finds the first entry after every match.
  auto lower = [&] { return findFirst([&](const uint8_t* k, uint32_t) { return cmp(k) >= 0; }); };
  auto upper = [&] { return findFirst([&](const uint8_t* k, uint32_t) { return cmp(k) > 0; }); };
  auto matches = [&](Pos p) { return !p.end && cmp(load(p.leaf).keyPtr(p.idx)) == 0; };

  // Descending orders swap first and last. Looking for the first match in storage, a miss
  // lands on the next greater entry; looking for the last, on the next smaller one, but
  // in an ascending order only when some entry is greater (past the end the engine gives end
  // of file there, while a descending order lands on its first entry).
  if (info_.descending == last) {
    // Ascending A, B, D: seeking C for the first match lands on D and returns false.
    Pos l = lower();
    setCursor(l);
    return matches(l);
  }
  // Seeking C for the last match: upper gives D and prev gives B, which does not match, so the
  // cursor rests on B. Seeking E: upper is end, so an ascending order ends at end of file.
  Pos u = upper();
  Pos p = prev(u);
  if (matches(p)) {
    setCursor(p);
    return true;
  }
  setCursor(u.end && !info_.descending ? u : p);
  return false;
}

bool TagImpl::gotoEntry(std::string_view key, uint32_t rec) {
  BagImpl::ReadScope rs(bag_);
  const std::string k = normalize(key);
  Pos p = findEntry(k, rec);
  // Only the exact key and record pair gives a valid cursor.
  setCursor(holds(p, k, rec) ? p : Pos{});
  return valid_;
}

uint64_t TagImpl::keyCount() {
  BagImpl::ReadScope rs(bag_);
  uint64_t total = 0;
  Pos p = firstPos();
  // An end position from firstPos means every leaf is empty.
  if (p.end) return 0;
  Node* n = &load(p.leaf);
  for (uint32_t steps = 0;; ++steps) {
    if (steps > bag_.pages().pageCount()) corrupt();
    total += n->count();
    if (n->right == fmt::kNoPage) break;
    n = &load(n->right);
    if (!n->leaf) corrupt();
  }
  return total;
}

void TagImpl::walk(const std::function<void(std::string_view, uint32_t)>& f) {
  BagImpl::ReadScope rs(bag_);
  Pos p = firstPos();
  if (p.end) return;
  uint32_t off = p.leaf;
  // Leaves are visited left to right, so F sees entries in ascending storage order whatever the
  // tag's direction.
  for (uint32_t steps = 0; off != fmt::kNoPage; ++steps) {
    if (steps > bag_.pages().pageCount()) corrupt();
    Node& n = load(off);
    if (!n.leaf) corrupt();
    for (size_t i = 0; i < n.count(); ++i) f(n.key(i), n.recs[i]);
    off = n.right;
  }
}

// ---- maintenance ------------------------------------------------------------------------

void TagImpl::writeRoot() {
  uint8_t b[4];
  fmt::put32(b, root_);
  // The root offset lives in the tag header and is written at once, not through the node cache.
  bag_.pages().write(hdrOff_ + fmt::kHdrRoot, b, 4);
}

bool TagImpl::overflows(const Node& n) const {
  // Leaves overflow by encoded bytes, interior nodes by entry count.
  if (n.leaf) return !leaf::fits(n, g_);
  return int(n.count()) > interior::maxEntries(g_.keyLen);
}

void TagImpl::linkRight(Node& n, Node& r) {
  // R goes between N and N's old right neighbour, whose left link now names R.
  r.left = n.off;
  r.right = n.right;
  if (n.right != fmt::kNoPage) {
    Node& old = load(n.right);
    old.left = r.off;
    old.dirty = true;
  }
  n.right = r.off;
  n.dirty = r.dirty = true;
}

void TagImpl::unlink(Node& n) {
  // N's own links are left as they are; every caller frees its page right after.
  if (n.left != fmt::kNoPage) {
    Node& l = load(n.left);
    l.right = n.right;
    l.dirty = true;
  }
  if (n.right != fmt::kNoPage) {
    Node& r = load(n.right);
    r.left = n.left;
    r.dirty = true;
  }
}

void TagImpl::insert(std::string_view key, uint32_t rec) {
  BagImpl::WriteScope ws(bag_);
  const std::string k = normalize(key);
  if (info_.unique) {
    // A unique tag keeps one entry per key: any existing entry with this key stops the insert,
    // whatever its record.
    Pos l = findFirst([&](const uint8_t* e, uint32_t) { return cmpBytes(e, k.data(), g_.keyLen) >= 0; });
    if (!l.end && std::memcmp(load(l.leaf).keyPtr(l.idx), k.data(), g_.keyLen) == 0) return;
  }
  std::vector<Step> path;
  Pos p = findEntry(k, rec, &path);
  if (holds(p, k, rec)) return;  // already there
  Node& lf = load(path.back().off);
  if (!lf.leaf) corrupt();
  size_t at = size_t(path.back().idx);
  lf.insertAt(at, k, rec);
  lf.dirty = true;
  bag_.touched();
  // Appended means the entry landed last in the rightmost leaf, at the end of the whole order.
  fixUpInsert(path, at + 1 == lf.count() && lf.right == fmt::kNoPage);
  ws.end();
}

void TagImpl::split(std::vector<Step>& path, size_t level, bool appended) {
  PageFile& pf = bag_.pages();
  uint32_t off = path[level].off;
  auto rp = std::make_unique<Node>();
  rp->leaf = load(off).leaf;
  rp->keyLen = g_.keyLen;
  rp->fill = g_.fill;
  rp->off = pf.allocPage(info_.name);
  Node& r = pf.adopt(std::move(rp));
  Node& n = load(off);
  // Where to cut: a key appended at the very end keeps the left node full (tables grow at the
  // end); otherwise halve, moving the cut until both sides fit.
  size_t cnt = n.count();
  // For 9 entries appended at the end, cuts are tried in the order 8, 4, 5, 3, 6, 2, 7, 1; a cut
  // of C keeps C entries on the left.
  std::vector<size_t> cuts;
  if (appended) cuts.push_back(cnt - 1);
  for (size_t d = 0; d <= cnt; ++d) {
    size_t mid = cnt / 2;
    if (mid + d < cnt) cuts.push_back(mid + d);
    if (d && mid >= d && mid - d > 0) cuts.push_back(mid - d);
  }
  for (size_t cut : cuts) {
    if (cut == 0 || cut >= cnt) continue;
    // Trial copies: N and R change only once a cut leaves both sides within a page.
    Node left = n;
    Node right = r;
    right.keys.assign(n.keys, cut * g_.keyLen, std::string::npos);
    right.recs.assign(n.recs.begin() + cut, n.recs.end());
    if (!n.leaf) right.children.assign(n.children.begin() + cut, n.children.end());
    left.keys.resize(cut * g_.keyLen);
    left.recs.resize(cut);
    if (!n.leaf) left.children.resize(cut);
    if (overflows(left) || overflows(right)) continue;
    n.keys.swap(left.keys);
    n.recs.swap(left.recs);
    n.children.swap(left.children);
    r.keys.swap(right.keys);
    r.recs.swap(right.recs);
    r.children.swap(right.children);
    linkRight(n, r);
    n.root = false;
    if (level == 0) {
      auto top = std::make_unique<Node>();
      top->leaf = false;
      top->root = true;
      top->keyLen = g_.keyLen;
      top->fill = g_.fill;
      top->off = pf.allocPage(info_.name);
      // The new root holds two entries: each child's last key and record.
      top->insertAt(0, n.key(n.count() - 1), n.recs.back(), n.off);
      top->insertAt(1, r.key(r.count() - 1), r.recs.back(), r.off);
      top->dirty = true;
      root_ = top->off;
      pf.adopt(std::move(top));
      writeRoot();
      path.insert(path.begin(), Step{root_, 0});
      return;
    }
    Node& parent = load(path[level - 1].off);
    size_t pi = size_t(path[level - 1].idx);
    // The parent's entry for N takes N's new last key, and R's entry follows it; if the parent now
    // overflows, fixUpInsert splits it at the next level up.
    parent.setKey(pi, n.key(n.count() - 1), n.recs.back());
    parent.insertAt(pi + 1, r.key(r.count() - 1), r.recs.back(), r.off);
    parent.dirty = true;
    return;
  }
  corrupt();  // no cut fits: cannot happen with a consistent page
}

void TagImpl::fixUpInsert(std::vector<Step>& path, bool appended) {
  for (size_t level = path.size(); level-- > 0;) {
    Node& n = load(path[level].off);
    if (overflows(n)) {
      size_t before = path.size();
      split(path, level, appended);
      if (path.size() != before) return;  // a new root took both halves
      continue;
    }
    if (level == 0) return;
    Node& parent = load(path[level - 1].off);
    size_t pi = size_t(path[level - 1].idx);
    // A separator is rewritten only when its child's last entry differs from it.
    if (n.count() && (parent.recs[pi] != n.recs.back() ||
                      std::memcmp(parent.keyPtr(pi), n.keyPtr(n.count() - 1), g_.keyLen) != 0)) {
      parent.setKey(pi, n.key(n.count() - 1), n.recs.back());
      parent.dirty = true;
    }
  }
}

bool TagImpl::erase(std::string_view key, uint32_t rec) {
  BagImpl::WriteScope ws(bag_);
  const std::string k = normalize(key);
  std::vector<Step> path;
  if (!holds(findEntry(k, rec, &path), k, rec)) return false;
  Node& lf = load(path.back().off);
  size_t at = size_t(path.back().idx);
  lf.eraseAt(at);
  lf.dirty = true;
  bag_.touched();
  fixUpErase(path);
  ws.end();
  return true;
}

void TagImpl::fixUpErase(std::vector<Step>& path) {
  PageFile& pf = bag_.pages();
  // Covers every level below the root; the root is reshaped after the loop.
  for (size_t level = path.size(); level-- > 1;) {
    Node& n = load(path[level].off);
    Node& parent = load(path[level - 1].off);
    size_t pi = size_t(path[level - 1].idx);
    if (n.count() == 0) {  // an emptied page leaves the tree
      unlink(n);
      pf.freePage(n.off);
      // Its parent entry goes too; a parent emptied this way is removed at the next level up.
      parent.eraseAt(pi);
      parent.dirty = true;
      continue;
    }
    // Erasing the last entry lowers the child's last key, so the separator is refreshed.
    parent.setKey(pi, n.key(n.count() - 1), n.recs.back());
    parent.dirty = true;
    // Merge with the right sibling under the same parent when both fit one page.
    if (pi + 1 < parent.count()) {
      Node& r = load(parent.children[pi + 1]);
      if (r.leaf == n.leaf) {
        Node merged = n;
        merged.keys += r.keys;
        merged.recs.insert(merged.recs.end(), r.recs.begin(), r.recs.end());
        if (!n.leaf) merged.children.insert(merged.children.end(), r.children.begin(), r.children.end());
        merged.entryBytes = std::max(n.entryBytes, r.entryBytes);
        // A merge must leave room: the result may use at most three quarters of the leaf space in
        // bytes, or of the interior entry limit.
        int budget = n.leaf ? int(fmt::kLeafSpace) * 3 / 4 : interior::maxEntries(g_.keyLen) * 3 / 4;
        // Leaf size is counted at the entry width the merged entries need.
        int size = n.leaf ? leaf::usedBytes(merged, g_, leaf::neededEntryBytes(merged)) : int(merged.count());
        if (size <= budget) {
          n.keys.swap(merged.keys);
          n.recs.swap(merged.recs);
          n.children.swap(merged.children);
          n.entryBytes = merged.entryBytes;
          n.dirty = true;
          uint32_t roff = r.off;
          unlink(r);
          pf.freePage(roff);
          Node& p2 = load(path[level - 1].off);
          p2.eraseAt(pi + 1);
          // R's entry is dropped, and N's entry now covers up to R's last key.
          p2.setKey(pi, n.key(n.count() - 1), n.recs.back());
          p2.dirty = true;
        }
      }
    }
  }
  // Shrink the root: an interior root with one child hands the root over to it; an
  // interior root left with none becomes an empty leaf.
  for (int guard = 0; guard < kMaxDepth; ++guard) {
    Node& root = load(root_);
    if (root.leaf) break;
    if (root.count() == 0) {
      // Everything was erased: the old root page becomes an empty leaf.
      root.leaf = true;
      root.children.clear();
      root.entryBytes = fmt::kMinEntryBytes;
      root.left = root.right = fmt::kNoPage;
      root.dirty = true;
      break;
    }
    if (root.count() > 1) break;
    // A sole child is promoted: it becomes the root with no siblings, the old root page is freed
    // and the header is rewritten; the loop repeats through chains of single children.
    uint32_t child = root.children[0];
    Node& c = load(child);
    c.root = true;
    c.left = c.right = fmt::kNoPage;
    c.dirty = true;
    pf.freePage(root_);
    root_ = child;
    writeRoot();
  }
}

std::vector<uint32_t> TagImpl::allPages() {
  std::vector<uint32_t> out;
  uint32_t first = root_;
  const uint32_t limit = bag_.pages().pageCount();
  // Collects pages level by level: each level starts at its leftmost node and follows right links,
  // and the next level starts at that node's first child.
  for (int depth = 0; first != fmt::kNoPage; ++depth) {
    if (depth > kMaxDepth) corrupt();
    uint32_t off = first;
    Node& head = load(first);
    first = head.leaf ? fmt::kNoPage : (head.count() ? head.children.front() : fmt::kNoPage);
    while (off != fmt::kNoPage) {
      // More pages than the file holds means a link loops.
      if (out.size() > limit) corrupt();
      out.push_back(off);
      off = load(off).right;
    }
  }
  return out;
}

void TagImpl::clear() {
  BagImpl::WriteScope ws(bag_);
  std::vector<uint32_t> pages = allPages();
  PageFile& pf = bag_.pages();
  for (uint32_t off : pages)
    if (off != root_) pf.freePage(off);
  Node& root = load(root_);
  root.leaf = true;
  root.root = true;
  root.keys.clear();
  root.recs.clear();
  root.children.clear();
  root.entryBytes = fmt::kMinEntryBytes;
  root.left = root.right = fmt::kNoPage;
  root.dirty = true;
  bag_.touched();
  valid_ = false;
  ws.end();
}

}  // namespace xb::cdx
