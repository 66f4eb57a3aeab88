/*
 * Reads and writes an FPT memo file: a header, then memos stored as an 8-byte block header
 * (big-endian type and length) followed by the text, each found at block number times block size.
 * write() gives the old memo's blocks back to an in-memory list of free runs, merging neighbours.
 * It then takes the new memo from the smallest run that fits, or from the next-free block at the
 * end of the file. Last it stores the list in two pages, bumps a counter and rewrites the header.
 * In shared mode the header and list are reread under a one-byte lock at each write, so other
 * users' changes are seen. CompactWriter lays memos out one after another and writes the header
 * last.
 */
#include "xbase/table/fpt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/table/dbf_format.h"

namespace xb {

namespace {

// Block size, next-free block and memo lengths are big-endian. Free-list entries, page offsets and
// the counter are little-endian (le32/putLe32).
uint32_t be32(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
void putBe32(void* p, uint32_t v) {
  auto* b = static_cast<unsigned char*>(p);
  b[0] = uint8_t(v >> 24); b[1] = uint8_t(v >> 16); b[2] = uint8_t(v >> 8); b[3] = uint8_t(v);
}
uint32_t le32(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
void putLe32(void* p, uint32_t v) {
  auto* b = static_cast<unsigned char*>(p);
  b[0] = uint8_t(v); b[1] = uint8_t(v >> 8); b[2] = uint8_t(v >> 16); b[3] = uint8_t(v >> 24);
}

// Holds the memo lock (byte 0 of the file) for one write in shared mode.
class MemoLock {
 public:
  // The lock is taken here and released in the destructor, so it covers the whole write even when
  // that write throws. An unlock failure goes to deferFailure because a destructor must not throw.
  MemoLock(OsFile& f, bool on) : f_(f), on_(on) {
    if (on_) f_.lock(fpt::kMemoLockOffset, 1, true);
  }
  ~MemoLock() {
    if (!on_) return;
    if (const int e = f_.unlock(fpt::kMemoLockOffset, 1))
      deferFailure(std::make_exception_ptr(lockError(f_.path(), e)));
  }
 private:
  OsFile& f_;
  bool on_;
};

// The 1024-byte header of an empty memo file: next free block, block size, signatures.
std::string freshHeader(uint32_t blockSize, uint32_t nextFree) {
  std::string h(fpt::kHeaderSize, '\0');
  putBe32(&h[fpt::kOffNextFree], nextFree);
  putBe32(&h[fpt::kOffBlockSize], blockSize);
  std::memcpy(&h[fpt::kOffSignature], "Harbour", 7);
  std::memcpy(&h[fpt::kOffFlexSignature], "FlexFile3\x03", 10);
  return h;
}

// The first block past the header, rounded up: a 1024-byte header with 64-byte blocks gives 16;
// with 100-byte blocks, (1024 + 99) / 100 = 11.
uint32_t firstBlock(uint32_t blockSize) { return (fpt::kHeaderSize + blockSize - 1) / blockSize; }

}  // namespace

void MemoFile::corrupt() const {
  throw corruption(file_.path());
}

std::unique_ptr<MemoFile> MemoFile::open(const std::string& path, bool shared, bool readonly) {
  auto m = std::unique_ptr<MemoFile>(new MemoFile());
  int err = m->file_.open(path, shared, readonly);
  // A conflicting lock held by another user sets NETERR and yields nullptr instead of an error; a
  // missing file is reported as DOS error 2.
  if (err == EWOULDBLOCK) {
    rt().netErr = true;
    return nullptr;
  }
  if (err != 0) throw openError(1002, path, err == ENOENT ? 2 : err);
  m->shared_ = shared;
  m->readonly_ = readonly;
  m->readHeader();
  return m;
}

void MemoFile::create(const std::string& path, uint32_t blockSize) {
  OsFile f;
  int err = f.create(path);
  if (err != 0) throw tableCreateError(path, err);
  std::string h = freshHeader(blockSize, firstBlock(blockSize));
  f.writeAt(0, h.data(), h.size());
  if (const int e = f.close()) throw writeError(path, e);
}

void MemoFile::readHeader() {
  header_.assign(fpt::kHeaderSize, '\0');
  // Fewer than 8 bytes means there is no usable header. A header that is short but longer than
  // that keeps zeros in the bytes that were not read.
  if (file_.readAt(0, header_.data(), header_.size()) < 8) corrupt();
  blockSize_ = be32(&header_[fpt::kOffBlockSize]);
  // A block size of 0 would make every later division by blockSize_ fail.
  if (blockSize_ == 0 || blockSize_ > 65536) corrupt();
  nextFree_ = be32(&header_[fpt::kOffNextFree]);
  revPage_ = le32(&header_[fpt::kOffReversePage]);
  freePage_ = le32(&header_[fpt::kOffFreePage]);
  counter_ = le32(&header_[fpt::kOffCounter]);
}

// The whole 1024 bytes as read are written back with only these four fields replaced, so all other
// header bytes are kept.
void MemoFile::writeHeader() {
  putBe32(&header_[fpt::kOffNextFree], nextFree_);
  putLe32(&header_[fpt::kOffReversePage], revPage_);
  putLe32(&header_[fpt::kOffFreePage], freePage_);
  putLe32(&header_[fpt::kOffCounter], counter_);
  file_.writeAt(0, header_.data(), header_.size());
}

std::string MemoFile::read(uint32_t block) {
  if (block == 0) return {};
  int64_t off = int64_t(block) * blockSize_;
  int64_t size = file_.size();
  unsigned char hdr[8];
  // The memo must start past the header and leave room for its 8-byte block header; its length is
  // taken from bytes 4..7, and the type in bytes 0..3 is not checked.
  if (off < fpt::kHeaderSize || off + 8 > size || file_.readAt(off, hdr, 8) != 8) corrupt();
  uint32_t len = be32(hdr + 4);
  // No sound memo is longer than the longest text the runtime holds; a claim beyond it or
  // beyond the file (a damaged or sparse file) is never allocated.
  if (int64_t(len) > size - off - 8 || len > kMaxTextLength) corrupt();
  std::string out(len, '\0');
  if (file_.readAt(off + 8, out.data(), len) != len) corrupt();
  return out;
}

uint32_t MemoFile::blocksOf(uint32_t block) {
  unsigned char hdr[8];
  int64_t off = int64_t(block) * blockSize_;
  if (file_.readAt(off, hdr, 8) != 8) corrupt();
  uint64_t len = be32(hdr + 4);
  // Blocks taken by the memo and its 8-byte header, rounded up: length 100 with 64-byte blocks
  // gives (8 + 100 + 63) / 64 = 2. The 64-bit sum cannot overflow.
  return uint32_t((8 + len + blockSize_ - 1) / blockSize_);
}

void MemoFile::loadFreeList() {
  free_.clear();
  if (freePage_ == 0) return;
  std::string page(8 + fpt::kPageDataLen, '\0');
  if (file_.readAt(freePage_, page.data(), page.size()) < 10) corrupt();
  // The free page holds a 16-bit little-endian word equal to 4 * items + 3, then one 8-byte entry
  // (offset, size in bytes) per item from byte 10: a word of 11 means two items, and a word below
  // 3 means an empty list.
  uint16_t word = uint16_t(uint8_t(page[8]) | (uint8_t(page[9]) << 8));
  if (word < 3) return;
  size_t items = (word - 3) / 4;
  if (items > size_t(fpt::kMaxFreeItems)) corrupt();
  for (size_t i = 0; i < items; ++i) {
    const char* p = &page[10 + i * 8];
    Run r{le32(p), le32(p + 4)};
    // Each entry must be whole blocks and non-empty, or the file is treated as damaged.
    if (r.offset % blockSize_ || r.size % blockSize_ || r.size == 0) corrupt();
    free_.push_back(r);
  }
}

void MemoFile::storeFreeList() {
  std::sort(free_.begin(), free_.end(), [](const Run& a, const Run& b) {
    return a.size != b.size ? a.size < b.size : a.offset < b.offset;
  });
  if (free_.size() > size_t(fpt::kMaxFreeItems)) free_.resize(fpt::kMaxFreeItems);  // the rest is lost, as in the engine
  uint32_t pageBlocks = (8 + fpt::kPageDataLen + blockSize_ - 1) / blockSize_;
  if (free_.empty()) {
    if (freePage_ == 0) return;
    // Pages standing at the end of the file are released with the list.
    uint32_t fp = freePage_ / blockSize_, rp = revPage_ / blockSize_;
    // Both pages are dropped only when they sit side by side at the very end of the file. Example:
    // with pageBlocks 8, pages at blocks 100 and 108 and nextFree 116, nextFree becomes 100.
    // Otherwise an empty list is still written into the existing pages.
    if (std::max(fp, rp) + pageBlocks == nextFree_ && std::min(fp, rp) + pageBlocks == std::max(fp, rp)) {
      nextFree_ = std::min(fp, rp);
      freePage_ = revPage_ = 0;
      return;
    }
  }
  if (freePage_ == 0) {
    // New pages are appended at the end of the file, the free page first and the reverse page
    // right after it; their positions are kept as byte offsets.
    freePage_ = nextFree_ * blockSize_;
    revPage_ = (nextFree_ + pageBlocks) * blockSize_;
    nextFree_ += 2 * pageBlocks;
  }
  std::string page(8 + fpt::kPageDataLen, char(fpt::kPageFill));
  std::string rev;
  putBe32(&page[0], fpt::kTypeFreePage);
  putBe32(&page[4], fpt::kPageDataLen);
  // The inverse of loadFreeList's (word - 3) / 4.
  uint16_t word = uint16_t(free_.size() * 4 + 3);
  page[8] = char(word & 0xFF);
  page[9] = char(word >> 8);
  // The reverse page copies the page header and count, then stores every entry with size and
  // offset swapped.
  rev = page;
  for (size_t i = 0; i < free_.size(); ++i) {
    putLe32(&page[10 + i * 8], free_[i].offset);
    putLe32(&page[14 + i * 8], free_[i].size);
    putLe32(&rev[10 + i * 8], free_[i].size);
    putLe32(&rev[14 + i * 8], free_[i].offset);
  }
  file_.writeAt(freePage_, page.data(), page.size());
  file_.writeAt(revPage_, rev.data(), rev.size());
}

void MemoFile::freeRun(uint32_t block, uint32_t blocks) {
  uint32_t start = block, end = block + blocks;
  // Merge with neighbouring free runs.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < free_.size(); ++i) {
      uint32_t rs = free_[i].offset / blockSize_, re = rs + free_[i].size / blockSize_;
      if (re == start || rs == end) {
        start = std::min(start, rs);
        end = std::max(end, re);
        free_.erase(free_.begin() + long(i));
        merged = true;
        break;
      }
    }
  }
  // A freed run that reaches the end of the file moves the end back instead of being listed.
  if (end == nextFree_) {
    nextFree_ = start;
    return;
  }
  free_.push_back(Run{start * blockSize_, (end - start) * blockSize_});
  unsigned char hdr[8];
  putBe32(hdr, fpt::kTypeFreeRun);
  // The free-run header records the run's bytes minus its own 8.
  putBe32(hdr + 4, (end - start) * blockSize_ - 8);
  file_.writeAt(int64_t(start) * blockSize_, hdr, 8);
}

uint32_t MemoFile::allocate(uint32_t blocks) {
  // Sorting by size, then offset, makes the first fitting run the smallest one that fits, the
  // lowest among equals.
  std::sort(free_.begin(), free_.end(), [](const Run& a, const Run& b) {
    return a.size != b.size ? a.size < b.size : a.offset < b.offset;
  });
  for (size_t i = 0; i < free_.size(); ++i) {
    if (free_[i].size >= blocks * blockSize_) {
      uint32_t block = free_[i].offset / blockSize_;
      // Blocks are taken from the front of the run. Example: a 320-byte run at byte 1280 asked for
      // 2 blocks of 64 gives block 20 and leaves 192 bytes at 1408, whose free-run header is
      // rewritten.
      free_[i].offset += blocks * blockSize_;
      free_[i].size -= blocks * blockSize_;
      if (free_[i].size == 0) {
        free_.erase(free_.begin() + long(i));
      } else {
        unsigned char hdr[8];
        putBe32(hdr, fpt::kTypeFreeRun);
        putBe32(hdr + 4, free_[i].size - 8);
        file_.writeAt(free_[i].offset, hdr, 8);
      }
      return block;
    }
  }
  uint32_t block = nextFree_;
  nextFree_ += blocks;
  return block;
}

uint32_t MemoFile::write(uint32_t oldBlock, std::string_view data) {
  if (readonly_) throw readOnly(file_.path());
  if (oldBlock == 0 && data.empty()) return 0;  // nothing to free or write: the file is untouched
  MemoLock lock(file_, shared_);
  // Other users may have moved the end of the file or changed the list, so the header is reread
  // under the lock before the list is loaded.
  if (shared_) readHeader();
  loadFreeList();
  // Kept so the file can be shortened if freeing moved its end back.
  uint32_t oldNext = nextFree_;
  if (oldBlock != 0) {
    int64_t off = int64_t(oldBlock) * blockSize_;
    // The old block is checked against the header and the file size before its length is read.
    if (off < fpt::kHeaderSize || off + 8 > file_.size()) corrupt();
    freeRun(oldBlock, blocksOf(oldBlock));
  }
  uint32_t block = 0;
  if (!data.empty()) {
    uint64_t bytes = 8 + uint64_t(data.size());
    // Example: 100 bytes of text take 108 bytes, which is 2 blocks of 64.
    uint32_t blocks = uint32_t((bytes + blockSize_ - 1) / blockSize_);
    block = allocate(blocks);
    std::string buf(8 + data.size(), '\0');
    putBe32(&buf[0], fpt::kTypeText);
    putBe32(&buf[4], uint32_t(data.size()));
    std::memcpy(&buf[8], data.data(), data.size());
    int64_t off = int64_t(block) * blockSize_;
    file_.writeAt(off, buf.data(), buf.size());
    // One filler byte at the last byte of the last block makes the file reach a whole-block
    // boundary.
    if (bytes % blockSize_ != 0) {
      char f = char(fpt::kFiller);
      file_.writeAt(off + int64_t(blocks) * blockSize_ - 1, &f, 1);
    }
  }
  storeFreeList();
  ++counter_;
  writeHeader();
  // The file is shortened only when its end moved back during this write and no free-list pages
  // remain.
  if (nextFree_ < oldNext && freePage_ == 0) {
    int64_t end = int64_t(nextFree_) * blockSize_;
    if (file_.size() > end) file_.truncate(end);
  }
  return block;
}

MemoFile::CompactWriter::CompactWriter(const std::string& path, uint32_t blockSize)
    : blockSize_(blockSize), next_(firstBlock(blockSize)) {
  int err = file_.create(path);
  if (err != 0) throw tableCreateError(path, err);
}

uint32_t MemoFile::CompactWriter::add(std::string_view memo) {
  if (memo.empty()) return 0;
  std::string buf(8, '\0');
  putBe32(&buf[0], fpt::kTypeText);
  putBe32(&buf[4], uint32_t(memo.size()));
  buf.append(memo);
  uint32_t block = next_;
  file_.writeAt(int64_t(block) * blockSize_, buf.data(), buf.size());
  // next_ moves on by whole blocks, but nothing is written into the gap, so the file ends right
  // after the last memo's bytes.
  next_ += uint32_t((buf.size() + blockSize_ - 1) / blockSize_);
  return block;
}

void MemoFile::CompactWriter::finish() {
  std::string h = freshHeader(blockSize_, next_);
  file_.writeAt(0, h.data(), h.size());
  if (const int e = file_.close()) throw writeError(file_.path(), e, "close");
}

void MemoFile::close() {
  if (const int e = file_.close()) throw writeError(file_.path(), e, "close");
}

void MemoFile::zap() {
  std::string path = file_.path();
  // A fresh header with the current block size is written, then read back so that nextFree_, the
  // page offsets and the counter are reset along with the list.
  file_.truncate(0);
  std::string h = freshHeader(blockSize_, firstBlock(blockSize_));
  file_.writeAt(0, h.data(), h.size());
  readHeader();
  free_.clear();
}

}  // namespace xb
