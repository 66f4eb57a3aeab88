#include "xbase/core/stop.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "xbase/core/error.h"

namespace xb {
namespace {

// The only state a signal handler may touch.
volatile std::sig_atomic_t pending = 0;

extern "C" void noteStop(int sig) { pending = sig; }

const char* signalName(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT (Ctrl+C)";
    default: return "una señal";
  }
}

}  // namespace

void installStopHandlers() {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction old{};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa{};
    sa.sa_handler = noteStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked wait returns and the flag is looked at
    sigaction(sig, &sa, nullptr);
  }
}

void requestStop(int sig) { pending = sig; }

int stopSignal() { return pending; }

StopRequest stopFor(int sig) {
  return {sig, 128 + sig, std::string("detenido por ") + signalName(sig) +
                              "; las tablas quedaron cerradas"};
}

namespace {
// Tests stop a whole program at a chosen safe point, not at a moment: XB_STOP_AT_SAFE_POINT=N
// sends the program SIGTERM at its Nth safe point, as an operator's kill arriving there.
unsigned long stopAtSafePoint() {
  const char* n = std::getenv("XB_STOP_AT_SAFE_POINT");
  return n ? std::strtoul(n, nullptr, 10) : 0;
}
}  // namespace

void checkStop() {
  static const unsigned long stopAt = stopAtSafePoint();
  static unsigned long safePoints = 0;
  if (stopAt != 0 && ++safePoints == stopAt) std::raise(SIGTERM);
  if (const int sig = pending) throw stopFor(sig);
  rethrowDeferred();
}

namespace {
// Open NoStopHere scopes of this thread.
thread_local unsigned unstoppable = 0;
}  // namespace

NoStopHere::NoStopHere() { ++unstoppable; }
NoStopHere::~NoStopHere() { --unstoppable; }

void stopIfRequested() {
  if (unstoppable != 0) return;
  if (const int sig = pending) throw stopFor(sig);
}

void pauseForHolder(unsigned tries) {
  stopIfRequested();
  // Not the platform clock: these pauses are no rule of the system, only the gap between
  // two tries of a lock, and a test's clock double must not see them.
  constexpr long kFirstNs = 1'000'000, kLongestNs = 50'000'000;
  const long ns = std::min(kLongestNs, kFirstNs << std::min(tries, 6u));
  timespec ts{0, ns};
  ::nanosleep(&ts, nullptr);  // a signal cuts it short, and the flag is looked at at once
  stopIfRequested();
}

void clearStop() { pending = 0; }

}  // namespace xb
