#include "second_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "xbase/core/runtime.h"
#include "xbase/table/dbf_format.h"

namespace xbtest {

bool SecondProcess::hold(const std::function<bool()>& take, int holdMs) {
  return start(take, holdMs, {}, false);
}

bool SecondProcess::holdUntilLetGo(const std::function<bool()>& take, const std::function<bool()>& then) {
  return start(take, 0, then, true);
}

bool SecondProcess::start(const std::function<bool()>& take, int holdMs, const std::function<bool()>& then,
                          bool untilLetGo) {
  int said[2], go[2];
  if (pipe(said) != 0) return false;
  if (untilLetGo && pipe(go) != 0) {
    close(said[0]);
    close(said[1]);
    return false;
  }
  child_ = fork();
  if (child_ < 0) {
    close(said[0]);
    close(said[1]);
    if (untilLetGo) {
      close(go[0]);
      close(go[1]);
    }
    return false;
  }
  if (child_ == 0) {
    close(said[0]);
    if (untilLetGo) close(go[1]);
    bool ok = false;
    try {
      xb::resetRuntime();
      xb::rt().set.exclusive = false;
      ok = take();
    } catch (...) {
    }
    const char c = ok ? '1' : '0';
    (void)!write(said[1], &c, 1);
    if (untilLetGo) {
      // Let go: a byte, or the test's end of the pipe closed.
      char b = 0;
      (void)!read(go[0], &b, 1);
      try {
        if (ok && then) ok = then();
      } catch (...) {
        ok = false;
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    }
    _exit(ok ? 0 : 1);
  }
  close(said[1]);
  if (untilLetGo) {
    close(go[0]);
    letGo_ = go[1];
  }
  char c = 0;
  const bool answered = read(said[0], &c, 1) == 1;
  close(said[0]);
  return answered && c == '1';
}

void SecondProcess::letGo() {
  if (letGo_ < 0) return;
  // A byte, not only the closed end: a process forked later keeps a copy of this end open.
  const char b = 'g';
  (void)!write(letGo_, &b, 1);
  close(letGo_);
  letGo_ = -1;
}

bool SecondProcess::finish() {
  letGo();
  if (child_ <= 0) return true;
  int status = 0;
  waitpid(child_, &status, 0);
  child_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool lockAppendByte(const char* path) {
  const int fd = open(path, O_RDWR);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = xb::dbf::kLockBaseA;
  fl.l_len = 1;
  return fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0;
}

}  // namespace xbtest
