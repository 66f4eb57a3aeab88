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
  int fds[2];
  if (pipe(fds) != 0) return false;
  child_ = fork();
  if (child_ < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child_ == 0) {
    close(fds[0]);
    bool ok = false;
    try {
      xb::resetRuntime();
      xb::rt().set.exclusive = false;
      ok = take();
    } catch (...) {
    }
    const char c = ok ? '1' : '0';
    (void)!write(fds[1], &c, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  char c = 0;
  const bool answered = read(fds[0], &c, 1) == 1;
  close(fds[0]);
  return answered && c == '1';
}

bool SecondProcess::finish() {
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
