/*
 * Reads, writes, locks and creates dBASE-style tables: a header of fixed fields and field
 * descriptors, then fixed-length records, with a memo file opened beside the table when a memo
 * field exists. open and parseHeader check the header and compute field offsets and the record
 * count from the file size. readSlow serves a record from the pending appends, a read-ahead
 * window, a ring of blocks around recent jumps, or one direct read, and write keeps those copies
 * in step with the file. An exclusive table keeps appends in memory until writePending or flush,
 * while a shared one locks the header and the new record and raises the count at once. Lock byte
 * offsets depend on the production-bag flag, so setProductionBag moves any locks already held to
 * the new layout.
 */
#include "xbase/table/dbf.h"

#include <algorithm>
#include <exception>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/platform.h"
#include "xbase/table/dbf_format.h"
#include "xbase/table/field.h"
#include "xbase/table/path.h"

namespace xb {

namespace {

// Little-endian read; each byte goes through uint8_t so a byte above 0x7F is not sign-extended.
// Bytes 0x08 0x02 give 0x0208 = 520.
uint16_t le16(const char* p) { return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8)); }
uint32_t le32(const char* p) {
  return uint32_t(uint8_t(p[0])) | (uint32_t(uint8_t(p[1])) << 8) | (uint32_t(uint8_t(p[2])) << 16) |
         (uint32_t(uint8_t(p[3])) << 24);
}
// The inverse of le16 and le32: the low byte is stored first.
void put16(char* p, uint16_t v) { p[0] = char(v & 0xFF); p[1] = char(v >> 8); }
void put32(char* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF); }

// Only these version bytes are accepted; parseHeader treats any other as corruption.
bool knownVersion(uint8_t v) {
  switch (v) {
    case 0x03: case 0xF5: case 0x83: case 0x87: case 0xE5: case 0x30: case 0x31: case 0x32:
    case 0x06: case 0x86: case 0xE6: case 0xF6: case 0x07: case 0x04: case 0x05: case 0x8B: case 0x8E:
      return true;
    default:
      return false;
  }
}

// Types stored as binary bytes rather than text: blankRecord zero-fills them and create flags them
// kFieldBinary.
bool binaryType(char t) {
  return t == 'I' || t == 'B' || t == 'Y' || t == 'T' || t == '@' || t == '+' || t == '=' || t == '^';
}

// A 'B' field is a memo only at length 10; an 8-byte 'B' is a binary field.
bool isMemoType(char t, uint16_t len) { return t == 'M' || t == 'G' || t == 'P' || (t == 'B' && len == 10); }

// kCacheBytes caps both the growing read-ahead window and the pending-append buffer.
constexpr size_t kCacheBytes = 64 * 1024;
constexpr size_t kSmallWindow = 4 * 1024;
// A table this small, reached by jumps (an order's walk, a relation), is read whole once.
constexpr size_t kWholeTable = 2 * 1024 * 1024;
// Records read for a jump: the block around it when it lands within kNear bytes of the
// jump before, so that a dense stretch costs one read per block.
constexpr size_t kBlockBytes = 32 * 1024;
// With recLen 100, kNear is 8192 bytes, so a jump counts as near when it lands within 8192/100 + 1
// = 82 records of the last read.
constexpr size_t kNear = kBlockBytes / 4;

}  // namespace

[[noreturn]] void DbfTable::corrupt() const {
  throw corruption(file_.path());
}

// close can throw; a destructor must not, so failures are dropped here.
DbfTable::~DbfTable() {
  try {
    close();
  } catch (...) {
  }
}

// A lock conflict is not an exception: NETERR is set and nullptr returned. Any other failure
// throws error 1001, with ENOENT reported as 2.
std::unique_ptr<DbfTable> DbfTable::open(const std::string& path, bool shared, bool readonly) {
  auto t = std::unique_ptr<DbfTable>(new DbfTable());
  int err = t->file_.open(path, shared, readonly);
  if (err == EWOULDBLOCK) {
    rt().netErr = true;
    return nullptr;
  }
  if (err != 0)
    throw openError(1001, path, err == ENOENT ? 2 : err);
  t->shared_ = shared;
  t->readonly_ = readonly;
  t->parseHeader(t->file_.size());
  bool hasMemo = std::any_of(t->fields_.begin(), t->fields_.end(),
                             [](const FieldInfo& f) { return isMemoType(f.type, f.len); });
  if (hasMemo) {
    // The memo file is looked up case-blind; when it is not found, the plain name is passed on and
    // MemoFile::open decides.
    std::string mp = path::replaceExtension(path, ".fpt");
    std::string real = path::findCaseBlind(mp);
    t->memo_ = MemoFile::open(real.empty() ? mp : real, shared, readonly);
    if (!t->memo_) return nullptr;  // NETERR set
  }
  rt().netErr = false;
  return t;
}

