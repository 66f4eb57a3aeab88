/*
 * Builds a tag's B-tree bottom-up from a sorted KeySorter in one pass. Builder keeps one open node
 * per level: leaves fill until the next key no longer fits, and interior nodes fill to their
 * maximum entry count. Each closed node posts its last key up one level, creating that level when
 * needed. Finished pages collect in PageSink and are written only at the end, in offset order.
 */
#include "xbase/table/cdx/builder.h"

#include <algorithm>
#include <array>
#include <map>

#include "xbase/table/cdx/interior.h"
#include "xbase/table/cdx/leaf_codec.h"

namespace xb::cdx {
namespace {

// Collects finished pages and writes them in offset order, contiguous runs at once.
class PageSink {
 public:
  explicit PageSink(PageFile& pf) : pf_(pf) {}
  // std::map's operator[] value-initializes a new page, so its bytes start at zero.
  uint8_t* page(uint32_t off) { return pages_[off].data(); }
  void flush() {
    std::vector<uint8_t> run;
    uint32_t runStart = 0;
    for (auto& [off, p] : pages_) {
      // Pages are visited by ascending offset. A gap ends the current run: pages at 1024, 1536 and
      // 3072 become one 1024-byte write and one 512-byte write.
      if (!run.empty() && runStart + run.size() != off) {
        pf_.write(runStart, run.data(), uint32_t(run.size()));
        run.clear();
      }
      if (run.empty()) runStart = off;
      run.insert(run.end(), p.begin(), p.end());
    }
    if (!run.empty()) pf_.write(runStart, run.data(), uint32_t(run.size()));
    pages_.clear();
  }

 private:
  PageFile& pf_;
  std::map<uint32_t, std::array<uint8_t, fmt::kPageSize>> pages_;
};

struct Builder {
  PageFile& pf;
  const KeyGeom& g;
  std::string_view ctx;
  PageSink sink;
  int leafEntryBytes;
  std::vector<Node> levels;  // levels[0] the current leaf, then one open interior node per level
  int leafUsed = 0;

  Node fresh(bool leaf, uint32_t left) {
    Node n;
    n.leaf = leaf;
    n.keyLen = g.keyLen;
    n.fill = g.fill;
    n.entryBytes = leafEntryBytes;
    n.left = left;
    // The page is allocated when the node is opened, not when it is emitted, so allocation order
    // follows the order in which nodes are opened.
    n.off = pf.allocPage(ctx);
    return n;
  }

  void emit(const Node& n) {
    if (n.leaf) leaf::encode(n, g, sink.page(n.off));
    else interior::encode(n, sink.page(n.off));
  }

  // Posts the last entry of a closed node at level L-1 into level L.
  void post(size_t L, std::string_view key, uint32_t rec, uint32_t child) {
    // A level appears only when the first node below it closes.
    if (L == levels.size()) levels.push_back(fresh(false, fmt::kNoPage));
    if (int(levels[L].count()) == interior::maxEntries(g.keyLen)) {
      Node next = fresh(false, levels[L].off);
      levels[L].right = next.off;
      emit(levels[L]);
      Node closed = std::move(levels[L]);
      levels[L] = std::move(next);
      // Closing a full node may cascade upward through further levels.
      post(L + 1, closed.key(closed.count() - 1), closed.recs.back(), closed.off);
    }
    Node& n = levels[L];
    n.keys.append(key);
    n.recs.push_back(rec);
    n.children.push_back(child);
  }

  void add(const uint8_t* key, uint32_t rec) {
    Node& lf = levels[0];
    const uint8_t* prev = lf.count() ? lf.keyPtr(lf.count() - 1) : nullptr;
    int cost = leaf::keyCost(prev, key, g, leafEntryBytes);
    // The count check lets the first key into an empty leaf whatever its cost.
    if (lf.count() && leafUsed + cost > int(fmt::kLeafSpace)) {
      Node next = fresh(true, lf.off);
      lf.right = next.off;
      emit(lf);
      Node closed = std::move(lf);
      levels[0] = std::move(next);
      post(1, closed.key(closed.count() - 1), closed.recs.back(), closed.off);
      // The new leaf's first key has no predecessor, so its cost is measured again.
      cost = leaf::keyCost(nullptr, key, g, leafEntryBytes);
      leafUsed = 0;
    }
    Node& cur = levels[0];
    cur.keys.append(reinterpret_cast<const char*>(key), g.keyLen);
    cur.recs.push_back(rec);
    leafUsed += cost;
  }

  uint32_t finish() {
    // The size is re-read on every pass because post may push a higher level.
    for (size_t L = 0; L < levels.size(); ++L) {
      Node& n = levels[L];
      // The topmost open node becomes the root. With one leaf, that leaf is the root, even when
      // empty.
      if (L + 1 == levels.size()) {
        n.root = true;
        emit(n);
        break;
      }
      emit(n);
      Node closed = std::move(levels[L]);
      post(L + 1, closed.key(closed.count() - 1), closed.recs.back(), closed.off);
    }
    sink.flush();
    return levels.back().off;
  }
};

}  // namespace

uint32_t buildTree(PageFile& pf, const KeyGeom& g, KeySorter& keys, uint32_t maxRec,
                   std::string_view ctx) {
  keys.finish();
  // Leaf entry width must cover the highest record actually sorted.
  maxRec = std::max(maxRec, keys.maxRec());
  Builder b{pf, g, ctx, PageSink(pf), leaf::entryBytesFor(maxRec, g.keyLen), {}, 0};
  b.levels.push_back(b.fresh(true, fmt::kNoPage));
  const uint8_t* key;
  uint32_t rec;
  while (keys.next(key, rec)) b.add(key, rec);
  return b.finish();
}

}  // namespace xb::cdx
