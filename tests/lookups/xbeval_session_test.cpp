// The look-ups from the dot prompt over a generated pharmacy, with the keys a person types
// queued; and two workstations opening the same list at the same time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class LookupSession : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lookups_xbeval_XXXXXX";
    dir_ = mkdtemp(tmpl);
    const std::string make = std::string(MKSUITE_BIN) + " " + dir_.string() + " --size tiny --seed 3 >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string replay(const std::string& script) {
    std::ofstream(dir_ / "session.txt") << script;
    const std::string cmd = "cd " + dir_.string() + " && PLG_ROOT=" + (dir_ / "PLG").string() + " " +
                            XBEVAL_BIN + " < session.txt > session.out";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return read(dir_ / "session.out");
  }
  std::filesystem::path dir_;
};

TEST_F(LookupSession, RulesAndPickListsByName) {
  const std::string out = replay(
      "SETKEY(28, 'LAB8')\n"
      "DEPTO2 := '    '\n"
      "PRESS F1, 'me', ENTER\n"
      "@ 5,10 GET DEPTO2\n"
      "READ\n"
      "DEPTO2\n"
      "SETKEY(28)\n"
      "USE liquida ALIAS LIQUIDA\n"
      "GO 3\n"
      "GET_MAT(1) + GET_MAT(2)\n"
      "SELECT 0\n"
      "USE producto\n"
      "SET INDEX TO producto\n"
      "VA_EL_LOD(0, 'X', 'Q')\n"
      "SELECT LIQUIDA\n"
      "PRESS DOWN, ENTER\n"
      "LAB8('fla_stat')\n"
      "LA_FLA\n"
      "ALIAS()\n");
  EXPECT_NE(out.find("C\t   1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("C\tMNMP\n"), std::string::npos) << out;
  EXPECT_NE(out.find("L\t.T.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("C\tLABORA\n"), std::string::npos) << out;
  EXPECT_NE(out.find("C\tLIQUIDA\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("E\t"), std::string::npos) << out;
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
