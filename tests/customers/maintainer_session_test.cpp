// A maintainer at the dot prompt over a generated pharmacy: the customer's buffer loaded by
// name, a variable changed, the record written under its lock, and every order still finding
// the customer.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "customer_fixture.h"
#include "pharmacy_session.h"
#include "xbase/core/text.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {
namespace {

using xbtest::slurp;

class MaintainerSession : public CustomerTest {
 protected:
  std::string replay(const std::string& script) {
    std::ofstream("session.txt") << script;
    // Every replay starts from the same pharmacy, made again over the last one.
    EXPECT_EQ(std::system((std::string(MKSUITE_BIN) + " . --size tiny --seed 4 --force >/dev/null").c_str()), 0);
    const int status = std::system((std::string(XBEVAL_BIN) + " < session.txt > session.out").c_str());
    std::string out = slurp("session.out");
    // A session in which a statement failed ends with status 1.
    const bool failed = out.rfind("E\t", 0) == 0 || out.find("\nE\t") != std::string::npos;
    EXPECT_EQ(WEXITSTATUS(status), failed ? 1 : 0) << out;
    return out;
  }
};

TEST_F(MaintainerSession, LoadChangeAndSaveUnderTheLock) {
  const std::string out = replay(
      "SET EXCLUSIVE OFF\n"
      "USE reg_afi INDEX reg_afi2, reg_afi4, reg_afi1, reg_afi3, reg_afi5, reg_afi6, reg_afi7, reg_afi8\n"
      "SET ORDER TO 2\n"
      "SEEK 7\n"
      "CARGA_CL()\n"
      "NOM_AFI2 := 'BUSTOS'\n"
      "NOM_AFI3 := 'ANA'\n"
      "TIPO_DOC2 := 'PAS'\n"
      "REEMPLA_CL()\n"
      "RLOCK()\n"
      "REEMPLA_CL()\n"
      "DBUNLOCK()\n"
      "TRIM(NOMBRE)\n");
  EXPECT_EQ(out,
            "L\t.T.\n"
            "E\tDBFCDX/1022  Lock required: reg_afi.dbf\n"  // no write without the lock
            "L\t.T.\n"
            "U\tNIL\n"
            "U\tNIL\n"
            "C\tBUSTOS, ANA\n");
  expectBagsInStep();
  openCustomers();
  xb::area().setOrder(1);
  EXPECT_TRUE(xb::area().seek(T("BUSTOS, ANA")));
  EXPECT_EQ(xb::area().get("CODCLI").num, 7);
  xb::area().setOrder(8);
  EXPECT_TRUE(xb::area().seek(T("PAS")));
}

// The register driven from the prompt with queued keys: a new customer that every order finds.
TEST_F(MaintainerSession, RegisterDrivenByQueuedKeys) {
  const std::string out = replay(
      "SET EXCLUSIVE OFF\n"
      "VDDR := 2\n"
      "ARCH_FECHA := 'fecha'\n"
      "antes := GET_NUM('CL')\n"
      "PRESS INS, ENTER, \"PEREZ\", ENTER, \"LUCIA\", PGDN, \"S\", ESC\n"
      "MODICLI(\"0\")\n"
      "GET_NUM('CL') - antes\n");
  EXPECT_EQ(out, "U\tNIL\nN\t         1\n");
  expectBagsInStep();
  openCustomers();
  xb::WorkArea& a = xb::area();
  const long rec = a.lastRec();
  a.goTo(static_cast<uint32_t>(rec));
  EXPECT_EQ(xb::rtrim(a.get("NOMBRE").str), "PEREZ, LUCIA");
  EXPECT_EQ(a.get("OCUPACION").str.substr(17), "002");
  const double codcli = a.get("CODCLI").num;
  const std::pair<int, xb::Value> seeks[] = {
      {1, T("PEREZ, LUCIA")}, {2, xb::Value::number(codcli, 6, 0)}, {3, T("")}, {4, T("")},
      {5, T("")}, {8, T("DNI")}};
  for (const auto& [order, key] : seeks) {
    a.setOrder(order);
    ASSERT_TRUE(a.seek(key)) << order;
    bool reached = false;
    for (; !a.eof() && !reached; a.skip()) reached = a.recno() == static_cast<uint32_t>(rec);
    EXPECT_TRUE(reached) << "order " << order;
  }
}

}  // namespace
}  // namespace tolvo::test
