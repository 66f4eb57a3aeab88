// The maintenance routines from the dot prompt, over a generated pharmacy: a product's code
// changed with CASCADA, its description and a month label shown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class ProductSession : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/products_xbeval_XXXXXX";
    dir_ = mkdtemp(tmpl);
    const std::string make = std::string(MKSUITE_BIN) + " " + dir_.string() + " --size tiny --seed 3 >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string replay(const std::string& script) {
    std::ofstream(dir_ / "session.txt") << script;
    const std::string cmd = "cd " + dir_.string() + " && " + XBEVAL_BIN + " < session.txt > session.out";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir_ / "session.out");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
};

TEST_F(ProductSession, CascadaGenDescxAndCalcMesByName) {
  const std::string out = replay(
      "ARCH_FECHA := 'fecha'\n"
      "CALC_MES(STOD('20240531'))\n"
      "CALC_MES(STOD('20240531'), 'C')\n"
      "USE producto\n"
      "LEN(GEN_DESCX())\n"
      "CLOSE\n"
      "CASCADA('1007', '9999990')\n"
      "USE compras\n"
      "SET INDEX TO compras3\n"
      "SEEK '   1007'\n"
      "FOUND()\n"
      "SEEK '9999990'\n"
      "FOUND()\n");
  EXPECT_NE(out.find("C\tMay24\n"), std::string::npos) << out;
  EXPECT_NE(out.find("C\tMa24\n"), std::string::npos) << out;
  EXPECT_NE(out.find("N\t        69\n"), std::string::npos) << out;
  EXPECT_NE(out.find("L\t.F.\nL\t.T.\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("E\t"), std::string::npos) << out;
}

}  // namespace
