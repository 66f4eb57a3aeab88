#include "xbase/table/os_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "xbase/core/error.h"
#include "xbase/table/cdx/lock.h"

namespace xb {

OsFile::~OsFile() { (void)close(); }

int OsFile::open(const std::string& path, bool shared, bool readonly) {
  if (const int e = close()) return e;
  int fd = ::open(path.c_str(), (readonly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return errno;
  if (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    return e;
  }
  fd_ = fd;
  path_ = path;
  return 0;
}

int OsFile::openForLocks(const std::string& path) {
  if (const int e = close()) return e;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno;
  fd_ = fd;
  path_ = path;
  return 0;
}

int OsFile::create(const std::string& path) {
  if (const int e = close()) return e;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    return e;
  }
  if (::ftruncate(fd, 0) != 0) {
    int e = errno;
    ::close(fd);
    return e;
  }
  fd_ = fd;
  path_ = path;
  return 0;
}

int OsFile::close() {
  if (fd_ < 0) return 0;
  // Drops the flock and every OFD lock of this description. After EINTR the descriptor is
  // gone all the same; any other error (EIO, ENOSPC, EDQUOT on a network share) means
  // written data may not have reached the file.
  const int rc = ::close(std::exchange(fd_, -1));
  return rc == 0 || errno == EINTR ? 0 : errno;
}

int64_t OsFile::size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

size_t OsFile::readAt(int64_t off, void* buf, size_t len) const {
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::pread(fd_, static_cast<char*>(buf) + done, len - done, off + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw readError(path_, errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void OsFile::writeAt(int64_t off, const void* buf, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::pwrite(fd_, static_cast<const char*>(buf) + done, len - done, off + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw writeError(path_, errno);
    }
    done += static_cast<size_t>(n);
  }
}

void OsFile::truncate(int64_t len) {
  if (::ftruncate(fd_, len) != 0)
    throw writeError(path_, errno);
}

void OsFile::sync() { ::fdatasync(fd_); }

bool OsFile::lock(int64_t start, int64_t len, bool wait, bool exclusive) {
  const int e = cdx::lock::setRange(fd_, exclusive ? F_WRLCK : F_RDLCK, start, len, wait);
  if (e == 0) return true;
  if (e == EAGAIN || e == EACCES) return false;  // another holder
  throw lockError(path_, e);
}

int OsFile::unlock(int64_t start, int64_t len) {
  return cdx::lock::setRange(fd_, F_UNLCK, start, len, false);
}

}  // namespace xb
