// The program tolvo: runs MAIN with the command line and reports a run-time error the way
// the suite's programs do, ending with a non-zero status.
#include <cstdio>
#include <optional>
#include <string>

#include "pel2tro2/pel2tro2.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

int main(int argc, char** argv) {
  auto arg = [&](int i) -> std::optional<std::string> {
    if (i < argc) return std::string(argv[i]);
    return std::nullopt;
  };
  try {
    xb::initTableLayer();
    const int rc = pel2tro2::MAIN(arg(1), arg(2), arg(3), arg(4));
    xb::closeAll();
    xb::console().close();
    return rc;
  } catch (const xb::Error& e) {
    xb::console().close();
    const std::string report = xb::formatErrorReport(e, {{"MAIN", 0}}, "\n");
    std::fputs(report.c_str(), stderr);
    std::fputs("\n", stderr);
    return 1;
  }
}