void DbfTable::parseHeader(int64_t size) {
  blank_.clear();
  char h[dbf::kHeaderSize];
  if (size < dbf::kHeaderSize || file_.readAt(0, h, sizeof h) != sizeof h) corrupt();
  if (!knownVersion(uint8_t(h[dbf::kOffVersion]))) corrupt();
  hdrLen_ = le16(h + dbf::kOffHeaderLen);
  recLen_ = le16(h + dbf::kOffRecordLen);
  // The header must hold more than its fixed part (at least the descriptor end byte) and must fit
  // in the file.
  if (hdrLen_ < dbf::kHeaderSize + 1 || recLen_ < 1 || hdrLen_ > size) corrupt();
  header_.assign(hdrLen_, '\0');
  if (file_.readAt(0, header_.data(), hdrLen_) != hdrLen_) corrupt();
  fields_.clear();
  uint32_t offset = 1;
  int nullBits = 0;
  // Descriptors are read until the end byte or until no whole descriptor is left in the header.
  for (int pos = dbf::kHeaderSize; pos + dbf::kDescriptorSize <= hdrLen_; pos += dbf::kDescriptorSize) {
    const char* d = header_.data() + pos;
    if (uint8_t(d[0]) == dbf::kDescriptorEnd) break;
    FieldInfo f;
    size_t n = strnlen(d, 11);
    f.name = upper(std::string_view(d, n));
    f.type = d[dbf::kFdType];
    f.len = uint8_t(d[dbf::kFdLen]);
    f.dec = uint8_t(d[dbf::kFdDec]);
    f.flags = uint8_t(d[dbf::kFdFlags]);
    // A 'C' length uses the decimals byte as its high byte: len 10 and dec 1 give 10 | 256 = 266
    // characters.
    if (f.type == 'C') {
      f.len = uint16_t(f.len | (f.dec << 8));
      f.dec = 0;
    }
    if (f.len == 0 || f.name.empty()) corrupt();
    switch (f.type) {
      case 'C': case 'N': case 'F': case 'D': case 'L': case 'M': case 'I': case 'B': case 'Y':
      case 'T': case '@': case '+': case '=': case '^': case 'Q': case 'G': case 'P': case 'V':
      case '0':
        break;
      default:
        corrupt();
    }
    if ((f.type == 'D' && f.len != 8 && f.len != 3 && f.len != 4) || (f.type == 'L' && f.len != 1) ||
        (f.type == 'I' && f.len != 1 && f.len != 2 && f.len != 3 && f.len != 4 && f.len != 8) ||
        (f.type == 'B' && f.len != 8 && f.len != 10) || ((f.type == '@' || f.type == '=' || f.type == '^') && f.len != 8) ||
        (f.type == 'T' && f.len != 4 && f.len != 8) || (f.type == '+' && f.len != 4) ||
        (f.type == 'M' && f.len != 4 && f.len != 10))
      corrupt();
    // Each 'Q' field records its own bit in the null-flags field; a nullable field also uses a
    // bit, but its index is not kept.
    if (f.type == 'Q') f.varBit = nullBits++;
    else if (f.flags & dbf::kFieldNullable) ++nullBits;
    f.hidden = f.type == '0' || (f.flags & dbf::kFieldHidden);
    // Offsets start at 1, after the deletion byte. Fields of 10 and 8 bytes sit at offsets 1 and
    // 11, and the record must then be exactly 19 bytes.
    f.offset = offset;
    offset += f.len;
    fields_.push_back(std::move(f));
  }
  if (fields_.empty() || offset != recLen_) corrupt();
  // The records the header counts must all be in the file (the 0x1A end byte may be
  // missing): a shorter file lost records at its end. Every writer grows the file before it
  // raises the count, so the size is taken after the header was read: a table another
  // workstation is appending to is never short. A count below what the file holds is the
  // append in progress, or a writer that died before raising it: the size wins, as before.
  size = file_.size();
  // Overflow-safe in 64 bits: the header count times the record length must fit in the file as
  // measured now.
  if (int64_t(hdrLen_) + int64_t(le32(header_.data() + dbf::kOffRecCount)) * recLen_ > size) corrupt();
  // Hidden fields (the _NullFlags bit field) are never visible to programs; keep them last.
  std::stable_partition(fields_.begin(), fields_.end(), [](const FieldInfo& f) { return !f.hidden; });
  visibleFields_ = int(std::count_if(fields_.begin(), fields_.end(), [](const FieldInfo& f) { return !f.hidden; }));
  // The record count is a 32-bit word: a file beyond what it can count is no sound table.
  if ((size - hdrLen_) / recLen_ > int64_t(UINT32_MAX)) corrupt();
  // The count comes from the size, not the header; integer division drops a partial record at the
  // end.
  count_ = uint32_t((size - hdrLen_) / recLen_);
  prodBag_ = false;
}

