// xbeval: evaluates expression strings read from stdin, one per line, and prints each
// value's type letter and console text. SET lines change the runtime's switches.
#include <iostream>
#include <string>

#include "tools/xbeval/evaluator.h"

int main() {
  xbeval::Evaluator ev;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string out = ev.line(line);
    if (!out.empty()) std::cout << out << '\n';
  }
  return 0;
}
