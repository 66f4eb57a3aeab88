// A DBF table file: header and field descriptors, records read and written one at a time
// (never the whole table), the header and end-of-file byte kept as the engine keeps them,
// and the record, file and append locks of shared use.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/core/value.h"
#include "xbase/table/fpt.h"
#include "xbase/table/os_file.h"

namespace xb {

// A field as dbCreate takes it: type letter C N F D L M I B Y T @ + = ^ Q.
struct FieldSpec {
  std::string name;
  char type = 'C';
  int len = 0;
  int dec = 0;
};

// A field as the table stores it.
struct FieldInfo {
  std::string name;        // upper case
  char type = 'C';         // as stored (Y is stored as I 8,4; T of 8 bytes as @)
  uint16_t len = 0;
  uint8_t dec = 0;
  uint8_t flags = 0;
  uint32_t offset = 0;     // inside the record (the deletion flag is byte 0)
  int varBit = -1;         // Q: bit of the length marker in _NullFlags
  bool hidden = false;     // _NullFlags
};

class DbfTable {
 public:
  // Opens PATH (an exact path). Missing: DBFCDX/1001 Open error (DOS Error 2). Damaged:
  // DBFCDX/1012 Corruption detected. In use elsewhere in a conflicting mode: nullptr and
  // NETERR set, no error. The memo file is opened with it when the table has memo fields.
  static std::unique_ptr<DbfTable> open(const std::string& path, bool shared, bool readonly);
  // Creates PATH (and its .fpt when a memo field is present), replacing existing files.
  // Throws DBFCDX/1004 on failure, BASE argument errors for invalid field specs.
  static void create(const std::string& path, const std::vector<FieldSpec>& fields);
  ~DbfTable();
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  const std::string& path() const { return file_.path(); }
  bool shared() const { return shared_; }
  bool readonly() const { return readonly_; }
  const std::vector<FieldInfo>& fields() const { return fields_; }
  int fieldCount() const { return visibleFields_; }
  int fieldIndex(std::string_view name) const;  // case-blind; -1 when none
  uint16_t recordLength() const { return recLen_; }
  uint16_t headerLength() const { return hdrLen_; }
  uint8_t version() const { return uint8_t(header_[0]); }
  const std::string& headerBytes() const { return header_; }
  MemoFile* memo() { return memo_.get(); }

  // Records in the table: from the file size (shared: measured again on each call).
  uint32_t recCount();
  // The count as last measured (no file-size check): enough while moving inside it.
  uint32_t knownCount() const { return count_; }
  // Reads record REC into BUF (recordLength bytes). False when REC is beyond the file.
  // Sequential reads come from a read-ahead window while nobody else can change the records
  // (exclusive use, or our file lock held); shared use without it reads the file each time.
  bool read(uint32_t rec, char* buf) {
    uint32_t at = rec - cacheFirst_;
    if (at < cacheCount_ && pendFirst_ == 0 && windowUsable()) {
      std::memcpy(buf, cache_.data() + size_t(at) * recLen_, recLen_);
      return true;
    }
    return readSlow(rec, buf);
  }
  // Record REC's bytes inside the read-ahead window without copying them; nullptr when the
  // window does not hold it or may not be used. Valid until the next read of this table.
  const char* peek(uint32_t rec) const {
    uint32_t at = rec - cacheFirst_;
    if (at < cacheCount_ && pendFirst_ == 0 && windowUsable()) return cache_.data() + size_t(at) * recLen_;
    return nullptr;
  }
  void write(uint32_t rec, const char* buf);
  // Shared use: lets a reader that needs no lock (a report, an export) take sequential
  // records from the read-ahead window as well: what it reads is the records as they were
  // when the window was filled, as a lock-free read of each one would be a moment earlier.
  // The window is dropped when this process writes a shared table or takes a lock here,
  // and is filled anew from the file whenever the walk leaves it.
  void setReadAhead(bool on) {
    readAhead_ = on;
    invalidateCache();
  }
  bool readAhead() const { return readAhead_; }
  // Appends BUF as a new record and returns its number (0 when the new record cannot be
  // locked in shared use). Auto-increment fields get their next value here. Shared: under
  // the append lock, count and counters taken from the file, the header rewritten at once,
  // the new record locked (the others released).
  // Exclusive use may DEFER the write: the caller then writes the record (write()) before
  // anything else touches the table.
  uint32_t append(char* buf, bool defer = false);
  // A blank record: spaces, zero bytes for binary fields.
  void blankRecord(char* buf);
  void zap();
  void pack(const std::vector<uint32_t>& keep);  // records to keep, in order (exclusive)
  void flush();   // writes pending header changes (exclusive appends are written at close)
  void close();