// The name is upper-cased, right-trimmed and cut to 10 characters. Only the visible fields are
// searched; they come first after the stable_partition. Returns -1 when no field matches.
int DbfTable::fieldIndex(std::string_view name) const {
  std::string n = upper(rtrimView(name));
  if (n.size() > 10) n.resize(10);
  for (int i = 0; i < visibleFields_; ++i)
    if (fields_[i].name == n) return i;
  return -1;
}

// On a shared table others may append, so the count is measured again from the file size on each
// call.
uint32_t DbfTable::recCount() {
  if (shared_) {
    int64_t size = file_.size();
    count_ = size > hdrLen_ ? uint32_t((size - hdrLen_) / recLen_) : 0;
  }
  return count_;
}

// Loads the read-ahead window starting at REC; false when REC is not in the file.
bool DbfTable::fillWindow(uint32_t rec) {
  // The window holds at least one record and never reaches past count_. With a 4096-byte window
  // and recLen 100 it holds 40 records; with count_ 30 and rec 25 it holds 6. cacheCount_ counts
  // only the bytes actually read.
  size_t per = std::max<size_t>(1, window_ / recLen_);
  uint32_t n = uint32_t(std::min<uint64_t>(per, uint64_t(count_) - rec + 1));
  cache_.resize(size_t(n) * recLen_);
  size_t got = file_.readAt(hdrLen_ + int64_t(rec - 1) * recLen_, cache_.data(), cache_.size());
  cacheFirst_ = rec;
  cacheCount_ = uint32_t(got / recLen_);
  cacheGen_ = sharedWrites_;
  return cacheCount_ != 0;
}

// blocks_ is a ring of kBlocks slots indexed by block number. Because the subtraction is unsigned,
// a rec below first also fails the count test. On a shared table, a block is used only under a
// file lock or when no write has happened since it was read.
const char* DbfTable::fromBlock(uint32_t rec) const {
  const uint32_t per = uint32_t(std::max<size_t>(1, kBlockBytes / recLen_));
  const Block& b = blocks_[((rec - 1) / per) % kBlocks];
  if (rec - b.first < b.count && (!shared_ || fileLocked_ || b.gen == sharedWrites_))
    return b.bytes.data() + size_t(rec - b.first) * recLen_;
  return nullptr;
}

// Reads the whole aligned block that holds REC. With per = 32768/100 = 327, rec 400 lies in the
// block that starts at record 328. Returns nullptr when the read came up short of REC.
const char* DbfTable::readBlock(uint32_t rec) {
  const uint32_t per = uint32_t(std::max<size_t>(1, kBlockBytes / recLen_));
  const uint32_t first = (rec - 1) / per * per + 1;
  Block& b = blocks_[((rec - 1) / per) % kBlocks];
  const uint32_t n = uint32_t(std::min<uint64_t>(per, uint64_t(count_) - first + 1));
  b.bytes.resize(size_t(n) * recLen_);
  size_t got = file_.readAt(hdrLen_ + int64_t(first - 1) * recLen_, b.bytes.data(), b.bytes.size());
  b.first = first;
  b.count = uint32_t(got / recLen_);
  b.gen = sharedWrites_;
  return fromBlock(rec);
}

