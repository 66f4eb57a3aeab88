// The keys of one tag on their way to the builder, sorted by (key, record) in bounded memory.
// Keys are packed side by side at the tag's key length; when the packed chunk reaches the
// memory budget it is sorted and written to a temporary run file, and the reading side
// merges the runs with the last chunk. A build that fits the budget never touches a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xb::cdx {

class KeySorter {
 public:
  static constexpr size_t kDefaultBudget = size_t(64) << 20;

  // Process-wide settings picked up by sorters made without explicit ones: BUDGET bytes of
  // keys held before a run spills; TEMPDIR, when not empty, where runs go instead of the
  // bag's directory.
  struct Defaults {
    size_t budget = kDefaultBudget;
    std::string tempDir;
  };
  static Defaults& defaults();

  // KEYLEN and FILL are the tag's (shorter keys are padded with FILL, longer ones cut).
  // UNIQUE keeps only the lowest record of each key. Runs are written in TEMPDIR (the
  // defaults' tempDir when set, else TEMPDIR, else $TMPDIR or /tmp when empty). BUDGET 0
  // takes the defaults' budget.
  KeySorter(int keyLen, uint8_t fill, bool unique, std::string tempDir, size_t budget = 0);
  ~KeySorter();
  KeySorter(KeySorter&&) noexcept;
  KeySorter& operator=(KeySorter&&) noexcept;

  // Throws xb::Error (DBFCDX create or write error naming the run file) when a run cannot
  // be written; the runs written so far are removed with the sorter.
  void add(std::string_view key, uint32_t rec);
  // Room for N keys up front (no more than the budget holds).
  void reserve(uint64_t n);

  // Ends the input. Afterwards next() gives every (key, record) in (key, record) order; KEY
  // points at keyLen bytes valid until the following call. Calling finish() again is harmless.
  void finish();
  bool next(const uint8_t*& key, uint32_t& rec);

  int keyLen() const { return keyLen_; }
  uint8_t fill() const { return fill_; }
  bool unique() const { return unique_; }
  uint32_t maxRec() const { return maxRec_; }  // largest record number added
  uint64_t added() const { return added_; }
  size_t runCount() const;                    // run files written so far

 private:
  struct Run;
  struct Merge;
  struct Cursor;
  struct Later {  // heap order: the greater (key, record) sinks
    size_t kl;
    bool operator()(const Cursor* a, const Cursor* b) const;
  };
  void spill();
  void sortChunk();
  bool advance(Cursor& c);
  void closeFile() noexcept;

  int keyLen_;
  uint8_t fill_;
  bool unique_;
  std::string tempDir_;
  size_t budget_;
  std::string packed_;           // the current chunk: keyLen bytes per key
  std::vector<uint32_t> recs_;   // its record numbers
  bool rising_ = true;           // the chunk's records came in increasing order
  std::vector<uint32_t> order_;  // the chunk sorted: indexes into packed_/recs_
  size_t pos_ = 0;
  const uint8_t* prev_ = nullptr;  // last key given (memory-only reading, unique orders)
  uint32_t maxRec_ = 0;
  uint64_t added_ = 0;
  bool finished_ = false;
  std::vector<std::unique_ptr<Run>> runs_;
  std::unique_ptr<Merge> merge_;
  std::string tempPath_;  // the run file, once a run spilled
  bool tempNamed_ = false;  // its name still there (removed at once when it can be)
  int fd_ = -1;
  uint64_t fileSize_ = 0;
};

}  // namespace xb::cdx
