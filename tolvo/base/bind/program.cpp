#include "tolvo/base/bind/program.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "tolvo/base/base.h"
#include "tolvo/base/bind/platform.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/stop.h"
#include "xbase/platform/callstack.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace tolvo {

namespace {
const char* programName() { return program_invocation_short_name; }

void finish() {
  xb::closeAll();
  xb::term::shutdownConsole();
}

// A program that ends before its steps are done (a stop, an error, a routine that ends the
// program) leaves the bags it builds in bulk matching their tables as the end found them.
void finishEarly() {
  xb::term::shutdownConsole();
  if (!xb::workAreas().bringKeptBagsInStep())
    std::fprintf(stderr, "\n%s: un \u00edndice de trabajo que no se pudo rehacer fue borrado; "
                         "la pr\u00f3xima corrida lo crea\n", programName());
}

int stopped(const xb::StopRequest& stop) {
  std::fprintf(stderr, "\n%s: %s\n", programName(), stop.why.c_str());
  return stop.status;
}

// After an error: the terminal goes back first so the report is not drawn over; each table
// is closed as far as it can be (one that raises again stays as the error found it) and
// the bags built in bulk are brought in step. What fails on the way follows from the error
// being reported, which is the one the report names.
void sweep() {
  try {
    finishEarly();
  } catch (...) {
  }
  xb::forgetDeferred();
}

// The standard report of E over STACK, the routine chain where it was raised.
int reported(const xb::Error& e, const xb::CallStack& stack) {
  sweep();
  const xb::CallStack shown = stack.empty() ? xb::CallStack{{"MAIN", 0}} : stack;
  // The report goes to the console, whose lines end in LF on this system; the tables'
  // text files keep their CR LF.
  const std::string report = xb::explainDosError(xb::formatErrorReport(e, shown, "\n") + "\n", e.osCode);
  std::fputs(report.c_str(), stderr);
  return 1;
}

// A program ending before its steps are done with status CODE: its tables closed and bags
// brought in step, and a failure met doing so (or kept by a guard) reported instead.
int endedEarly(int code) {
  try {
    finishEarly();
    xb::rethrowDeferred();
  } catch (const xb::Error& e) {
    return reported(e, e.stack);
  }
  return code;
}

// Memory or a thread that could not be had: reported as an error of the routine that
// was running when the exception left it.
int outOfResources(int os) {
  const xb::CallStack stack = xb::unwoundStack();
  return reported(xb::outOfMemory(stack.empty() ? "MAIN" : stack.front().routine, os), stack);
}
}  // namespace

int runProgram(const std::function<int()>& body) {
  try {
    xb::installStopHandlers();
    // A write past the size this account may write (ulimit -f) fails as a full disk does and
    // is reported naming the file, instead of killing the program half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    xb::initTableLayer();
    registerBaseRoutines();  // the tools module's routines, callable from expression strings
    xb::forgetDeferred();
    const int rc = body();
    finish();
    // A guard that met a failure on its way out (an unlock, a close) kept it: the run did
    // not go as usual.
    xb::rethrowDeferred();
    // A stop that came after the last safe point still ends with its status: whoever sent
    // it must not read the run as one that went as usual.
    if (const int sig = xb::stopSignal()) return stopped(xb::stopFor(sig));
    // Console lines that never reached the output (a full disk or a closed reader behind a
    // redirection): whoever reads the status must not take the run's word as given.
    if (const int e = xb::term::consoleWriteError()) {
      std::fprintf(stderr, "\n%s: la salida de la consola no se pudo escribir (%s)\n", programName(),
                   std::strerror(e));
      return rc != 0 ? rc : 1;
    }
    return rc;
  } catch (const plat::ProgramEnd& end) {
    return endedEarly(end.code);
  } catch (const xb::StopRequest& stop) {
    // Stopped at a safe point: every record and page written is whole, so the tables and
    // bags are closed as at a normal end.
    return endedEarly(stopped(stop));
  } catch (const xb::Error& e) {
    return reported(e, e.stack);
  } catch (const std::bad_alloc&) {
    return outOfResources(ENOMEM);
  } catch (const std::system_error& e) {
    // A thread the system would not start (EAGAIN: no memory or threads left for it).
    if (e.code().value() == EAGAIN || e.code().value() == ENOMEM) return outOfResources(ENOMEM);
    sweep();
    std::fprintf(stderr, "\nError: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    sweep();
    std::fprintf(stderr, "\nError: %s\n", e.what());
    return 1;
  }
}

void suiteSettings() {
  auto& s = xb::rt().set;
  s.autopen = false;
  s.exclusive = false;
  s.epoch = 1925;
  s.dateFormat = xb::DateFormat::British;
  s.confirm = true;
  s.century = true;
  s.hardcommit = false;
}

}  // namespace tolvo
