// The customer register's fixture: a pharmacy directory with a small customer table and its
// eight bags, the streets, operators, tasks, counters, settings and the business date.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"  // the tools base's fixture (tests/tolvo_base)

namespace tolvo::test {

// One customer: field name and value pairs; the rest stays blank.
using Customer = std::vector<std::pair<std::string, xb::Value>>;

class CustomerTest : public BaseTest {
 protected:
  void SetUp() override;

  // Replaces reg_afi with CUSTOMERS (WITH_CARD false: a table without TAR_AFINI nor its bag)
  // and builds its bags.
  void makeCustomers(const std::vector<Customer>& customers, bool withCard = true);
  // Opens reg_afi in AREA as the register does: shared, the eight bags attached.
  void openCustomers(int area = 1);
  // The counter CL (numeros) and its value.
  void setCounter(double cl, bool present = true);
  double counter();
  // Checks every attached order of the table against its records: each holds one key per
  // record, in order, and every record's key finds it.
  void expectBagsInStep();
  // Field of record REC of reg_afi, read from a fresh open.
  xb::Value stored(long rec, const std::string& field);
  long records();

  std::vector<Customer> sample();  // four customers the tests share
  int32_t businessDay = 0;
};

}  // namespace tolvo::test
