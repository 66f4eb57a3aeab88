#include "xbase/table/cdx/lock.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include "xbase/core/error.h"
#include "xbase/core/stop.h"
#include "xbase/table/cdx/format.h"

namespace xb::cdx::lock {
namespace {

int lockCall(int fd, int cmd, struct ::flock* fl) { return ::fcntl(fd, cmd, fl); }

// An OFD lock request (l_pid must be 0) of TYPE over LEN bytes from START.
struct ::flock rangeOf(short type, int64_t start, int64_t len) {
  struct ::flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;
  return fl;
}

// Tests fail a whole program's Nth release of a byte-range lock with ENOLCK, as a network
// share can: XB_FAIL_UNLOCK_AT="N" in its environment counts every release, "N NAME" only
// those on a file whose name contains NAME (how many releases a walk makes depends on how
// long it lasts, so a test names the file it means).
struct UnlockFault {
  unsigned long at = 0;
  std::string name;
};

const UnlockFault& unlockFault() {
  static const UnlockFault fault = [] {
    UnlockFault f;
    const char* v = std::getenv("XB_FAIL_UNLOCK_AT");
    if (!v) return f;
    char* end = nullptr;
    f.at = std::strtoul(v, &end, 10);
    while (*end == ' ') ++end;
    f.name = end;
    return f;
  }();
  return fault;
}

bool failThisUnlock(int fd) {
  const UnlockFault& fault = unlockFault();
  if (fault.at == 0) return false;
  if (!fault.name.empty()) {
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0) return false;
    const std::string_view file(path, static_cast<size_t>(n));
    if (file.substr(file.rfind('/') + 1).find(fault.name) == std::string_view::npos) return false;
  }
  static unsigned long unlocks = 0;
  return ++unlocks == fault.at;
}

// The signal of the wake-up timer; a real-time one, which nothing else of the programs uses.
int wakeSignal() { return SIGRTMIN + 3; }
extern "C" void noteWake(int) {}  // only there to end the kernel's wait with EINTR

// While a thread waits in the kernel for a lock another program holds, a timer of that
// thread's own wakes it every kWakeNs: the wait ends with EINTR and the stop flag is looked
// at. A stop that arrives just before the wait begins (after the flag was looked at, before
// the kernel blocks) is seen at the next wake-up instead of when the holder lets go. The
// waiter stays a waiter in the kernel's eyes (fair hand-over, visible in /proc/locks).
class WakeTimer {
 public:
  WakeTimer() {
    static const bool handled = [] {
      struct sigaction sa {};
      sa.sa_handler = noteWake;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = 0;  // no SA_RESTART: the wait must return
      return ::sigaction(wakeSignal(), &sa, nullptr) == 0;
    }();
    sigset_t blocked;
    if (!handled || ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 ||
        sigismember(&blocked, wakeSignal()) == 1)
      return;
    struct sigevent ev {};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = wakeSignal();
    ev._sigev_un._tid = ::gettid();
    if (::timer_create(CLOCK_MONOTONIC, &ev, &id_) != 0) return;
    constexpr long kWakeNs = 50'000'000;
    const struct itimerspec every {{0, kWakeNs}, {0, kWakeNs}};
    if (::timer_settime(id_, 0, &every, nullptr) != 0) {
      ::timer_delete(id_);
      return;
    }
    armed_ = true;
  }
  ~WakeTimer() {
    if (armed_) ::timer_delete(id_);  // a wake-up still pending goes with the timer
  }
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;
  // False when no timer could be had: the wait then tries and pauses instead.
  bool armed() const { return armed_; }

 private:
  timer_t id_{};
  bool armed_ = false;
};

}  // namespace

bool openMode(int fd, bool shared) {
  while (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return false;
  }
  return true;
}

int setRange(int fd, short type, int64_t start, int64_t len, bool wait) {
  struct ::flock fl = rangeOf(type, start, len);
  if (type == F_UNLCK && failThisUnlock(fd)) return ENOLCK;
  // A free lock is taken at once, without any timer.
  for (;;) {
    if (lockCall(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EINTR) break;
  }
  const int first = errno;
  if (!wait || (first != EAGAIN && first != EACCES)) return first;
  const WakeTimer timer;
  for (unsigned tries = 0;; ++tries) {
    stopIfRequested();
    if (lockCall(fd, timer.armed() ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    const int e = errno;
    if (e == EINTR) continue;
    if (e != EAGAIN && e != EACCES) return e;
    pauseForHolder(tries);
  }
}

int testRange(int fd, int64_t start, int64_t len) {
  struct ::flock fl = rangeOf(F_WRLCK, start, len);
  for (;;) {
    if (lockCall(fd, F_OFD_GETLK, &fl) == 0) return fl.l_type == F_UNLCK ? 0 : EAGAIN;
    if (errno != EINTR) return errno;
  }
}

void indexLock(int fd, bool write, const std::string& path) {
  if (const int e = setRange(fd, write ? F_WRLCK : F_RDLCK, fmt::kIndexLockOffset, 1, true))
    throw lockError(path, e);
}

int indexUnlock(int fd) { return setRange(fd, F_UNLCK, fmt::kIndexLockOffset, 1, false); }

}  // namespace xb::cdx::lock