  // Production-bag state: chooses the lock offsets and the header flag byte.
  void setProductionBag(bool on);
  bool productionBag() const { return prodBag_; }

  // Locks (no-ops returning true when exclusive).
  bool lockRecord(uint32_t rec, bool releaseOthers);
  void unlockRecord(uint32_t rec);
  bool lockFile();
  void unlockAll();
  bool isLocked(uint32_t rec) const { return !shared_ || fileLocked_ || locks_.count(rec) != 0; }
  bool fileLocked() const { return fileLocked_; }
  std::vector<uint32_t> lockList() const { return {locks_.begin(), locks_.end()}; }
  void lockHeader();   // waits
  void unlockHeader();
  // Releases a byte range; DBFCDX/1038 Lock error naming the table when the system fails it.
  void release(int64_t start, int64_t len);

 private:
  DbfTable() = default;
  void parseHeader(int64_t fileSize);
  void writeHeader(uint32_t count);
  void writeDescriptors();
  int64_t recordLockOffset(uint32_t rec) const;
  void takeAutoIncrement(char* buf);
  [[noreturn]] void corrupt() const;
  bool readSlow(uint32_t rec, char* buf);
  bool fillWindow(uint32_t rec);
  void invalidateCache() {
    cacheFirst_ = cacheCount_ = 0;
    for (Block& b : blocks_) b.count = 0;
  }
  // A record reached by a jump close to the one before it, from a block read around it.
  const char* fromBlock(uint32_t rec) const;
  const char* readBlock(uint32_t rec);
  bool windowUsable() const {
    return !shared_ || fileLocked_ || (readAhead_ && cacheGen_ == sharedWrites_);
  }
  // Writes to shared tables by this process: another opening of the same file may hold
  // the old bytes in its window.
  static inline uint64_t sharedWrites_ = 0;
  bool pending(uint32_t rec) const {
    return pendFirst_ && rec >= pendFirst_ && rec < pendFirst_ + pend_.size() / recLen_;
  }
  void writePending();

  OsFile file_;
  std::unique_ptr<MemoFile> memo_;
  bool shared_ = false, readonly_ = false;
  bool prodBag_ = false;
  bool appended_ = false;     // exclusive appends not yet reflected in the header
  bool descChanged_ = false;  // auto-increment counters moved
  std::string header_;        // the whole header as read (32 + descriptors + terminator)
  std::vector<FieldInfo> fields_;
  int visibleFields_ = 0;
  uint16_t hdrLen_ = 0, recLen_ = 0;
  uint32_t count_ = 0;
  std::set<uint32_t> locks_;
  bool fileLocked_ = false;
  // Exclusive use: a window of records read ahead for sequential scans.
  std::vector<char> cache_;
  uint32_t cacheFirst_ = 0, cacheCount_ = 0;
  uint32_t lastRead_ = 0;     // the last record read outside the window
  size_t window_ = 64 * 1024; // bytes the next window fill reads
  bool readAhead_ = false;    // shared use: window allowed without the file lock
  std::vector<char> blank_;   // the blank record, once made
  uint64_t cacheGen_ = 0;     // sharedWrites_ when the window was filled
  // Blocks of records read for jumps that stay close together: a walk through an order
  // whose records lie near each other in the file (the rows of one key group, the sales of
  // one point of sale), a relation that follows the file's order. Each jump near the last
  // one reads the block around it once, and the next records it meets there come from
  // memory; far jumps still read their one record. Direct-mapped by block number.
  struct Block {
    uint32_t first = 0, count = 0;  // records held (count 0: empty)
    uint64_t gen = 0;               // sharedWrites_ when read
    std::vector<char> bytes;
  };
  static constexpr size_t kBlocks = 8;
  Block blocks_[kBlocks];
  // Exclusive use: appended records gathered and written in one go.
  std::vector<char> pend_;
  uint32_t pendFirst_ = 0;
};

}  // namespace xb
