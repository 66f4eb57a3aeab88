// The program tolvo: runs MAIN with the command line; a run-time error ends it with the
// suite's standard report and a non-zero status.
#include <optional>
#include <string>

#include "pel2tro2/pel2tro2.h"
#include "pel2tro2/register.h"
#include "tolvo/base/bind/program.h"

int main(int argc, char** argv) {
  auto arg = [&](int i) -> std::optional<std::string> {
    if (i < argc) return std::string(argv[i]);
    return std::nullopt;
  };
  return tolvo::runProgram([&] {
    // The export's routines and the tools module the suite's host programs call by name.
    pel2tro2::registerProgramRoutines();
    return pel2tro2::MAIN(arg(1), arg(2), arg(3), arg(4));
  });
}
