// The bag behind the Bag interface: header, tag directory, tags by header offset, and the
// lock scopes every tag operation runs in.
#pragma once
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "xbase/table/cdx/bag.h"
#include "xbase/table/cdx/page.h"
#include "xbase/table/cdx/tag.h"

namespace xb::cdx {

class BagImpl final : public Bag {
 public:
  BagImpl(std::string path, int fd, bool shared, bool readonly);
  ~BagImpl() override;

  void load();        // reads the header and the directory
  void initialize();  // writes an empty bag

  const std::string& path() const override { return pf_.path(); }
  size_t tagCount() const override { return tags_.size(); }
  Tag& tag(size_t i) override { return *tags_.at(i); }
  Tag* findTag(std::string_view name) override;
  Tag& createTag(const TagInfo& info, std::vector<std::pair<std::string, uint32_t>> keys,
                 uint32_t maxRec) override;
  void dropTag(std::string_view name) override;
  void zap() override;
  void reindex(std::vector<std::vector<std::pair<std::string, uint32_t>>> keys,
               uint32_t maxRec) override;
  Tag& createTag(const TagInfo& info, KeySorter& keys, uint32_t maxRec) override;
  void reindex(std::vector<KeySorter>& keys, uint32_t maxRec) override;
  void flush() override;

  PageFile& pages() { return pf_; }
  bool shared() const { return shared_; }
  uint64_t generation() const override { return gen_; }
  void touched() { ++gen_; changed_ = true; }
  uint32_t changeCounter() const { return pf_.counter(); }

  // Scopes: a read scope takes the read lock (shared) unless a lock is already held; a
  // write scope takes the write lock and on end() flushes, bumps the counter and unlocks,
  // throwing what that met. Their destructors never throw: a failure of an unlock, or of a
  // write scope left without end(), is kept for the bag's next operation or its close.
  class ReadScope {
   public:
    explicit ReadScope(BagImpl& b) : b_(b) { b_.beginRead(); }
    ~ReadScope() { b_.endRead(); }
   private:
    BagImpl& b_;
  };
  class WriteScope {
   public:
    explicit WriteScope(BagImpl& b) : b_(b) { b_.beginWrite(); }
    ~WriteScope() {
      if (!ended_) b_.unlockWrite();
    }
    void end() {
      ended_ = true;
      b_.endWrite();
    }
   private:
    BagImpl& b_;
    bool ended_ = false;
  };
  void close() override;

 protected:
  void lockWrite() override { beginWrite(); }
  void unlockWrite() noexcept override;
  void finishWrite() override { endWrite(); }
  void lockRead() override { beginRead(); }
  void unlockRead() noexcept override { endRead(); }

 private:
  void rethrowPending();
  void keepPending(std::exception_ptr failure) noexcept;
  // Releases the index lock; a failure is kept (KEEP) or thrown.
  void releaseIndex(bool keep);
  void beginRead();
  void endRead() noexcept;
  void beginWrite();
  void endWrite();
  void revalidate();  // after taking a lock: drop stale pages when another writer changed the bag
  std::unique_ptr<TagImpl> readTag(const std::string& name, uint32_t hdrOff);
  void writeTagHeader(const TagInfo& info, uint32_t hdrOff, uint32_t root);
  void removeTag(size_t i, bool freePages);

  PageFile pf_;
  bool shared_;
  bool readonly_;
  std::unique_ptr<TagImpl> dir_;
  std::vector<std::unique_ptr<TagImpl>> tags_;  // by header offset: order numbers
  int readDepth_ = 0;
  int writeDepth_ = 0;
  bool changed_ = false;
  uint64_t gen_ = 1;
  std::exception_ptr pending_;
  // A new bag is built under this temporary name, beside its own, and
  // renamed onto it at its first flush (its first tag built), once whole; empty otherwise.
  std::string building_;
  friend class Bag;
};

}  // namespace xb::cdx
