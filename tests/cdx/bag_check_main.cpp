// bag_check [--table TABLE] BAG...: the structural check of the cdx tests as a program, for
// tests that end a whole program and look at the bags it left. With --table, the bags named
// after it are also checked against TABLE's records (every key there, nothing else). Prints
// what is wrong; status 1 when any bag is unsound, does not match or cannot be opened.
#include <cstdio>
#include <exception>
#include <string>

#include "tests/cdx/table_match.h"
#include "tests/cdx/tree_check.h"
#include "xbase/core/error.h"

int main(int argc, char** argv) {
  int status = 0;
  std::string table;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--table" && i + 1 < argc) {
      table = argv[++i];
      continue;
    }
    try {
      auto bag = xb::cdx::Bag::open(argv[i], false, true);
      if (!table.empty()) cdxtest::setKeyTypes(*bag, table);
      std::string problem = cdxtest::checkBag(*bag);
      if (problem.empty() && !table.empty()) problem = cdxtest::checkAgainstTable(*bag, table);
      if (!problem.empty()) {
        std::printf("%s: %s\n", argv[i], problem.c_str());
        status = 1;
      }
    } catch (const xb::Error& e) {
      std::printf("%s: %s\n", argv[i], e.reportLine().c_str());
      status = 1;
    } catch (const std::exception& e) {
      std::printf("%s: %s\n", argv[i], e.what());
      status = 1;
    }
  }
  return status;
}