bool DbfTable::readSlow(uint32_t rec, char* buf) {
  // Record 0 never exists.
  if (rec == 0) return false;
  // Cached reads are used only when no other writer can change records unseen: the table is
  // exclusive or locked, or read-ahead was asked for.
  if (!shared_ || fileLocked_ || readAhead_) {
    if (shared_ && !windowUsable()) invalidateCache();
    // Others may have appended since the count was last measured.
    if (rec > count_ && (!shared_ || rec > recCount())) return false;
    // Appends not yet written exist only in memory and must be served from there.
    if (pending(rec)) {
      std::memcpy(buf, pend_.data() + size_t(rec - pendFirst_) * recLen_, recLen_);
      return true;
    }
    if (rec < cacheFirst_ || rec >= cacheFirst_ + cacheCount_) {
      if (const char* p = fromBlock(rec)) {
        std::memcpy(buf, p, recLen_);
        lastRead_ = rec;
        return true;
      }
      // A window pays only for a walk in record order; a jump (an order's walk, a GOTO)
      // reads the one record, or the whole of a small table.
      // The window grows while the walk goes on in record order.
      if (cacheCount_ == 0 || rec == cacheFirst_ + cacheCount_) {
        window_ = std::min(window_ * 2, kCacheBytes);
      } else if (rec == lastRead_ + 1) {
        window_ = kSmallWindow;
      } else if (uint64_t(count_) * recLen_ <= kWholeTable) {
        window_ = kWholeTable;
        lastRead_ = rec;
        if (fillWindow(1) && rec < cacheFirst_ + cacheCount_) {
          std::memcpy(buf, cache_.data() + size_t(rec - cacheFirst_) * recLen_, recLen_);
          return true;
        }
        // When the whole-table read came up short of REC, the record is read on its own.
        return file_.readAt(hdrLen_ + int64_t(rec - 1) * recLen_, buf, recLen_) == recLen_;
      } else {
        // The distance is measured both ways from the last read. Only a nearby jump pays for a
        // block read.
        const bool near = (rec > lastRead_ ? rec - lastRead_ : lastRead_ - rec) <= kNear / recLen_ + 1;
        lastRead_ = rec;
        if (near)
          if (const char* p = readBlock(rec)) {
            std::memcpy(buf, p, recLen_);
            return true;
          }
        return file_.readAt(hdrLen_ + int64_t(rec - 1) * recLen_, buf, recLen_) == recLen_;
      }
      lastRead_ = rec;
      if (!fillWindow(rec)) return false;
    }
    std::memcpy(buf, cache_.data() + size_t(rec - cacheFirst_) * recLen_, recLen_);
    return true;
  }
  // A shared, unlocked table without read-ahead reads the record straight from the file every
  // time.
  return file_.readAt(hdrLen_ + int64_t(rec - 1) * recLen_, buf, recLen_) == recLen_;
}

void DbfTable::write(uint32_t rec, const char* buf) {
  if (readonly_) throw readOnly(file_.path());
  // A record still pending is changed in memory only; it reaches the file with the other pending
  // appends.
  if (pending(rec)) {
    std::memcpy(pend_.data() + size_t(rec - pendFirst_) * recLen_, buf, recLen_);
    return;
  }
  file_.writeAt(hdrLen_ + int64_t(rec - 1) * recLen_, buf, recLen_);
  if (shared_) ++sharedWrites_;
  // The window and any block holding REC are updated in place, so cached reads see the new bytes.
  // fromBlock hands out a const pointer into a block this table owns.
  if (rec >= cacheFirst_ && rec < cacheFirst_ + cacheCount_)
    std::memcpy(cache_.data() + size_t(rec - cacheFirst_) * recLen_, buf, recLen_);
  if (const char* p = fromBlock(rec)) std::memcpy(const_cast<char*>(p), buf, recLen_);
}

// The blank record is made once and kept in blank_; parseHeader empties blank_, so a new header
// builds it again.
void DbfTable::blankRecord(char* buf) {
  // Made once per opening: every APPEND BLANK starts from it.
  if (blank_.size() == recLen_) {
    std::memcpy(buf, blank_.data(), recLen_);
    return;
  }
  std::memset(buf, ' ', recLen_);
  for (auto& f : fields_) {
    // Binary types, 'Q', the null-flags field, 'V' and 4-byte memos are zero-filled; all other
    // bytes stay blanks.
    bool zero = binaryType(f.type) || f.type == 'Q' || f.type == '0' || f.type == 'V' ||
                (f.type == 'M' && f.len == 4);
    if (zero) std::memset(buf + f.offset, 0, f.len);
    if (f.type == 'Q' && f.varBit >= 0) {
      // An empty variable-length value: length 0 in the last byte, marker bit set.
      for (auto& nf : fields_)
        if (nf.type == '0') buf[nf.offset + f.varBit / 8] |= char(1 << (f.varBit % 8));
    }
  }
  blank_.assign(buf, buf + recLen_);
}

