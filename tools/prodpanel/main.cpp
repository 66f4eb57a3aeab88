// prodpanel CODE [BRANCH]: opens the product panel of CODE on the real terminal, as a sale
// program of the pharmacy in the working directory would (producto and laborats open, the
// business date in fecha, this workstation's branch BRANCH, default 5). Used to look at the
// panel, its stock box, the statistics (F2) and the multi-drug list (F3) by hand or from tmux.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tolvo/base/base.h"
#include "tolvo/base/bind/program.h"
#include "tolvo/module.h"
#include "tolvo/products/products.h"
#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: prodpanel CODE [BRANCH]\n");
    return 2;
  }
  // A run-time error ends it with the standard report, a stop (Ctrl+C, the terminal gone)
  // with its status, tables closed.
  return tolvo::runProgram([&] {
    xb::rt().set.exclusive = false;
    tolvo::declareHostVars();
    tolvo::registerToolsModule();
    const tolvo::Host& h = tolvo::host();
    h.ARCH_FECHA = "fecha";
    h.ID_SUC2 = argc > 2 ? std::atof(argv[2]) : 5;
    h.VDDR = 1;
    tolvo::TOLVO();
    xb::useArea("producto", {}, true);
    xb::area().setIndex({"producto"});
    xb::useArea("laborats", {}, true);
    xb::area().setIndex({"laborats"});
    xb::select("producto");
    xb::console().setColor(h.NORMAL.text());
    xb::console().cls();
    tolvo::SPEED_STAT(xb::Value::text(argv[1]));
    return 0;
  });
}
