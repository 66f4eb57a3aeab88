/*
 * Forks the other workstation. hold runs TAKE in the child over a reset runtime and reads its
 * one-byte verdict from one pipe; the child then blocks on a second pipe until release writes to
 * it or closes it, runs THEN and exits with the result. release waits for that exit and keeps
 * whether it ended well, and finish joins the watcher thread of releaseWhenBlockedOn before
 * releasing.
 */
#include "second_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lock_waiters.h"
#include "xbase/core/runtime.h"
#include "xbase/table/dbf_format.h"

namespace xbtest {

bool SecondProcess::hold(const std::function<bool()>& take, const std::function<bool()>& then) {
  int answer[2], letGo[2];
  if (pipe(answer) != 0) return false;
  if (pipe(letGo) != 0) {
    close(answer[0]);
    close(answer[1]);
    return false;
  }
  child_ = fork();
  if (child_ < 0) {
    for (int fd : {answer[0], answer[1], letGo[0], letGo[1]}) close(fd);
    return false;
  }
  if (child_ == 0) {
    close(answer[0]);
    close(letGo[1]);
    bool ok = false;
    try {
      xb::resetRuntime();
      xb::rt().set.exclusive = false;
      ok = take();
    } catch (...) {
    }
    // A failed or throwing TAKE still writes '0', and a child that dies before writing ends the
    // parent's read at end of file, which hold also reports as false.
    const char c = ok ? '1' : '0';
    (void)!write(answer[1], &c, 1);
    // Holds until told to let go, or until the test process is gone (end of file).
    char go = 0;
    (void)!read(letGo[0], &go, 1);
    if (ok && then) {
      try {
        ok = then();
      } catch (...) {
        ok = false;
      }
    }
    _exit(ok ? 0 : 1);
  }
  close(answer[1]);
  close(letGo[0]);
  toChild_ = letGo[1];
  char c = 0;
  const bool answered = read(answer[0], &c, 1) == 1;
  close(answer[0]);
  return answered && c == '1';
}

void SecondProcess::release() {
  // child_ is -1 again after a release, so any later call returns here.
  if (child_ <= 0) return;
  const char go = 'g';
  (void)!write(toChild_, &go, 1);
  close(toChild_);
  toChild_ = -1;
  int status = 0;
  waitpid(child_, &status, 0);
  child_ = -1;
  endedWell_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SecondProcess::releaseWhenBlockedOn(const std::string& path) {
  watcher_ = std::thread([this, path] {
    sawWaiter_ = awaitLockWaiter(path);
    release();
  });
}

bool SecondProcess::finish() {
  if (watcher_.joinable()) watcher_.join();
  release();
  return endedWell_;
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