// Auto-increment fields take the next value kept in their descriptor, which moves on by
// the descriptor's step.
void DbfTable::takeAutoIncrement(char* buf) {
  // Each '+' field finds its descriptor by name in header_, writes the stored next value into the
  // record, and advances it by the step (a step of 0 counts as 1). descChanged_ makes writeHeader
  // write the descriptors too.
  for (auto& f : fields_) {
    if (f.type != '+') continue;
    for (int pos = dbf::kHeaderSize; pos + dbf::kDescriptorSize <= hdrLen_; pos += dbf::kDescriptorSize) {
      char* d = header_.data() + pos;
      if (uint8_t(d[0]) == dbf::kDescriptorEnd) break;
      if (upper(std::string_view(d, strnlen(d, 11))) != f.name) continue;
      uint32_t next = le32(d + dbf::kFdAutoNext);
      uint8_t step = uint8_t(d[dbf::kFdAutoStep]);
      put32(buf + f.offset, next);
      put32(d + dbf::kFdAutoNext, next + (step ? step : 1));
      descChanged_ = true;
    }
  }
}

uint32_t DbfTable::append(char* buf, bool defer) {
  bool autoInc = std::any_of(fields_.begin(), fields_.end(), [](const FieldInfo& f) { return f.type == '+'; });
  if (readonly_) throw readOnly(file_.path());
  if (!shared_) {
    (void)defer;  // appended records wait in memory and reach the file together
    uint32_t rec = count_ + 1;
    if (autoInc) takeAutoIncrement(buf);
    // The pending buffer is written out once it reaches 64 KiB; the next record then starts a new
    // run at pendFirst_.
    if (pend_.size() >= kCacheBytes) writePending();
    if (pend_.empty()) pendFirst_ = rec;
    pend_.insert(pend_.end(), buf, buf + recLen_);
    ++count_;
    appended_ = true;
    return rec;
  }
  // The header lock keeps two users from taking the same record number. That number comes from the
  // file size, not from count_.
  lockHeader();
  uint32_t rec;
  try {
    rec = recCount() + 1;
    // The new record is locked before it is written (other record locks released).
    if (!lockRecord(rec, true)) {
      // When the new record cannot be locked, nothing is written and 0 is returned, with the
      // header unlocked.
      unlockHeader();
      return 0;
    }
    if (autoInc) {
      // Other users move the counters too: take them from the file.
      if (file_.readAt(0, header_.data(), hdrLen_) != hdrLen_) corrupt();
      takeAutoIncrement(buf);
    }
    // The record is written before the header count is raised, the order parseHeader relies on
    // when it checks the size.
    file_.writeAt(hdrLen_ + int64_t(rec - 1) * recLen_, buf, recLen_);
    ++sharedWrites_;
    count_ = rec;
    writeHeader(rec);
  } catch (...) {
    // The header is unlocked without letting an unlock failure replace the original exception.
    deferFailures([this] { unlockHeader(); });
    throw;
  }
  unlockHeader();
  return rec;
}

void DbfTable::writeHeader(uint32_t count) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // Only the fixed part of the header is written unless the descriptors changed, as with
  // auto-increment counters.
  header_[dbf::kOffYear] = char(tm.tm_year);  // years since 1900, as the engine writes them
  header_[dbf::kOffMonth] = char(tm.tm_mon + 1);
  header_[dbf::kOffDay] = char(tm.tm_mday);
  put32(&header_[dbf::kOffRecCount], count);
  uint8_t flags = uint8_t(header_[dbf::kOffTableFlags]);
  // The production-bag bit follows prodBag_ and is set or cleared on every header write.
  flags = prodBag_ ? (flags | dbf::kFlagProductionBag) : (flags & ~dbf::kFlagProductionBag);
  header_[dbf::kOffTableFlags] = char(flags);
  if (descChanged_) {
    file_.writeAt(0, header_.data(), header_.size());
    descChanged_ = false;
  } else {
    file_.writeAt(0, header_.data(), dbf::kHeaderSize);
  }
}

