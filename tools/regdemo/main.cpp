// regdemo [LAYOUT [SALESPERSON]]: the customer register on the real terminal, over the
// pharmacy of the working directory (mksuite makes one), as a menu of the suite calls it:
// the colour scheme, the status line and the business date of the table "fecha". Used to
// look at the register's screens by hand or from tmux.
#include <cstdlib>
#include <optional>
#include <string>

#include "tolvo/base/base.h"
#include "tolvo/base/bind/program.h"
#include "tolvo/customers/customers.h"
#include "tolvo/module.h"
#include "xbase/core/runtime.h"

int main(int argc, char** argv) {
  const std::string layout = argc > 1 ? argv[1] : "0";
  const double salesperson = argc > 2 ? std::atof(argv[2]) : 1;
  return tolvo::runProgram([&] {
    tolvo::registerToolsModule();  // F1 in an edit reaches the look-ups
    xb::rt().set.exclusive = false;
    tolvo::declareHostVars();
    const tolvo::Host& h = tolvo::host();
    h.VDDR = salesperson;
    h.ARCH_FECHA = "fecha";
    tolvo::TOLVO();
    tolvo::SYS_R();
    tolvo::MODICLI(layout);
    return 0;
  });
}
