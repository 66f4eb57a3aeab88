// An FPT memo file: memos read by block number, written with block reuse through the
// free-block list the engine keeps, so the file stays byte-compatible with the suite's.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table/os_file.h"

namespace xb {

class MemoFile {
 public:
  // Opens PATH in the table's mode. Throws DBFCDX/1002 (Open error, DOS error) when it
  // cannot be opened, DBFCDX/1012 when its header is damaged. Returns nullptr (and sets
  // NETERR) when another user holds it in a conflicting mode.
  static std::unique_ptr<MemoFile> open(const std::string& path, bool shared, bool readonly);
  // Creates an empty memo file (header only, first data block 16 for 64-byte blocks).
  static void create(const std::string& path, uint32_t blockSize = 64);

  // The memo starting at BLOCK (0 = none gives ""). Damage throws DBFCDX/1012.
  std::string read(uint32_t block);
  // Replaces the memo at OLDBLOCK (0 = none) with DATA; returns the new block (0 for "").
  // Takes the memo lock while writing when shared.
  uint32_t write(uint32_t oldBlock, std::string_view data);
  // Recreates the file empty (ZAP).
  void zap();
  // PACK's new memo file: memos one after another from the first block, without free-block
  // pages or filler bytes, the file ending right after the last one.
  class CompactWriter {
   public:
    CompactWriter(const std::string& path, uint32_t blockSize);
    uint32_t add(std::string_view memo);  // its block; 0 for ""
    void finish();                        // writes the header
   private:
    OsFile file_;
    uint32_t blockSize_, next_;
  };

  const std::string& path() const { return file_.path(); }
  // Closes the file; DBFCDX/1011 Write error (op "close") naming it when the system reports
  // that written data did not reach it.
  void close();
  uint32_t blockSize() const { return blockSize_; }

 private:
  struct Run { uint32_t offset, size; };  // bytes
  void readHeader();
  void writeHeader();
  void loadFreeList();
  void storeFreeList();
  void freeRun(uint32_t block, uint32_t blocks);
  uint32_t allocate(uint32_t blocks);
  uint32_t blocksOf(uint32_t block);  // length in blocks of the memo at BLOCK
  [[noreturn]] void corrupt() const;

  OsFile file_;
  bool shared_ = false, readonly_ = false;
  uint32_t blockSize_ = 64;
  uint32_t nextFree_ = 16;
  uint32_t counter_ = 0;
  uint32_t freePage_ = 0, revPage_ = 0;  // byte offsets, 0 = none
  std::vector<Run> free_;                 // sorted by size, then offset
  std::string header_;                    // the 1024 header bytes as read
};

}  // namespace xb
