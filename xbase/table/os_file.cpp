#include "xbase/table/os_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "xbase/core/error.h"
#include "xbase/platform/platform.h"
#include "xbase/table/cdx/lock.h"

namespace xb {

OsFile::~OsFile() { (void)close(); }  // a table's writes were checked as they went

int OsFile::open(const std::string& path, bool shared, bool readonly) {
  if (const int e = close()) return e;
  // Read-write: never through a link nor a file with a second name (files.h).
  int fd = -1;
  if (int err = readonly ? files().openRead(path, fd) : files().openWrite(path, fd)) return err;
  if (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    int e = errno;
    files().close(fd);  // read-only or unwritten: nothing for the close to lose
    return e;
  }
  fd_ = fd;
  path_ = path;
  return 0;
}

int OsFile::openForLocks(const std::string& path) {
  if (const int e = close()) return e;
  int fd = -1;
  if (int err = files().openWrite(path, fd)) return err;
  fd_ = fd;
  path_ = path;
  return 0;
}

int OsFile::create(const std::string& path) {
  if (const int e = close()) return e;
  int fd = -1;
  if (int err = files().openCreate(path, fd)) return err;
  // The exclusive lock comes before the truncation, so nobody reading the old file loses it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    files().close(fd);
    return e;
  }
  if (int e = files().truncate(fd, 0)) {
    files().close(fd);
    return e;
  }
  fd_ = fd;
  path_ = path;
  return 0;
}

int OsFile::close() {
  if (fd_ < 0) return 0;
  // Drops the flock and every OFD lock of this description. Any error (EIO, ENOSPC, EDQUOT
  // on a network share) means written data may not have reached the file.
  return files().close(std::exchange(fd_, -1));
}

int64_t OsFile::size() const {
  int64_t bytes = 0;
  if (files().size(fd_, bytes) != 0) return 0;
  return bytes;
}

size_t OsFile::readAt(int64_t off, void* buf, size_t len) const {
  size_t got = 0;
  if (int err = files().readAt(fd_, off, buf, len, got)) throw readError(path_, err);
  return got;
}

void OsFile::writeAt(int64_t off, const void* buf, size_t len) {
  if (int err = files().writeAt(fd_, off, buf, len)) throw writeError(path_, err);
}

void OsFile::truncate(int64_t len) {
  if (int err = files().truncate(fd_, len)) throw writeError(path_, err);
}

void OsFile::sync() {
  if (int err = files().sync(fd_)) throw writeError(path_, err);
}

bool OsFile::lock(int64_t start, int64_t len, bool wait, bool exclusive) {
  const int e = cdx::lock::setRange(fd_, exclusive ? F_WRLCK : F_RDLCK, start, len, wait);
  if (e == 0) return true;
  if (e == EAGAIN || e == EACCES) return false;  // another holder
  throw lockError(path_, e);
}

bool OsFile::heldElsewhere(int64_t start, int64_t len) const {
  const int e = cdx::lock::testRange(fd_, start, len);
  if (e == 0) return false;
  if (e == EAGAIN) return true;
  throw lockError(path_, e);
}

int OsFile::unlock(int64_t start, int64_t len) {
  return cdx::lock::setRange(fd_, F_UNLCK, start, len, false);
}

}  // namespace xb
