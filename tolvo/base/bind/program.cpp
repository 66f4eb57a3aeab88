#include "tolvo/base/bind/program.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "tolvo/base/base.h"
#include "tolvo/base/bind/platform.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/stop.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace tolvo {

namespace {
const char* programName() { return program_invocation_short_name; }

void finish() {
  xb::closeAll();
  xb::term::shutdownConsole();
}

int stopped(const xb::StopRequest& stop) {
  std::fprintf(stderr, "\n%s: %s\n", programName(), stop.why.c_str());
  return stop.status;
}
}  // namespace

int runProgram(const std::function<int()>& body) {
  try {
    xb::installStopHandlers();
    xb::initTableLayer();
    registerBaseRoutines();  // the tools module's routines, callable from expression strings
    const int rc = body();
    finish();
    // A stop that came after the last safe point still ends with its status: whoever sent
    // it must not read the run as one that went as usual.
    if (const int sig = xb::stopSignal()) return stopped(xb::stopFor(sig));
    return rc;
  } catch (const plat::ProgramEnd& end) {
    finish();
    return end.code;
  } catch (const xb::StopRequest& stop) {
    // Stopped at a safe point: every record and page written is whole, so the tables and
    // bags are closed as at a normal end.
    finish();
    return stopped(stop);
  } catch (const xb::Error& e) {
    // The terminal goes back first so the report is not drawn over; tables are left as the
    // error found them (closing could raise again), the operating system releases them.
    xb::term::shutdownConsole();
    const xb::CallStack stack = e.stack.empty() ? xb::CallStack{{"MAIN", 0}} : e.stack;
    // The report goes to the console, whose lines end in LF on this system; the tables'
    // text files keep their CR LF.
    std::string report = xb::formatErrorReport(e, stack, "\n") + "\n";
    if (e.osCode != 0) {
      const std::string code = "(DOS Error " + std::to_string(e.osCode) + ")";
      if (const auto at = report.find(code); at != std::string::npos)
        report.insert(at + code.size() - 1, ": " + xb::dosErrorMeaning(e.osCode));
    }
    std::fputs(report.c_str(), stderr);
    return 1;
  } catch (const std::exception& e) {
    xb::term::shutdownConsole();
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
