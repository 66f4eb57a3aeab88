// dbfdump DIR TABLE [BAG...] [--keys] [--probes FILE]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/dbfdump/dump.h"
#include "xbase/core/error.h"

int main(int argc, char** argv) {
  xb::dbfdump::Options o;
  std::vector<std::string> pos;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keys") {
      o.keys = true;
    } else if (a == "--probes" && i + 1 < argc) {
      std::ifstream f(argv[++i], std::ios::binary);
      if (!f) {
        std::cerr << "dbfdump: cannot read " << argv[i] << "\n";
        return 2;
      }
      std::stringstream ss;
      ss << f.rdbuf();
      o.probes = ss.str();
    } else {
      pos.push_back(a);
    }
  }
  if (pos.size() < 2) {
    std::cerr << "usage: dbfdump DIR TABLE [BAG...] [--keys] [--probes FILE]\n";
    return 2;
  }
  o.dir = pos[0];
  o.table = pos[1];
  o.bags.assign(pos.begin() + 2, pos.end());
  try {
    std::cout << xb::dbfdump::dump(o);
  } catch (const xb::Error& e) {
    std::cerr << e.reportLine() << "\n";
    return 1;
  }
  return 0;
}
