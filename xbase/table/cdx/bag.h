// A CDX compound index bag: its tags, page cache and the index lock of shared use.
// Byte-level: keys arrive already encoded (key_encoding.h); the work area evaluates the key
// expressions and applies FOR conditions, the bag only stores and walks (key, record) pairs.
//
// How the table layer uses it:
// - Open the bag in the table's mode (Bag::open(path, shared)). The key type is not in the
//   file: evaluate each tag's key expression on a blank record and call Tag::setKeyType
//   before using the tag (text is assumed until then).
// - Navigation (goTop, goBottom, skip, seek, gotoEntry, keyCount) takes the index read lock by
//   itself in shared mode; nothing to do around it. To seek a Value: check
//   seekTypeMatches(), then seek(encodeSeekKey(v, type, len), last, seekModeFor(v, type)).
// - At commit of a record: for every tag whose key (or FOR result) changed, erase the old
//   (key, recno) and insert the new one, all inside ONE Bag::WriteLock per bag, so the
//   change counter is bumped once and other users re-read their pages once.
// - INDEX ON: evaluate key and FOR over the table feeding sorter(info), then
//   createTag(info, sorter, lastRec). Keys go to a KeySorter rather than a vector so that a
//   large table is built in bounded memory (key_sorter.h).
//   createTag, dropTag and zap take the write lock themselves.
// - Tag references stay valid until createTag replaces that tag or dropTag removes it.
// - Bags opened exclusively keep changed pages in memory until flush() or close().
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/table/cdx/key_sorter.h"

namespace xb::cdx {

struct TagInfo {
  std::string name;       // upper case, at most 10 characters
  std::string keyExpr;    // as stored
  std::string forExpr;    // "" when none
  char keyType = 'C';     // 'C', 'N', 'D', 'L', 'T'
  uint16_t keyLen = 0;    // bytes
  bool descending = false;
  bool unique = false;
};

class Bag;

// How seek compares: Prefix for every key type (text may be shorter than the key); Day
// when a date is sought in a timestamp order: every timestamp of that day matches.
enum class SeekMode : uint8_t { Prefix, Day };

// One order of a bag with its own cursor. Positions are in the order's logical order:
// a descending tag is walked from the end of its (ascending) storage. All operations take
// the bag's index lock themselves when the bag is shared.
class Tag {
 public:
  virtual ~Tag() = default;
  virtual const TagInfo& info() const = 0;
  virtual Bag& bag() = 0;

  virtual bool goTop() = 0;      // false (and off the end) when the tag is empty
  virtual bool goBottom() = 0;
  virtual bool skip(int dir) = 0;  // dir +1 / -1; false when it runs off the end (cursor then invalid)
  // Positions on the first entry (logical order; the last when LAST) whose key begins with
  // KEY (which may be shorter than keyLen; a longer one is cut). When there is none, positions
  // on the entry where a soft seek lands (the next one in logical order) and returns false;
  // the cursor is invalid when even that runs off the end.
  virtual bool seek(std::string_view key, bool last = false) = 0;
  // As above with an explicit mode (seekModeFor() in key_encoding.h picks it).
  virtual bool seek(std::string_view key, bool last, SeekMode mode) = 0;
  // Positions exactly on entry (KEY, REC); false when the tag does not hold it.
  virtual bool gotoEntry(std::string_view key, uint32_t rec) = 0;
  virtual bool valid() const = 0;
  virtual uint32_t recno() const = 0;            // of the current entry
  virtual std::string_view key() const = 0;      // of the current entry, keyLen bytes
  virtual uint64_t keyCount() = 0;

  // Maintenance (the caller holds the write lock through Bag::WriteLock when shared).
  virtual void insert(std::string_view key, uint32_t rec) = 0;  // unique tag: ignored when the key exists
  virtual bool erase(std::string_view key, uint32_t rec) = 0;

  // The key type is not stored in the bag: the table layer evaluates the key expression on
  // a blank record after opening and sets it here ('C' is assumed until then). It fixes the
  // trailing fill byte (blank for 'C', zero otherwise) the pages are decoded with.
  virtual void setKeyType(char keyType) = 0;
};

class Bag {
 public:
  virtual ~Bag() = default;
  // Opens PATH (exact path; the table layer resolves case). Throws xb::Error
  // (DBFCDX/1003 Open error: name.cdx, DOS Error 2) when missing, DBFCDX/1012 corruption
  // naming the bag and tag when damaged. SHARED takes a shared flock, else exclusive.
  static std::unique_ptr<Bag> open(const std::string& path, bool shared, bool readonly = false);
  // Creates an empty bag (no tags), replacing any file at PATH (refused while another
  // program uses it). It is built beside PATH under a temporary name (PATH.xbnew) and put in
  // place once its first tag is built (or at its first flush, its close): a program killed
  // meanwhile leaves the bag that was there before, or none, never one half written.
  static std::unique_ptr<Bag> create(const std::string& path, bool shared);

