// dbfdump DIR TABLE [BAG...] [--keys] [--probes FILE]
#include <cstdio>
#include <cstring>
#include <iostream>

#include "tools/dbfdump/dump.h"
#include "xbase/core/error.h"
#include "xbase/core/text.h"
#include "xbase/platform/platform.h"

// Any argument other than --keys or "--probes FILE" is positional: DIR, TABLE, then the bags in
// order. A "--probes" given as the last argument becomes positional. The probe file is read whole
// into Options::probes.
int main(int argc, char** argv) {
  xb::dbfdump::Options o;
  std::vector<std::string> pos;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keys") {
      o.keys = true;
    } else if (a == "--probes" && i + 1 < argc) {
      if (const int err = xb::sys::readWhole(xb::files(), argv[++i], xb::kMaxTextLength, o.probes)) {
        std::cerr << "dbfdump: cannot read " << argv[i] << ": " << std::strerror(err) << "\n";
        return 2;
      }
    } else {
      pos.push_back(a);
    }
  }
  // Exit codes: 2 for bad usage or an unreadable probe file, 1 for an engine error raised by dump,
  // 0 on success.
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
