// Another workstation in a test: a second process that takes something (a record or header
// lock, a table opened exclusively) and keeps it until the test tells it to let go, which
// it does by exiting. Nothing here waits for a time: the test lets go on an event (the
// routine under test shows its waiting box, sleeps between tries, or is seen blocked on the
// lock), so the outcome never depends on the machine's speed.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace xbtest {

class SecondProcess {
 public:
  SecondProcess() = default;
  SecondProcess(const SecondProcess&) = delete;
  SecondProcess& operator=(const SecondProcess&) = delete;
  ~SecondProcess() { finish(); }

  // Runs TAKE in a forked process over a fresh runtime that opens tables shared; the process
  // keeps what it took until release(). Returns once TAKE has answered there: true when it
  // succeeded. Once told to let go, THEN runs there while what TAKE took is still held (what
  // the other workstation does before it lets go; false is a failure of the process).
  bool hold(const std::function<bool()>& take, const std::function<bool()>& then = {});
  // Tells the process to let go and waits until it has exited, so what it held is free when
  // this returns. Nothing when it has already let go.
  void release();
  // Lets go, from a thread of its own, as soon as someone is seen blocked on a lock of the
  // file PATH: for a wait that happens inside the lock call itself. sawWaiter() tells
  // afterwards whether the release came that way.
  void releaseWhenBlockedOn(const std::string& path);
  bool sawWaiter() const { return sawWaiter_; }
  // Lets go (when not yet) and reports: true when the process had taken what it was asked
  // and ended well (also true when there was none).
  bool finish();
  bool running() const { return child_ > 0; }

 private:
  pid_t child_ = -1;
  int toChild_ = -1;    // the "let go" pipe; closing it says it too
  bool endedWell_ = true;
  std::thread watcher_;
  std::atomic<bool> sawWaiter_{false};
};

// Takes the header (append) byte lock of the table file PATH the way another workstation's
// append does, in the calling process; false when it cannot.
bool lockAppendByte(const char* path);

}  // namespace xbtest
