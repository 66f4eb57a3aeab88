// The program tolvo: runs MAIN with the command line; a run-time error ends it with the
// suite's standard report and a non-zero status.
#include <csignal>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pel2tro2/pel2tro2.h"
#include "pel2tro2/register.h"
#include "tolvo/base/bind/program.h"
#include "xbase/table/output_file.h"

namespace {

// Tests put faults at named points of the outputs of the real program:
// XB_OUTPUT_FAULT="ACTION N EFFECT[;ACTION N EFFECT...]" acts at the Nth ACTION of an output
// ("rename", "backup", "journal", "restore", "write" ...): EFFECT an errno number makes it
// fail so, "KILL" kills the program there and "TERM" sends it SIGTERM and lets it go on.
void outputFaultFromEnvironment() {
  const char* spec = std::getenv("XB_OUTPUT_FAULT");
  if (!spec) return;
  struct Fault {
    std::string action, effect;
    unsigned long at = 0, seen = 0;
  };
  std::vector<Fault> faults;
  std::istringstream all(spec);
  for (std::string one; std::getline(all, one, ';');) {
    std::istringstream in(one);
    Fault f;
    if (in >> f.action >> f.at >> f.effect && f.at != 0) faults.push_back(f);
  }
  xb::setOutputFault([faults](const std::string&, std::string_view what) mutable {
    for (Fault& f : faults) {
      if (what != f.action || ++f.seen != f.at) continue;
      if (f.effect == "KILL") std::raise(SIGKILL);
      if (f.effect == "TERM") {
        std::raise(SIGTERM);
        return 0;
      }
      return std::atoi(f.effect.c_str());
    }
    return 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  auto arg = [&](int i) -> std::optional<std::string> {
    if (i < argc) return std::string(argv[i]);
    return std::nullopt;
  };
  outputFaultFromEnvironment();
  return tolvo::runProgram([&] {
    // The export's routines and the tools module the suite's host programs call by name.
    pel2tro2::registerProgramRoutines();
    return pel2tro2::MAIN(arg(1), arg(2), arg(3), arg(4));
  });
}
