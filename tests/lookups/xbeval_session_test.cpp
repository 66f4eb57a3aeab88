// The look-ups from the dot prompt over a generated pharmacy, with the keys a person types
// queued; and two workstations opening the same list at the same time.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pharmacy_session.h"

namespace {

class LookupSession : public xbtest::PharmacySession {
 protected:
  LookupSession() : PharmacySession("lookups_xbeval", "--size tiny --seed 3") {}
  std::string plgRoot() const { return "PLG_ROOT=" + (dir_ / "PLG").string(); }
  static std::string read(const std::filesystem::path& p) { return xbtest::slurp(p); }
};

TEST_F(LookupSession, RulesAndPickListsByName) {
  expectAnswers({{"SETKEY(28, 'LAB8')", "U\tNIL"},
                 {"DEPTO2 := '    '", ""},
                 {"PRESS F1, 'me', ENTER", ""},
                 {"@ 5,10 GET DEPTO2", ""},
                 {"READ", ""},
                 {"DEPTO2", "C\t   1"},
                 {"SETKEY(28)", "C\tLAB8"},
                 {"USE liquida ALIAS LIQUIDA", ""},
                 {"GO 3", ""},
                 {"GET_MAT(1) + GET_MAT(2)", "C\tMNMP"},
                 {"SELECT 0", ""},
                 {"USE producto", ""},
                 {"SET INDEX TO producto", ""},
                 {"VA_EL_LOD(0, 'X', 'Q')", "L\t.T."},
                 {"SELECT LIQUIDA", ""},
                 {"PRESS DOWN, ENTER", ""},
                 {"LAB8('fla_stat')", "U\tNIL"},
                 {"LA_FLA", "C\tLABORA"},
                 {"ALIAS()", "C\tLIQUIDA"}},
                plgRoot());
}

// The prompt is a host program: the business date reads the table the host programs name,
// and a look-up that stops on an error (its table is gone) leaves F1 bound as it was.
TEST_F(LookupSession, FailedLookUpLeavesTheHotKeysAndTheBusinessDateIsThere) {
  const std::string out = replay(
      "ARCH_FECHA\n"
      "VALTYPE(DATE1())\n"
      "SETKEY(28, 'LAB8')\n"
      "ERASE deptos.dbf\n"
      "DEPTO2 := '    '\n"
      "PRESS F1, ESC\n"
      "@ 5,10 GET DEPTO2\n"
      "READ\n"
      "SETKEY(28)\n",
      "", 1);  // the failed READ makes the run's status 1
  EXPECT_NE(out.find("C\tfecha\nC\tD\n"), std::string::npos) << out;
  const std::size_t failed = out.find("E\t");
  ASSERT_NE(failed, std::string::npos) << out;
  EXPECT_NE(out.find("deptos", failed), std::string::npos) << out;
  EXPECT_NE(out.find("C\tLAB8\n", failed), std::string::npos) << out;
}

TEST_F(LookupSession, TwoWorkstationsOpenTheFilterListAtOnce) {
  // The suite's programs open their tables shared.
  std::string script = "SET EXCLUSIVE OFF\nSETKEY(28, 'LAB8')\n";
  for (int i = 0; i < 15; ++i)
    script += "FILTRO1 := '   '\nPRESS F1, DOWN, ENTER\n@ 5,10 GET FILTRO1\nREAD\nFILTRO1\nTIPO_FILT\n";
  std::ofstream(dir_ / "session.txt") << script;
  const std::string cd = "cd " + dir_.string() + " && ";
  const std::string cmd = "(" + cd + XBEVAL_BIN + " < session.txt > one.out) & (" + cd + XBEVAL_BIN +
                          " < session.txt > two.out) & wait";
  ASSERT_EQ(std::system(("sh -c '" + cmd + "'").c_str()), 0);
  for (const char* f : {"one.out", "two.out"}) {
    const std::string out = read(dir_ / f);
    SCOPED_TRACE(f);
    EXPECT_EQ(out.find("E\t"), std::string::npos) << out;
    std::size_t n = 0;
    for (std::size_t p = out.find("C\t997\nC\tE\n"); p != std::string::npos; p = out.find("C\t997\nC\tE\n", p + 1)) ++n;
    EXPECT_EQ(n, 15u) << out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "filtros.cdx"));
}

}  // namespace
