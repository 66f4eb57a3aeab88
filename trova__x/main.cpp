// The program trova__x: without an argument fills the equivalence table, with any argument
// opens it for typing the Kestrum codes. A run-time error ends it with the suite's standard
// report and a non-zero status.
#include <optional>
#include <string>

#include "tolvo/base/bind/program.h"
#include "trova__x/trova.h"

int main(int argc, char** argv) {
  std::optional<std::string> ver;
  if (argc > 1) ver = argv[1];
  return tolvo::runProgram([&] { return trova::MAIN(ver); });
}
