/*
 * Walks every tree in a bag's file bytes, level by level, and records the first structural fault
 * as text. checkBag flushes the bag, reads the whole file and marks the header pages as used. It
 * then runs Checker::tree on the directory tree and on each tag's tree, and follows the free list
 * last. All of these share one set of used pages, so a page reached twice or also free is caught.
 * Checker keeps only the first failure message; later failures return false without replacing it.
 */
#include "tree_check.h"

#include <cstring>
#include <set>
#include <vector>

#include "exp_file.h"
#include "xbase/table/cdx/format.h"
#include "xbase/table/cdx/interior.h"
#include "xbase/table/cdx/leaf_codec.h"
#include "xbase/table/cdx/tag.h"

namespace cdxtest {
namespace fmt = xb::cdx::fmt;
using xb::cdx::KeyGeom;
using xb::cdx::Node;

namespace {

// bytes is the whole file, used holds every page offset claimed so far, and err is the first
// failure or empty.
struct Checker {
  std::string bytes;
  std::set<uint32_t> used;
  std::string err;

  const uint8_t* page(uint32_t off) {
    // A page must start on a 512-byte boundary and lie wholly in the file: offset 1024 in a
    // 1500-byte file fails because 1536 > 1500.
    if (off % 512 || off + 512 > bytes.size()) return nullptr;
    return reinterpret_cast<const uint8_t*>(bytes.data()) + off;
  }
  bool fail(const std::string& what) {
    if (err.empty()) err = what;
    return false;
  }

  bool tree(const std::string& name, uint32_t root, const KeyGeom& g) {
    const std::string at = name + ": ";
    // level holds one depth's pages left to right; the children gathered in below, in order,
    // become the next level.
    std::vector<uint32_t> level{root};
    // The walk stops with "too deep" after 32 levels.
    for (int depth = 0; depth < 32; ++depth) {
      std::vector<uint32_t> below;
      // Key order is carried across pages, not reset per page, so it is checked over the whole
      // leaf level, including page boundaries.
      std::string prevKey;
      uint32_t prevRec = 0;
      bool first = true;
      bool levelLeaf = false;
      for (size_t i = 0; i < level.size(); ++i) {
        uint32_t off = level[i];
        const uint8_t* p = page(off);
        if (!p) return fail(at + "page outside the file");
        if (!used.insert(off).second) return fail(at + "page used twice " + std::to_string(off));
        Node n;
        n.off = off;
        n.keyLen = g.keyLen;
        n.fill = g.fill;
        bool isLeaf = fmt::get16(p) & fmt::kAttrLeaf;
        // The first page sets the level's kind; any page of the other kind means leaves sit at
        // different depths.
        if (i == 0) levelLeaf = isLeaf;
        else if (isLeaf != levelLeaf) return fail(at + "leaves on different depths");
        bool ok = isLeaf ? xb::cdx::leaf::decode(p, g, n) : xb::cdx::interior::decode(p, g.keyLen, n);
        if (!ok) return fail(at + "undecodable page " + std::to_string(off));
        // Only the single depth-0 page may carry the root bit.
        if (n.root != (depth == 0)) return fail(at + "root bit wrong at " + std::to_string(off));
        // Each page must link to its neighbours in this level; the ends link to kNoPage.
        uint32_t wantLeft = i ? level[i - 1] : fmt::kNoPage;
        uint32_t wantRight = i + 1 < level.size() ? level[i + 1] : fmt::kNoPage;
        if (n.left != wantLeft || n.right != wantRight)
          return fail(at + "sibling links wrong at " + std::to_string(off));
        // Only a root leaf may be empty, which is the tree of a tag with no keys.
        if (n.count() == 0 && !(depth == 0 && isLeaf)) return fail(at + "empty page in the tree");
        if (isLeaf) {
          uint8_t again[512];
          // Decoding and re-encoding must give the same 512 bytes, so any difference in free bytes
          // or compression fails.
          xb::cdx::leaf::encode(n, g, again);
          if (std::memcmp(again, p, 512) != 0)
            return fail(at + "leaf not in canonical form at " + std::to_string(off));
          for (size_t k = 0; k < n.count(); ++k) {
            std::string key(n.key(k));
            // Entries rise strictly by key, then record: an equal key needs a larger record, and a
            // repeated (key, record) fails.
            if (!first && (key < prevKey || (key == prevKey && n.recs[k] <= prevRec)))
              return fail(at + "entries out of order at " + std::to_string(off));
            first = false;
            prevKey = key;
            prevRec = n.recs[k];
          }
        } else {
          for (size_t k = 0; k < n.count(); ++k) {
            below.push_back(n.children[k]);
            // The child is decoded here only to compare it with its parent entry; it is walked
            // again on the next level, where used catches a shared child.
            const uint8_t* c = page(n.children[k]);
            if (!c) return fail(at + "child outside the file");
            Node cn;
            cn.keyLen = g.keyLen;
            cn.fill = g.fill;
            bool cl = fmt::get16(c) & fmt::kAttrLeaf;
            if (!(cl ? xb::cdx::leaf::decode(c, g, cn) : xb::cdx::interior::decode(c, g.keyLen, cn)) ||
                cn.count() == 0)
              return fail(at + "bad child");
            // Interior entry k must equal the last key and record of child k.
            if (std::memcmp(cn.keyPtr(cn.count() - 1), n.keyPtr(k), g.keyLen) != 0 ||
                cn.recs.back() != n.recs[k])
              return fail(at + "interior entry is not its child's last entry at " + std::to_string(off));
          }
        }
      }
      // A level that added no children was the leaf level, so the tree is complete.
      if (below.empty()) return true;
      level = below;
    }
    return fail(at + "too deep");
  }
};

}  // namespace

std::string checkBag(xb::cdx::Bag& bag) {
  bag.flush();
  Checker c;
  c.bytes = readFile(bag.path());
  const uint8_t* hdr = c.page(0);
  if (!hdr) return "no header";
  // The bag header takes the first two 512-byte pages.
  c.used.insert(0);
  c.used.insert(512);
  // The directory tree gets its key length from the header and blank fill.
  c.tree("directory", fmt::get32(hdr), KeyGeom{fmt::get16(hdr + fmt::kHdrKeyLen), ' '});
  for (size_t i = 0; i < bag.tagCount(); ++i) {
    auto& t = dynamic_cast<xb::cdx::TagImpl&>(bag.tag(i));
    uint32_t h = t.headerOffset();
    // Each tag header also takes two pages, h and h + 512.
    c.used.insert(h);
    c.used.insert(h + 512);
    const uint8_t* th = c.page(h);
    if (!th) return "tag header outside the file";
    c.tree(t.info().name, fmt::get32(th), t.geom());
  }
  // Free pages: linked from the header, never part of a tree.
  uint32_t f = fmt::get32(hdr + fmt::kHdrFreeHead);
  // A zero link ends the list. n is bounded by the file's page count, so a cyclic list is reported
  // broken. The walk is skipped once a tree has failed.
  for (size_t n = 0; f != 0 && c.err.empty(); ++n) {
    if (n > c.bytes.size() / 512 || !c.page(f)) return "free list broken";
    if (!c.used.insert(f).second) return "free page " + std::to_string(f) + " is in use";
    f = fmt::get32(c.page(f));
  }
  return c.err;
}

}  // namespace cdxtest
