// Stopping a program from outside: SIGTERM, SIGHUP (the terminal closed), SIGINT and the
// Ctrl+C key. The handler only notes the request; the program stops at its next safe point
// (a wait for a key, the next record of a walk), where no record or page is half written,
// by throwing StopRequest. The program's main closes its tables and bags and ends with a
// non-zero status.
#pragma once
#include <string>

namespace xb {

// Thrown at a safe point once a stop was requested. Not an Error: error handlers of the
// programs (BEGIN SEQUENCE, error blocks) must not turn it into a retry or a message box.
struct StopRequest {
  int signal = 0;    // SIGTERM, SIGHUP, SIGINT; 0 when the program itself gave up
  int status = 1;    // the exit status the program ends with
  std::string why;   // a line for the operator
};

// Sets the handlers of SIGTERM, SIGHUP and SIGINT (a signal ignored when the program
// started, as under nohup, stays ignored). Idempotent.
void installStopHandlers();
// Notes a request to stop as if SIG had arrived (Ctrl+C read as a key is SIGINT).
void requestStop(int sig);
// The signal of a pending request, 0 when none.
int stopSignal();
// Throws StopRequest when a stop was requested, and a failure a guard kept for later
// (rethrowDeferred in error.h). Call only where stopping leaves every table consistent.
// Each call is a safe point: tests stop a whole program at its Nth with
// XB_STOP_AT_SAFE_POINT=N in its environment (SIGTERM raised there).
void checkStop();
// The request for SIG as thrown: status 128 + SIG, as a shell reports a signalled program.
StopRequest stopFor(int sig);
// Throws StopRequest when a stop was requested and no NoStopHere is open on this thread;
// unlike checkStop not a counted safe point. Only the waits for another program's locks call
// it.
void stopIfRequested();
// One pause of a wait for what another program holds (a lock of a table or bag): a stop
// requested before or during the pause ends the wait with StopRequest, so a stuck
// workstation never leaves only kill -9. TRIES counts the pauses taken so far: they grow
// from a millisecond to a twentieth of a second.
void pauseForHolder(unsigned tries);

// An operation that has begun to write (a record written, its keys not yet in the bags):
// while one is open on the thread, the lock waits still wake on a stop but do not end with
// it, so the operation finishes and the table and its bags stay alike; the request stays
// pending and the next safe point acts on it. Nests.
class NoStopHere {
 public:
  NoStopHere();
  ~NoStopHere();
  NoStopHere(const NoStopHere&) = delete;
  NoStopHere& operator=(const NoStopHere&) = delete;
};
// Forgets a pending request (tests).
void clearStop();

}  // namespace xb
