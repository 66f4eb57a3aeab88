#include "xbase/table/cdx/lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

#include "xbase/core/error.h"
#include "xbase/table/cdx/format.h"

namespace xb::cdx::lock {
namespace {

void ofd(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = fmt::kIndexLockOffset;
  fl.l_len = 1;
  fl.l_pid = 0;
  while (::fcntl(fd, F_OFD_SETLKW, &fl) != 0) {
    if (errno == EINTR) continue;
    throw lockError({}, errno);
  }
}

}  // namespace

bool openMode(int fd, bool shared) {
  while (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return false;
  }
  return true;
}

void indexLock(int fd, bool write) { ofd(fd, write ? F_WRLCK : F_RDLCK); }
void indexUnlock(int fd) { ofd(fd, F_UNLCK); }

}  // namespace xb::cdx::lock
