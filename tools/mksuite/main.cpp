// mksuite DIR [--seed N] [--size tiny|small|medium|large] [--kestrum] [--purchases N]
// Builds a complete pharmacy working directory for the export and the equivalence-table
// program: the suite's tables with their bags, the interface tables, ini.dbf and seeded data.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/mksuite/suite.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/table/workarea.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: mksuite DIR [--seed N] [--size tiny|small|medium|large] [--kestrum] [--purchases N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mksuite;
  Context ctx;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seed" && i + 1 < argc) {
      ctx.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--size" && i + 1 < argc) {
      std::string s = argv[++i];
      if (s == "tiny") ctx.size = Size::Tiny;
      else if (s == "small") ctx.size = Size::Small;
      else if (s == "medium") ctx.size = Size::Medium;
      else if (s == "large") ctx.size = Size::Large;
      else return usage();
    } else if (a == "--kestrum") {
      ctx.kestrum = true;
    } else if (a == "--purchases" && i + 1 < argc) {
      // N times the size's supplier documents (a pharmacy that buys more than it sells).
      const long n = std::strtol(argv[++i], nullptr, 10);
      if (n < 1 || n > 100) return usage();
      ctx.purchaseFactor = static_cast<int>(n);
    } else if (!a.empty() && a[0] != '-' && dir.empty()) {
      dir = a;
    } else {
      return usage();
    }
  }
  if (dir.empty()) return usage();
  try {
    std::filesystem::create_directories(dir);
    ctx.dir = std::filesystem::absolute(dir);
    std::filesystem::current_path(ctx.dir);
    xb::initTableLayer();
    ctx.today = xb::today();
    genPharmacy(ctx);
  } catch (const xb::Error& e) {
    std::fprintf(stderr, "mksuite: %s\n", e.reportLine().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mksuite: %s\n", e.what());
    return 1;
  }
  std::printf("mksuite: pharmacy working directory ready in %s\n", dir.c_str());
  return 0;
}
