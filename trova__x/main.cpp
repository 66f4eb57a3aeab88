// The program trova__x: without an argument fills the equivalence table, with any argument
// opens it for typing the Kestrum codes. A run-time error is reported the way the suite's
// programs do, with a non-zero status.
#include <cstdio>
#include <optional>
#include <string>

#include "tolvo/base/plat.h"
#include "trova__x/trova.h"
#include "xbase/core/error.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

int main(int argc, char** argv) {
  std::optional<std::string> ver;
  if (argc > 1) ver = argv[1];
  try {
    xb::initTableLayer();
    const int rc = trova::MAIN(ver);
    xb::closeAll();
    xb::console().close();
    return rc;
  } catch (const tolvo::plat::ProgramEnd& end) {
    xb::closeAll();
    xb::console().close();
    return end.code;
  } catch (const xb::Error& e) {
    xb::console().close();
    const std::string report = xb::formatErrorReport(e, {{"MAIN", 0}}, "\n");
    std::fputs(report.c_str(), stderr);
    std::fputs("\n", stderr);
    return 1;
  }
}