  virtual const std::string& path() const = 0;
  virtual size_t tagCount() const = 0;          // in order-number order (tag header offsets)
  virtual Tag& tag(size_t i) = 0;
  virtual Tag* findTag(std::string_view name) = 0;  // case-blind

  // Creates tag INFO from KEYS (unsorted; FOR already applied by the caller), replacing a
  // tag of the same name and leaving the others in place. MAXREC is the table's highest
  // record number (sets the leaf entry width as the engine does for one-pass builds).
  virtual Tag& createTag(const TagInfo& info, std::vector<std::pair<std::string, uint32_t>> keys,
                         uint32_t maxRec) = 0;
  virtual void dropTag(std::string_view name) = 0;
  virtual void zap() = 0;  // every tag becomes an empty root leaf
  // Builds every tag again from KEYS (KEYS[i] for tag(i), unsorted, FOR applied; missing
  // entries mean empty), keeping order numbers and Tag references (REINDEX, PACK). An
  // exclusive bag is written anew, tag after tag, as the engine's REINDEX writes it.
  virtual void reindex(std::vector<std::vector<std::pair<std::string, uint32_t>>> keys,
                       uint32_t maxRec) = 0;

  // The same two fed through sorters (the keys of a big table need not fit in memory).
  // sorter(info) pads keys as tag INFO stores them and spills its runs beside the bag; for
  // reindex, sorter(tag(i).info()) after the tag's key type is set. A sorter is read to its
  // end by the call; KEYS[i] goes to tag(i), missing entries mean empty.
  KeySorter sorter(const TagInfo& info) const;
  virtual Tag& createTag(const TagInfo& info, KeySorter& keys, uint32_t maxRec) = 0;
  virtual void reindex(std::vector<KeySorter>& keys, uint32_t maxRec) = 0;

  // Changes whenever the bag's contents may have changed: written here, or found changed
  // by another program when a lock was taken.
  virtual uint64_t generation() const = 0;

  // Write lock for a batch of changes in shared mode (no-op when exclusive): re-reads
  // stale pages on taking it, bumps the change counter and flushes on release. release()
  // ends it and throws what the flush or the unlock met; a lock left to the destructor
  // (an error unwinding, an early return) keeps such a failure for the bag's next operation
  // or its close.
  class WriteLock {
   public:
    explicit WriteLock(Bag& b) : b_(b) { b_.lockWrite(); }
    ~WriteLock() {
      if (!released_) b_.unlockWrite();
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    void release() {
      released_ = true;
      b_.finishWrite();
    }
   private:
    Bag& b_;
    bool released_ = false;
  };
  // Read lock held over many reads in shared mode (no-op when exclusive): a reader that
  // seeks and skips in the bag over and over takes the lock, and checks the change counter,
  // once for the lot instead of once per operation. Writers elsewhere wait meanwhile, so
  // hold it for short stretches only. A failed unlock is kept for the bag's next operation.
  class ReadLock {
   public:
    explicit ReadLock(Bag& b) : b_(&b) { b_->lockRead(); }
    ~ReadLock() {
      if (b_) b_->unlockRead();
    }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    // The bag was closed while the lock was held (its file's locks ended with it): the lock
    // is not released again.
    void forget() { b_ = nullptr; }
   private:
    Bag* b_;
  };
  virtual void flush() = 0;
  // Ends the use of the bag: writes what an exclusive bag keeps in memory, closes the file
  // and throws the first failure met (one kept from a lock's end included). The bag is
  // closed even then; destroying a bag not closed keeps such a failure for later
  // (xb::deferFailure).
  virtual void close() = 0;
 protected:
  virtual void lockWrite() = 0;
  virtual void unlockWrite() noexcept = 0;  // keeps a failure for the next operation
  virtual void finishWrite() = 0;           // throws it
  virtual void lockRead() {}
  virtual void unlockRead() noexcept {}
};

}  // namespace xb::cdx
