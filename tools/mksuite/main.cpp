// mksuite DIR [--seed N] [--size tiny|small|medium|large] [--kestrum] [--purchases N] [--force]
// Builds a complete pharmacy working directory for the export and the equivalence-table
// program: the suite's tables with their bags, the interface tables, ini.dbf and seeded data.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/mksuite/suite.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/table/workarea.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: mksuite DIR [--seed N] [--size tiny|small|medium|large] [--kestrum]"
               " [--purchases N] [--force]\n"
               "  DIR that already holds tables (*.dbf) is refused unless --force is given:\n"
               "  mksuite replaces every table it makes.\n");
  return 2;
}

// A whole decimal number and nothing else ("abc", "12x", "" and "-1" are not).
bool wholeNumber(const char* text, unsigned long long& out) {
  if (!*text || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoull(text, &end, 10);
  return *end == '\0' && errno == 0;
}

// The first table found in DIR (names compared without regard to case), or empty.
std::string firstTable(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dbf") return e.path().filename().string();
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mksuite;
  Context ctx;
  std::string dir;
  bool force = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seed" && i + 1 < argc) {
      unsigned long long seed = 0;
      if (!wholeNumber(argv[++i], seed)) return usage();
      ctx.seed = seed;
    } else if (a == "--force") {
      force = true;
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
      unsigned long long n = 0;
      if (!wholeNumber(argv[++i], n) || n < 1 || n > 100) return usage();
      ctx.purchaseFactor = static_cast<int>(n);
    } else if (!a.empty() && a[0] != '-' && dir.empty()) {
      dir = a;
    } else {
      return usage();
    }
  }
  if (dir.empty()) return usage();
  if (const std::string table = firstTable(dir); !table.empty() && !force) {
    std::fprintf(stderr,
                 "mksuite: %s already holds tables (%s); nothing was changed.\n"
                 "  Use --force to replace them with a generated pharmacy.\n",
                 dir.c_str(), table.c_str());
    return 2;
  }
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
