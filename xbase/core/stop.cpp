#include "xbase/core/stop.h"

#include <csignal>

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

void checkStop() {
  if (const int sig = pending) throw stopFor(sig);
}

void clearStop() { pending = 0; }

}  // namespace xb
