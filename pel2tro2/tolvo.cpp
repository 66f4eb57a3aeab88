// The program tolvo: runs MAIN with the command line; a run-time error ends it with the
// suite's standard report and a non-zero status.
#include <optional>
#include <string>

#include "pel2tro2/pel2tro2.h"
#include "pel2tro2/register.h"
#include "tolvo/base/program.h"
#include "tolvo/customers/customers.h"
#include "tolvo/lookups/lookups.h"
#include "tolvo/traceability/traza.h"

int main(int argc, char** argv) {
  auto arg = [&](int i) -> std::optional<std::string> {
    if (i < argc) return std::string(argv[i]);
    return std::nullopt;
  };
  return tolvo::runProgram([&] {
    pel2tro2::registerExportRoutines();
    tolvo::registerCustomerRoutines();  // the customer register, for the host programs
    tolvo::registerLookupRoutines();    // the F1 look-ups and prescription rules
    tolvo::registerTraceabilityRoutines();  // traceability capture, for the sale program
    return pel2tro2::MAIN(arg(1), arg(2), arg(3), arg(4));
  });
}
