// The five golden tables read back exactly as the reference engine read them: every
// record value, every order's walk, key count and seek probes.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"
#include "tools/dbfdump/dump.h"

namespace xb::test {
namespace {

std::string withoutComments(const std::string& s) {
  std::string out;
  std::istringstream in(s);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("#", 0) != 0) out += line + "\n";
  return out;
}

struct GoldenCase {
  const char* table;
  std::vector<std::string> bags;
  bool keys;
};

class GoldenDump : public TableTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenDump, ReproducesEngineReading) {
  const GoldenCase& c = GetParam();
  std::string exp = readFile(dataPath(std::string("golden/") + c.table + ".exp"));
  ASSERT_FALSE(exp.empty());
  dbfdump::Options o;
  o.dir = dataPath("golden");
  o.table = c.table;
  o.bags = c.bags;
  o.keys = c.keys;
  o.probes = exp;
  std::string got = dbfdump::dump(o);
  std::string want = withoutComments(exp);
  if (got != want) {
    // Report the first differing line rather than two multi-megabyte strings.
    std::istringstream a(want), b(got);
    std::string la, lb;
    int n = 0;
    while (std::getline(a, la)) {
      ++n;
      if (!std::getline(b, lb) || la != lb) break;
    }
    FAIL() << c.table << " line " << n << "\n want: " << la.substr(0, 300) << "\n got:  " << lb.substr(0, 300);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, GoldenDump,
                         ::testing::Values(GoldenCase{"tipos", {}, true}, GoldenCase{"movim", {"movim", "movim2"}, false},
                                           GoldenCase{"grande", {}, false}, GoldenCase{"hist", {}, false},
                                           GoldenCase{"vacia", {}, true}),
                         [](const auto& info) { return std::string(info.param.table); });

}  // namespace
}  // namespace xb::test
