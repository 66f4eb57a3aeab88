// bag_check BAG...: the structural check of the cdx tests as a program, for tests that end
// a whole program and look at the bags it left. Prints what is wrong; status 1 when any bag
// is unsound or cannot be opened.
#include <cstdio>
#include <exception>
#include <string>

#include "tests/cdx/tree_check.h"

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    try {
      auto bag = xb::cdx::Bag::open(argv[i], false, true);
      const std::string problem = cdxtest::checkBag(*bag);
      if (!problem.empty()) {
        std::printf("%s: %s\n", argv[i], problem.c_str());
        status = 1;
      }
    } catch (const std::exception& e) {
      std::printf("%s: %s\n", argv[i], e.what());
      status = 1;
    }
  }
  return status;
}
