// The B-tree of one tag: seek with prefix keys, skip both ways, top and bottom, insert with
// node splits, erase with merges, and the cursor kept in the tag's logical order.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table/cdx/bag.h"
#include "xbase/table/cdx/node.h"

namespace xb::cdx {

class BagImpl;

class TagImpl final : public Tag {
 public:
  TagImpl(BagImpl& bag, TagInfo info, uint32_t headerOff, uint32_t root);

  const TagInfo& info() const override { return info_; }
  Bag& bag() override;
  bool goTop() override;
  bool goBottom() override;
  bool skip(int dir) override;
  bool seek(std::string_view key, bool last = false) override;
  bool seek(std::string_view key, bool last, SeekMode mode) override;
  bool gotoEntry(std::string_view key, uint32_t rec) override;
  bool valid() const override { return valid_; }
  uint32_t recno() const override { return curRec_; }
  std::string_view key() const override { return curKey_; }
  uint64_t keyCount() override;
  void insert(std::string_view key, uint32_t rec) override;
  bool erase(std::string_view key, uint32_t rec) override;
  void setKeyType(char keyType) override;

  uint32_t headerOffset() const { return hdrOff_; }
  uint32_t root() const { return root_; }
  void setRoot(uint32_t r) { root_ = r; }
  // The tag was written anew at HEADEROFF (zap): forget the cursor.
  void relocate(uint32_t headerOff, uint32_t root) {
    hdrOff_ = headerOff;
    root_ = root;
    valid_ = false;
  }
  const KeyGeom& geom() const { return g_; }
  // Every page of the tree (for dropping the tag), bounded by the file's page count.
  std::vector<uint32_t> allPages();
  // Makes the tree one empty root leaf (keeps the root page, frees the others).
  void clear();
  // Plain ascending walk of every (key, record), bounded by the file's page count.
  void walk(const std::function<void(std::string_view, uint32_t)>& f);

 private:
  struct Pos {
    uint32_t leaf = 0;
    int idx = 0;
    bool end = true;
  };
  struct Step {
    uint32_t off;
    int idx;
  };
  Node& load(uint32_t off);
  template <class P> Pos findFirst(P notBefore, std::vector<Step>* path = nullptr);
  // First position at or after (K, REC); PATH gets the descent when given.
  Pos findEntry(std::string_view k, uint32_t rec, std::vector<Step>* path = nullptr);
  bool holds(Pos p, std::string_view k, uint32_t rec);
  Pos firstPos();
  Pos lastPos();
  Pos next(Pos p);
  Pos prev(Pos p);
  void setCursor(Pos p);
  // Re-finds the cursor after the tree changed; EXACT tells whether its entry still exists.
  Pos restore(bool& exact);
  bool seekImpl(std::string_view key, bool last, SeekMode mode);
  std::string normalize(std::string_view key) const;
  void writeRoot();
  void fixUpInsert(std::vector<Step>& path, bool appended);
  void fixUpErase(std::vector<Step>& path);
  void split(std::vector<Step>& path, size_t level, bool appended);
  bool overflows(const Node& n) const;
  void linkRight(Node& n, Node& r);
  void unlink(Node& n);
  [[noreturn]] void corrupt() const;

  BagImpl& bag_;
  TagInfo info_;
  uint32_t hdrOff_;
  uint32_t root_;
  KeyGeom g_;
  // Cursor
  bool valid_ = false;
  uint32_t leafOff_ = 0;
  int idx_ = 0;
  std::string curKey_;
  uint32_t curRec_ = 0;
  uint64_t gen_ = 0;
};

}  // namespace xb::cdx
