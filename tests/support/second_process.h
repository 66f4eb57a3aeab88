// Another workstation in a test: a second process that takes something (a record or header
// lock, a table opened exclusively), keeps it a while and exits, which lets it go.
#pragma once
#include <sys/types.h>

#include <functional>

namespace xbtest {

class SecondProcess {
 public:
  SecondProcess() = default;
  SecondProcess(const SecondProcess&) = delete;
  SecondProcess& operator=(const SecondProcess&) = delete;
  ~SecondProcess() { finish(); }

  // Runs TAKE in a forked process over a fresh runtime that opens tables shared; the process
  // keeps what it took for HOLD_MS and exits. Returns once TAKE has answered there: true when
  // it succeeded.
  bool hold(const std::function<bool()>& take, int holdMs);
  // Waits for the process to end; true when it had taken what it was asked and ended well
  // (also true when there was none).
  bool finish();
  bool running() const { return child_ > 0; }

 private:
  pid_t child_ = -1;
};

// Takes the header (append) byte lock of the table file PATH the way another workstation's
// append does, in the calling process; false when it cannot.
bool lockAppendByte(const char* path);

}  // namespace xbtest
