// The program tolvo: runs MAIN with the command line; a run-time error ends it with the
// suite's standard report and a non-zero status.
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pel2tro2/pel2tro2.h"
#include "pel2tro2/register.h"
#include "tolvo/base/bind/program.h"
#include "xbase/platform/files.h"
#include "xbase/platform/platform.h"

namespace {

// Tests put faults at named calls of the file layer in the real program:
// XB_FILE_FAULT="OP PATHPART N EFFECT[;...]" acts at the Nth call OP (as the layer names it:
// "rename", "link", "write", "createNew" ...) whose path contains PATHPART ("*": any path):
// EFFECT an errno number makes it fail so, "KILL" kills the program there and "TERM" sends
// it SIGTERM and lets the call go on.
void fileFaultsFromEnvironment() {
  const char* faults = std::getenv("XB_FILE_FAULT");
  if (!faults) return;
  auto faulty = std::make_shared<xb::sys::FaultyFiles>();
  std::istringstream all(faults);
  for (std::string one; std::getline(all, one, ';');) {
    std::istringstream in(one);
    std::string op, part, effect;
    int at = 0;
    xb::sys::FaultyFiles::Fault f;
    if (!(in >> op >> part >> at >> effect) || at <= 0 || !xb::sys::fileOpNamed(op, f.op)) continue;
    f.pathContains = part == "*" ? std::string() : part;
    f.nth = at;
    if (effect == "KILL") {
      f.act = [] { return std::raise(SIGKILL); };
    } else if (effect == "TERM") {
      f.act = [] {
        std::raise(SIGTERM);
        return 0;
      };
    } else {
      f.err = std::atoi(effect.c_str());
    }
    faulty->inject(std::move(f));
  }
  xb::platform().setFiles(std::move(faulty));
}

}  // namespace

int main(int argc, char** argv) {
  auto arg = [&](int i) -> std::optional<std::string> {
    if (i < argc) return std::string(argv[i]);
    return std::nullopt;
  };
  fileFaultsFromEnvironment();
  return tolvo::runProgram([&] {
    // The export's routines and the tools module the suite's host programs call by name.
    pel2tro2::registerProgramRoutines();
    return pel2tro2::MAIN(arg(1), arg(2), arg(3), arg(4));
  });
}
