/*
 * Page I/O for one bag file through the platform file layer. The file size is tracked in memory,
 * so pages claimed at the end count as inside the file before they are written. The free-list head
 * and change counter mirror header bytes 4-11 and reach disk only through writeHeaderWords.
 * Decoded nodes sit in a map keyed by page offset, with a direct-mapped slot array in front. Edits
 * mark nodes dirty and flushNodes encodes and writes them; trimming and freeing drop nodes without
 * writing them.
 */
#include "xbase/table/cdx/page.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "xbase/core/error.h"
#include "xbase/platform/platform.h"
#include "xbase/table/cdx/interior.h"
#include "xbase/table/cdx/leaf_codec.h"

namespace xb::cdx {
namespace {
// Counted in nodes, not bytes: once more than 32768 nodes are cached, trimCache drops every clean
// one at once.
constexpr size_t kCacheBudget = 1u << 15;  // decoded nodes kept before clean ones are dropped
}

void throwCorruption(const std::string& path, std::string_view tag) {
  throw corruption(path, std::string(tag));
}

PageFile::PageFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {
  int64_t bytes = 0;
  // When the size query fails, size_ stays 0, so read and isPage refuse every offset until a write
  // extends it.
  if (files().size(fd_, bytes) == 0) size_ = uint64_t(bytes);
}

PageFile::~PageFile() { (void)close(); }  // the pages were written (and checked) at flush

int PageFile::close() {
  if (fd_ < 0) return 0;
  // The descriptor is marked closed before close() runs, so a later call, such as the
  // destructor's, returns 0 even when this one failed.
  return files().close(std::exchange(fd_, -1));
}

bool PageFile::isPage(uint32_t off) const {
  return off % fmt::kPageSize == 0 && uint64_t(off) + fmt::kPageSize <= size_;
}

void PageFile::read(uint32_t off, uint8_t* buf, std::string_view ctx, uint32_t len) const {
  // Only OFF must be page-aligned; LEN may be shorter than a page, as in allocPage's 4-byte link
  // read.
  if (off % fmt::kPageSize != 0 || uint64_t(off) + len > size_) throwCorruption(path_, ctx);
  size_t got = 0;
  if (const int err = files().readAt(fd_, off, buf, len, got)) throw readError(path_, err, std::string(ctx));
  // Allocated but not yet on disk (header pages are written at once, so rare).
  if (got < len) std::memset(buf + got, 0, len - got);
}

void PageFile::write(uint32_t off, const uint8_t* buf, uint32_t len) {
  if (const int err = files().writeAt(fd_, off, buf, len)) throw writeError(path_, err);
  if (uint64_t(off) + len > size_) size_ = uint64_t(off) + len;
}

void PageFile::truncate(uint64_t size) {
  if (const int err = files().truncate(fd_, int64_t(size))) throw writeError(path_, err);
  size_ = size;
}

bool PageFile::refreshHeaderWords() {
  uint8_t b[8];
  size_t got = 0;
  if (const int err = files().readAt(fd_, fmt::kHdrFreeHead, b, 8, got)) throw readError(path_, err);
  if (got != 8) throwCorruption(path_, "");
  // The free head is read little-endian and the counter big-endian.
  uint32_t head = fmt::get32(b), cnt = fmt::get32be(b + 4);
  bool changed = head != freeHead_ || cnt != counter_;
  freeHead_ = head;
  counter_ = cnt;
  if (changed) {  // another writer may have grown the file
    int64_t bytes = 0;
    // max keeps pages claimed by appendPages but not yet written from falling outside the file.
    if (files().size(fd_, bytes) == 0) size_ = std::max<uint64_t>(size_, uint64_t(bytes));
  }
  return changed;
}

void PageFile::writeHeaderWords() {
  uint8_t b[8];
  fmt::put32(b, freeHead_);
  fmt::put32be(b + 4, counter_);
  write(fmt::kHdrFreeHead, b, 8);
}

uint32_t PageFile::allocPage(std::string_view ctx) {
  if (freeHead_ != 0) {
    uint32_t off = freeHead_;
    uint8_t link[4];
    read(off, link, ctx, 4);
    uint32_t next = fmt::get32(link);
    // The link is checked before it becomes the head, so a bad free list fails here and not on a
    // later allocation; 0 ends the list.
    if (next != 0 && !isPage(next)) throwCorruption(path_, ctx);
    freeHead_ = next;
    return off;
  }
  return appendPages(1);
}

uint32_t PageFile::appendPages(int n) {
  // The pages are claimed now and written by whoever fills them (a read before that sees
  // zeros, as a read past the end of the file does).
  uint32_t off = uint32_t((size_ + fmt::kPageSize - 1) / fmt::kPageSize * fmt::kPageSize);
  size_ = uint64_t(off) + uint64_t(n) * fmt::kPageSize;
  return off;
}

void PageFile::freePage(uint32_t off) {
  // The cached node goes first so a later flush cannot write it over the free-list link.
  forget(off);
  uint8_t page[fmt::kPageSize] = {};
  fmt::put32(page, freeHead_);
  write(off, page);
  freeHead_ = off;
}

Node& PageFile::adopt(std::unique_ptr<Node> n) {
  Node& ref = *n;
  // Slots are shared by page number modulo 256: pages 3 and 259 both use slot 3.
  Recent& r = recent_[(ref.off / fmt::kPageSize) & (kRecent - 1)];
  if (r.off == ref.off) r = {};  // a node replaced under the same page
  nodes_[ref.off] = std::move(n);
  return ref;
}

void PageFile::trimCache() {
  if (nodes_.size() <= kCacheBudget) return;
  // Slots point at nodes the map owns, so they are cleared before any node is erased.
  clearRecent();
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (!it->second->dirty) it = nodes_.erase(it);
    else ++it;
  }
}

bool PageFile::hasDirty() const {
  for (auto& [off, n] : nodes_)
    if (n->dirty) return true;
  return false;
}

void PageFile::flushNodes() {
  std::vector<Node*> dirty;
  for (auto& [off, n] : nodes_)
    if (n->dirty) dirty.push_back(n.get());
  std::sort(dirty.begin(), dirty.end(), [](Node* a, Node* b) { return a->off < b->off; });
  uint8_t page[fmt::kPageSize];
  for (Node* n : dirty) {
    if (n->leaf) leaf::encode(*n, KeyGeom{n->keyLen, n->fill}, page);
    else interior::encode(*n, page);
    write(n->off, page);
    n->dirty = false;
  }
}

}  // namespace xb::cdx
