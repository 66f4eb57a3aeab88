#include "xbase/table/os_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "xbase/core/error.h"

namespace xb {

OsFile::~OsFile() { close(); }

int OsFile::open(const std::string& path, bool shared, bool readonly) {
  close();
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
  close();
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno;
  fd_ = fd;
  path_ = path;
  return 0;
}

int OsFile::create(const std::string& path) {
  close();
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

void OsFile::close() {
  if (fd_ >= 0) ::close(fd_);  // drops the flock and every OFD lock of this description
  fd_ = -1;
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
  struct flock fl{};
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  for (;;) {
    if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    return false;
  }
}

void OsFile::unlock(int64_t start, int64_t len) {
  struct flock fl{};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  ::fcntl(fd_, F_OFD_SETLK, &fl);
}

}  // namespace xb
