#include "xbase/table/run_lock.h"

#include "xbase/core/error.h"
#include "xbase/table/dbf_format.h"
#include "xbase/table/path.h"

namespace xb {
namespace {

// Just above the header byte of the second lock scheme (kLockBaseB) and beyond every record
// and file lock range of both schemes: no table lock of this or the reference engine
// touches it, so holding it neither blocks nor is blocked by the work on the table.
constexpr int64_t kRunLockOffset = dbf::kLockBaseB + 1;

std::string tableFile(const std::string& table) { return path::resolve(table, ".dbf"); }

}  // namespace

std::unique_ptr<RunLock> RunLock::take(const std::string& table) {
  std::unique_ptr<RunLock> lock(new RunLock());
  const std::string path = tableFile(table);
  if (const int e = lock->file_.openForLocks(path)) throw openError(1001, path, e);
  if (!lock->file_.lock(kRunLockOffset, 1, false)) return nullptr;
  return lock;
}

bool RunLock::held(const std::string& table) {
  OsFile f;
  if (f.openForLocks(tableFile(table)) != 0) return false;
  // Only asked, never taken: a probe that took the lock for a moment would refuse a run
  // starting in that moment.
  return f.heldElsewhere(kRunLockOffset, 1);
}

}  // namespace xb
