// A maintenance session replayed through the xbeval program over a small generated
// pharmacy: the tools module's routines called by name, work-area statements between them,
// and the files the session leaves behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/xbeval/work_dir.h"
#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"

namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class PharmacySession : public ::testing::Test {
 protected:
  void SetUp() override {
    xb::resetRuntime();
    const std::string make = std::string(MKSUITE_BIN) + " . --size tiny --seed 1 >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  void TearDown() override { xb::resetRuntime(); }

  // Runs xbeval in the pharmacy's directory with SCRIPT as input; returns what it printed.
  std::string replay(const std::string& script) {
    const std::string cmd = std::string(XBEVAL_BIN) + " < " + script + " > session.out";
    const int status = std::system(cmd.c_str());
    std::string out = slurp("session.out");
    // A session in which a statement failed ends with status 1.
    const bool failed = out.rfind("E\t", 0) == 0 || out.find("\nE\t") != std::string::npos;
    EXPECT_EQ(WEXITSTATUS(status), failed ? 1 : 0) << out;
    return out;
  }

  // NUCOM of counter TICO in numeros.
  double counter(const char* tico) {
    xb::useArea("numeros", {}, true);
    double n = -1;
    for (xb::area().goTop(); !xb::area().eof(); xb::area().skip())
      if (xb::area().get("TICO").str == tico) n = xb::area().get("NUCOM").num;
    xb::closeAll();
    return n;
  }

  xbeval::test::WorkDir dir_{"xbeval_pharmacy"};
};

TEST_F(PharmacySession, RoutinesAndStatementsPrintAndLeaveWhatTheyShould) {
  const double before = counter("CL");
  const std::string data = XB_TEST_DATA "/xbeval/pharmacy_session";
  EXPECT_EQ(replay(data + ".txt"), slurp(data + ".out"));

  // The counter took two numbers; the log begins every line with its CR LF.
  EXPECT_EQ(counter("CL"), before + 2);
  EXPECT_EQ(slurp("log_xb.txt"), "\r\ncliente 000007\r\nfin");
  // The customer's name changed on disk, under the record lock the session took.
  xb::useArea("reg_afi", {}, true);
  xb::area().goTo(7);
  EXPECT_EQ(xb::area().get("NOMBRE").str.substr(0, 9), "CAMBIADO ");
}

TEST_F(PharmacySession, ARoutineThatEndsTheProgramEndsTheSession) {
  std::ofstream("end.txt") << "1+1\nALARMA()\n2+2\n";
  const std::string cmd = std::string(XBEVAL_BIN) + " < end.txt > session.out";
  std::system(cmd.c_str());
  const std::string out = slurp("session.out");
  EXPECT_EQ(out.substr(0, out.find('\n')), "N\t         2");
  EXPECT_EQ(out.find("         4"), std::string::npos);
}

// SET INDEX TO and USE ... INDEX leave the production bag open while SET AUTOPEN is on, so
// a sale item appended through such an opening gets its key there too: the export walks
// compitem by that bag. With AUTOPEN off (as the export runs) only the named bags open.
TEST_F(PharmacySession, SetIndexKeepsTheProductionBagUpToDate) {
  struct Step {
    const char* statement;
    const char* printed;  // "" = prints nothing
  } steps[] = {
      {"SET EXCLUSIVE OFF", ""},
      {"USE compitem INDEX compite3", ""},
      {"ORDCOUNT()", "N\t         2"},
      {"INDEXORD()", "N\t         2"},  // the named bag's first order controls
      {"ORDBAGNAME(1)", "C\tcompitem"},
      {"SET INDEX TO", ""},
      {"ORDCOUNT()", "N\t         1"},
      {"INDEXORD()", "N\t         0"},
      {"SET INDEX TO compite3", ""},
      {"ORDCOUNT()", "N\t         2"},
      {"INDEXORD()", "N\t         2"},
      {"APPEND BLANK", ""},
      {"REPLACE compte WITH 'ZZ', numero WITH 999999, codigo WITH 'NUEVO'", ""},
      {"RECNO() == LASTREC()", "L\t.T."},
      {"CLOSE ALL", ""},
      {"SET AUTOPEN OFF", ""},
      {"USE compitem INDEX compite3", ""},
      {"ORDCOUNT()", "N\t         1"},
      {"INDEXORD()", "N\t         1"},
      {"SET INDEX TO", ""},
      {"ORDCOUNT()", "N\t         0"},
  };
  std::string script, want;
  for (const Step& st : steps) {
    script += std::string(st.statement) + "\n";
    if (*st.printed) want += std::string(st.printed) + "\n";
  }
  std::ofstream("bags.txt") << script;
  EXPECT_EQ(replay("bags.txt"), want);

  // Both bags sound, and every record (the new one too) has its key in every order.
  const std::string check = std::string(BAG_CHECK_BIN) + " compitem.cdx compite3.cdx";
  EXPECT_EQ(std::system(check.c_str()), 0);
  xb::useArea("compitem", {}, true);
  xb::WorkArea& items = xb::area();
  items.ordListAdd("compite3");
  ASSERT_EQ(items.ordCount(), 2);
  for (int n = 1; n <= 2; ++n) EXPECT_EQ(items.ordKeyCount(n), items.lastRec()) << items.ordName(n);
  items.setOrder("COMPITEM");
  EXPECT_TRUE(items.seek(xb::Value::text("ZZ")));
  EXPECT_EQ(items.recno(), items.lastRec());
  xb::closeAll();
}

}  // namespace
