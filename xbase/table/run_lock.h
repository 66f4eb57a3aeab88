// One program run at a time over a folder: an exclusive byte-range lock, of the kind the
// tables' own locks are (fcntl, so it also holds between workstations sharing the folder),
// on one byte of a table file that no table lock uses. Held while the object lives.
#pragma once
#include <memory>
#include <string>

#include "xbase/table/os_file.h"

namespace xb {

class RunLock {
 public:
  // Takes the lock on TABLE's file (a path resolved by the table layer) without waiting.
  // Throws the table layer's open error naming the file when it cannot be opened; returns
  // nothing when another run holds the lock.
  static std::unique_ptr<RunLock> take(const std::string& table);

  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock() = default;  // closing the file releases the lock

  // True when some run holds the lock on TABLE's file. Takes nothing, so asking never
  // refuses a run starting at that moment.
  static bool held(const std::string& table);

 private:
  RunLock() = default;
  OsFile file_;
};

}  // namespace xb
