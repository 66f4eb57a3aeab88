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
  // As hold(), but the process keeps what it took until it is let go (letGo(), or finish()),
  // however long that is: a test synchronises on these events, never on the clock. Once let
  // go, THEN runs there while TAKE's lock is still held (what the other workstation does
  // before it lets go; false is a failure of the process), then the process exits.
  bool holdUntilLetGo(const std::function<bool()>& take, const std::function<bool()>& then = {});
  void letGo();
  // Lets the process go when it waits to be let go, and waits for it to end; true when it had
  // taken what it was asked and ended well (also true when there was none).
  bool finish();
  bool running() const { return child_ > 0; }

 private:
  bool start(const std::function<bool()>& take, int holdMs, const std::function<bool()>& then,
             bool untilLetGo);
  pid_t child_ = -1;
  int letGo_ = -1;  // the pipe's end the process waits on
};

// Takes the header (append) byte lock of the table file PATH the way another workstation's
// append does, in the calling process; false when it cannot.
bool lockAppendByte(const char* path);

}  // namespace xbtest