void DbfTable::writePending() {
  if (pend_.empty()) return;
  file_.writeAt(hdrLen_ + int64_t(pendFirst_ - 1) * recLen_, pend_.data(), pend_.size());
  pend_.clear();
  pendFirst_ = 0;
}

void DbfTable::flush() {
  writePending();
  // For exclusive appends, the header gets the final count, an end mark is placed after the last
  // record, and the file is cut just past it.
  if (!shared_ && appended_ && !readonly_) {
    writeHeader(count_);
    char eof = char(dbf::kEofMark);
    int64_t end = hdrLen_ + int64_t(count_) * recLen_;
    file_.writeAt(end, &eof, 1);
    file_.truncate(end + 1);
    appended_ = false;
  }
}

void DbfTable::close() {
  if (!file_.isOpen()) return;
  flush();
  // Counters moved by shared appends are saved with the count measured now.
  if (descChanged_ && !readonly_) writeHeader(recCount());
  // Closing drops every lock of the file anyway: a failed unlock or close is reported once
  // both files are closed.
  std::exception_ptr first;
  // Failures from unlocking, closing the memo and closing the file are collected; the first is
  // rethrown only after both files are closed.
  try {
    unlockAll();
  } catch (...) {
    first = std::current_exception();
  }
  locks_.clear();
  fileLocked_ = false;
  if (memo_) {
    try {
      memo_->close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
    memo_.reset();
  }
  if (const int e = file_.close(); e != 0 && !first)
    first = std::make_exception_ptr(writeError(file_.path(), e, "close"));
  if (first) std::rethrow_exception(first);
}

// Pending appends and caches are dropped first, so nothing older can be written or read after the
// file is cut back to its header and end mark.
void DbfTable::zap() {
  pend_.clear();
  pendFirst_ = 0;
  invalidateCache();
  count_ = 0;
  appended_ = false;
  writeHeader(0);
  char eof = char(dbf::kEofMark);
  file_.writeAt(hdrLen_, &eof, 1);
  file_.truncate(hdrLen_ + 1);
  if (memo_) memo_->zap();
}

// KEEP lists the record numbers to keep. Each kept record moves to the next position from 1, so
// with KEEP ascending no record is overwritten before it is read.
void DbfTable::pack(const std::vector<uint32_t>& keep) {
  writePending();
  std::vector<char> buf(recLen_);
  // The memo file is rewritten with the kept records' memos only, in record order.
  std::vector<const FieldInfo*> memoFields;
  for (const auto& f : fields_)
    if (isMemoField(f)) memoFields.push_back(&f);
  // Memos are copied into a new file with the same block size, and each record gets its new block
  // number. The new file then replaces the old one and is reopened.
  if (memo_ && !memoFields.empty()) {
    std::string mp = memo_->path();
    MemoFile::CompactWriter w(mp + ".pack", memo_->blockSize());
    uint32_t out = 0;
    for (uint32_t rec : keep) {
      if (!read(rec, buf.data())) continue;
      ++out;
      for (const FieldInfo* f : memoFields) setMemoBlock(*f, buf.data(), w.add(memo_->read(memoBlock(*f, buf.data()))));
      write(out, buf.data());
    }
    w.finish();
    memo_.reset();
    if (const int err = files().rename(mp + ".pack", mp)) throw writeError(mp, err);
    memo_ = MemoFile::open(mp, shared_, readonly_);
    count_ = out;
  } else {
    uint32_t out = 0;
    for (uint32_t rec : keep) {
      if (!read(rec, buf.data())) continue;
      ++out;
      // Without memos, a record already in its place is not written again.
      if (out != rec) write(out, buf.data());
    }
    count_ = out;
  }
  invalidateCache();
  appended_ = false;
  writeHeader(count_);
  char eof = char(dbf::kEofMark);
  int64_t end = hdrLen_ + int64_t(count_) * recLen_;
  file_.writeAt(end, &eof, 1);
  file_.truncate(end + 1);
}

// The two states lock different bytes: locks already held move to the new layout, so that
// others keep seeing them and a later unlock finds them.
void DbfTable::setProductionBag(bool on) {
  if (on == prodBag_) return;
  // With no locks held, or on a table not shared, only the flag changes.
  if (!shared_ || !file_.isOpen() || (locks_.empty() && !fileLocked_)) {
    prodBag_ = on;
    return;
  }
  // Every lock is released under the old layout, then the file lock and each record lock are taken
  // again under the new one.
  std::set<uint32_t> held = locks_;
  bool file = fileLocked_;
  unlockAll();
  prodBag_ = on;
  if (file) lockFile();
  for (uint32_t r : held) lockRecord(r, false);
}

// A production-bag table counts down from kLockBaseB by record number. Otherwise the lock byte is
// kLockBaseA plus the record's file offset: with hdrLen 290 and recLen 100, record 3 locks
// kLockBaseA + 490.
int64_t DbfTable::recordLockOffset(uint32_t rec) const {
  if (prodBag_) return dbf::kLockBaseB - int64_t(rec);
  return dbf::kLockBaseA + hdrLen_ + int64_t(rec - 1) * recLen_;
}

bool DbfTable::lockRecord(uint32_t rec, bool releaseOthers) {
  if (!shared_) return true;
  // Other record locks are released; their bytes are unlocked only when no file lock covers them.
  // REC stays in the set if it was already held.
  if (releaseOthers) {
    for (uint32_t r : locks_)
      if (r != rec && !fileLocked_) release(recordLockOffset(r), 1);
    bool had = locks_.count(rec) != 0;
    locks_.clear();
    if (had) locks_.insert(rec);
  }
  // A record already held, or one covered by the file lock, needs no new lock byte.
  if (fileLocked_ || locks_.count(rec)) {
    locks_.insert(rec);
    return true;
  }
  if (!file_.lock(recordLockOffset(rec), 1, false)) return false;
  locks_.insert(rec);
  // The record may have changed before the lock was taken, so cached copies are dropped.
  if (readAhead_) invalidateCache();  // the locked record is read again from the file
  return true;
}

void DbfTable::unlockRecord(uint32_t rec) {
  if (!shared_ || !locks_.count(rec)) return;
  if (!fileLocked_) release(recordLockOffset(rec), 1);
  locks_.erase(rec);
}

bool DbfTable::lockFile() {
  if (!shared_) return true;
  if (fileLocked_) return true;
  // Record locks are given up first, because the file lock covers them.
  for (uint32_t r : locks_) release(recordLockOffset(r), 1);
  locks_.clear();
  int64_t start = prodBag_ ? dbf::kFileLockStartB : dbf::kFileLockStartA;
  int64_t len = prodBag_ ? dbf::kFileLockLenB : dbf::kFileLockLenA;
  if (!file_.lock(start, len, false)) return false;
  fileLocked_ = true;
  // Records others wrote before the lock must not be read from the cache.
  invalidateCache();  // records others wrote before we took the lock
  return true;
}

void DbfTable::unlockAll() {
  if (!shared_ || !file_.isOpen()) return;
  if (fileLocked_) {
    release(prodBag_ ? dbf::kFileLockStartB : dbf::kFileLockStartA,
            prodBag_ ? dbf::kFileLockLenB : dbf::kFileLockLenA);
    fileLocked_ = false;
    invalidateCache();
  } else {
    for (uint32_t r : locks_) release(recordLockOffset(r), 1);
  }
  locks_.clear();
}

void DbfTable::lockHeader() {
  // The header lock is the single base byte of the current layout; its result is not checked here.
  if (shared_) file_.lock(prodBag_ ? dbf::kLockBaseB : dbf::kLockBaseA, 1, true);
}
void DbfTable::unlockHeader() {
  if (shared_) release(prodBag_ ? dbf::kLockBaseB : dbf::kLockBaseA, 1);
}

// Unlock failures are thrown as lock errors, never ignored.
void DbfTable::release(int64_t start, int64_t len) {
  if (const int e = file_.unlock(start, len)) throw lockError(file_.path(), e);
}

void DbfTable::create(const std::string& path, const std::vector<FieldSpec>& specs) {
  if (specs.empty()) throw tableArgError("DBCREATE", path);
  std::vector<FieldInfo> fs;
  bool memo = false;
  int varFields = 0;
  for (const auto& s : specs) {
    FieldInfo f;
    // Names are upper-cased, trimmed and cut to 10 characters. Each type then fixes or checks its
    // length, and an invalid one becomes -1 and throws.
    f.name = upper(rtrimView(s.name));
    if (f.name.size() > 10) f.name.resize(10);
    char t = upperChar(s.type);
    int len = s.len, dec = s.dec;
    switch (t) {
      case 'C': if (len < 1 || len > 65535) len = -1; dec = 0; break;
      case 'N': case 'F': if (len < 1 || len > 255) len = -1; break;
      case 'D': len = 8; dec = 0; break;
      case 'L': len = 1; dec = 0; break;
      case 'M': len = (len == 4) ? 4 : 10; dec = 0; memo = true; break;
      case 'I': if (len != 1 && len != 2 && len != 3 && len != 4 && len != 8) len = 4; break;
      case 'B': len = 8; break;
      // 'Y' is stored as an 8-byte 'I' with 4 decimals, and an 8-byte 'T' becomes '@'.
      case 'Y': t = 'I'; len = 8; dec = 4; break;
      case 'T': if (len == 8) t = '@'; else len = 4; dec = 0; break;
      case '@': case '=': case '^': len = 8; dec = 0; break;
      case '+': len = 4; dec = 0; break;
      case 'Q': if (len < 1 || len > 255) len = -1; dec = 0; ++varFields; break;
      default: len = -1;
    }
    if (len < 0 || f.name.empty()) throw tableArgError("DBCREATE", path);
    f.type = t;
    f.len = uint16_t(len);
    f.dec = uint8_t(dec);
    if (binaryType(t)) f.flags = dbf::kFieldBinary;
    if (t == '+') f.flags |= dbf::kFieldAutoInc;
    fs.push_back(f);
  }
  uint32_t recLen = 1;
  for (auto& f : fs) recLen += f.len;
  // A hidden null-flags field follows, one bit per 'Q' field: nine 'Q' fields need (9 + 7) / 8 = 2
  // bytes.
  if (varFields) {
    FieldInfo nf;
    nf.name = dbf::kNullFlagsName;
    nf.type = '0';
    nf.len = uint16_t((varFields + 7) / 8);
    nf.flags = dbf::kFieldHidden;
    nf.offset = recLen;
    recLen += nf.len;
    fs.push_back(nf);
  }
  if (recLen > 65535) throw tableArgError("DBCREATE", path);
  size_t hdrLen = dbf::kHeaderSize + dbf::kDescriptorSize * fs.size() + 2;
  // One byte past the header holds the end mark of a table with no records.
  std::string h(hdrLen + 1, '\0');
  h[0] = char(memo ? dbf::kVersionFpt : dbf::kVersionPlain);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h[1] = char(tm.tm_year);
  h[2] = char(tm.tm_mon + 1);
  h[3] = char(tm.tm_mday);
  put16(&h[dbf::kOffHeaderLen], uint16_t(hdrLen));
  put16(&h[dbf::kOffRecordLen], uint16_t(recLen));
  size_t pos = dbf::kHeaderSize;
  for (auto& f : fs) {
    char* d = &h[pos];
    std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
    d[dbf::kFdType] = f.type;
    if (f.type == '0') put32(d + dbf::kFdOffset, f.offset);
    // A 'C' length is split across the length and decimals bytes, as parseHeader reads it back.
    if (f.type == 'C') {
      d[dbf::kFdLen] = char(f.len & 0xFF);
      d[dbf::kFdDec] = char(f.len >> 8);
    } else {
      d[dbf::kFdLen] = char(f.len);
      d[dbf::kFdDec] = char(f.dec);
    }
    d[dbf::kFdFlags] = char(f.flags);
    // Auto-increment fields start with next value 1 and step 1.
    if (f.type == '+') {
      put32(d + dbf::kFdAutoNext, 1);
      d[dbf::kFdAutoStep] = 1;
    }
    pos += dbf::kDescriptorSize;
  }
  h[pos] = char(dbf::kDescriptorEnd);
  h[hdrLen] = char(dbf::kEofMark);
  OsFile f;
  int err = f.create(path);
  if (err != 0) throw tableCreateError(path, err == ENOENT ? 2 : err);
  f.writeAt(0, h.data(), h.size());
  if (const int e = f.close()) throw writeError(path, e, "close");
  // The memo file is created only after the table file was written and closed.
  if (memo) MemoFile::create(path::replaceExtension(path, ".fpt"));
}

}  // namespace xb
