// Raw 512-byte page I/O of one bag file, its free-page list and change counter, and the
// per-bag cache of decoded nodes (written back on flush).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "xbase/table/cdx/node.h"

namespace xb::cdx {

// Throws the bag's corruption error (DBFCDX/1012) naming the file and the tag.
[[noreturn]] void throwCorruption(const std::string& path, std::string_view tag);

class PageFile {
 public:
  PageFile(std::string path, int fd);  // takes ownership of FD
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // Closes the file (its locks end with it); returns 0 or the errno of close().
  [[nodiscard]] int close();
  const std::string& path() const { return path_; }
  uint64_t fileSize() const { return size_; }
  uint32_t pageCount() const { return uint32_t(size_ / fmt::kPageSize); }
  // True when OFF is a page boundary inside the file.
  bool isPage(uint32_t off) const;

  // Reads the page at OFF; corruption error naming CTX when it lies outside the file.
  void read(uint32_t off, uint8_t* buf, std::string_view ctx, uint32_t len = fmt::kPageSize) const;
  void write(uint32_t off, const uint8_t* buf, uint32_t len = fmt::kPageSize);
  void truncate(uint64_t size);

  // Free list and change counter (bag header bytes 4-11).
  uint32_t freeHead() const { return freeHead_; }
  uint32_t counter() const { return counter_; }
  // Re-reads bytes 4-11; true when another writer changed them since we last looked.
  bool refreshHeaderWords();
  void writeHeaderWords();
  void bumpCounter() { ++counter_; }
  void setFreeHead(uint32_t v) { freeHead_ = v; }

  // A tree page: from the free list first, else the end of the file.
  uint32_t allocPage(std::string_view ctx);
  // N contiguous pages at the end of the file (tag headers).
  uint32_t appendPages(int n);
  // Puts OFF at the head of the free list (first 4 bytes link on, rest zero).
  void freePage(uint32_t off);

  // Node cache.
  Node* cached(uint32_t off) {
    Recent& r = recent_[(off / fmt::kPageSize) & (kRecent - 1)];
    if (r.node && r.off == off) return r.node;
    auto it = nodes_.find(off);
    if (it == nodes_.end()) return nullptr;
    r = {off, it->second.get()};
    return r.node;
  }
  Node& adopt(std::unique_ptr<Node> n);
  void forget(uint32_t off) {
    Recent& r = recent_[(off / fmt::kPageSize) & (kRecent - 1)];
    if (r.off == off) r = {};
    nodes_.erase(off);
  }
  void dropCache() {
    clearRecent();
    nodes_.clear();
  }
  // Drops clean nodes when the cache has grown past its budget.
  void trimCache();
  void flushNodes();
  bool hasDirty() const;

 private:
  std::string path_;
  int fd_;
  uint64_t size_ = 0;
  uint32_t freeHead_ = 0;
  uint32_t counter_ = 0;
  std::unordered_map<uint32_t, std::unique_ptr<Node>> nodes_;
  // The nodes found last, by page number: every seek and skip goes through the root and
  // the same few interior pages, found here without a look in the map. An entry never
  // outlives its node (forget, drop, trim and replacement clear it).
  struct Recent {
    uint32_t off = 0;
    Node* node = nullptr;
  };
  static constexpr size_t kRecent = 256;
  Recent recent_[kRecent] = {};
  void clearRecent() {
    for (Recent& r : recent_) r = {};
  }
};

}  // namespace xb::cdx
