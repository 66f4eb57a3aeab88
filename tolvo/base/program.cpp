#include "tolvo/base/program.h"

#include <cstdio>
#include <exception>
#include <string>

#include "tolvo/base/base.h"
#include "tolvo/base/plat.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace tolvo {

namespace {
void finish() {
  xb::closeAll();
  xb::term::shutdownConsole();
}
}  // namespace

int runProgram(const std::function<int()>& body) {
  try {
    xb::initTableLayer();
    registerBaseRoutines();  // the tools module's routines, callable from expression strings
    const int rc = body();
    finish();
    return rc;
  } catch (const plat::ProgramEnd& end) {
    finish();
    return end.code;
  } catch (const xb::Error& e) {
    // The terminal goes back first so the report is not drawn over; tables are left as the
    // error found them (closing could raise again), the operating system releases them.
    xb::term::shutdownConsole();
    const xb::CallStack stack = e.stack.empty() ? xb::CallStack{{"MAIN", 0}} : e.stack;
    const std::string& eol = xb::rt().set.eol;
    const std::string report = xb::formatErrorReport(e, stack, eol) + eol;
    std::fputs(report.c_str(), stderr);
    return 1;
  } catch (const std::exception& e) {
    xb::term::shutdownConsole();
    std::fprintf(stderr, "\nError: %s\n", e.what());
    return 1;
  }
}

}  // namespace tolvo
