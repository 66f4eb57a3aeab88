/*
 * Sets up the product tests' runtime and gives them helpers: a one-row business-date table, a
 * second process driven through other_ that takes locks and gives them up on request, and two
 * read-back checks. Each check opens the table in an area of its own under a fixed alias and
 * reselects the caller's area before returning, so a test's own selection is never disturbed.
 * SetUp registers the product routines only after the base setup. TearDown checks the second
 * process before the base teardown runs.
 */
#include "products_fixture.h"

#include "tolvo/base/bind/host.h"
#include "tolvo/products/products.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/expr.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {

void ProductsTest::SetUp() {
  BaseTest::SetUp();
  registerProductRoutines();
  host().NORMAL = "W/N";
}

void ProductsTest::TearDown() {
  // finish() also lets the second process go when a test never called letGo, so every test ends it
  // here; a failure is only reported and teardown still runs.
  EXPECT_TRUE(other_.finish()) << "the holding process failed";
  BaseTest::TearDown();
}

void ProductsTest::businessDate(int y, int m, int d) {
  makeTable("fecha", {{"FECHA", 'D', 8, 0}}, {{D(y, m, d)}});
  host().ARCH_FECHA = "fecha";
}

void ProductsTest::holdInChild(const std::function<bool()>& take, const std::function<bool()>& then) {
  ASSERT_TRUE(other_.hold(take, then)) << "the second process could not take its lock";
}

void ProductsTest::letGo() { other_.release(); }
bool ProductsTest::holding() const { return other_.running(); }
void ProductsTest::letGoWhenBlockedOn(const std::string& path) { other_.releaseWhenBlockedOn(path); }
bool ProductsTest::sawBlocked() const { return other_.sawWaiter(); }

std::string ProductsTest::bagsFollowRecords(const std::string& table,
                                            const std::vector<std::string>& bags) {
  // The caller's area number is kept so the selection can be restored after the temporary area is
  // closed.
  const int caller = xb::workAreas().currentNumber();
  xb::useArea(table, "CHK_BAGS", /*shared=*/false);
  xb::WorkArea& a = xb::area();
  a.setIndex(bags);
  std::string problem;
  // Orders are walked one by one from 1, and the walk stops after the first order that shows a
  // problem, so only one fault is reported.
  for (int n = 1; n <= a.ordCount() && problem.empty(); ++n) {
    a.setOrder(n);
    uint32_t keys = 0;
    for (a.goTop(); !a.eof(); a.skip()) {
      ++keys;
      // The expected key is the order's key expression evaluated on the current record; for key
      // "codigo" and CODIGO "   1014" the stored key must read "   1014".
      const std::string want = xb::evalText(a.ordKey(n)).str;
      if (a.currentKey(n) != want)
        problem = a.ordName(n) + ": record " + std::to_string(a.recno()) + " keyed '" +
                  a.currentKey(n) + "', its record says '" + want + "'";
    }
    // Counting keys against lastRec catches an order that misses or repeats records, for example 3
    // keys for 2 records.
    if (problem.empty() && keys != a.lastRec())
      problem = a.ordName(n) + ": " + std::to_string(keys) + " keys for " +
                std::to_string(a.lastRec()) + " records";
  }
  a.close();
  xb::select(caller);
  return problem;
}

std::vector<std::string> ProductsTest::column(const std::string& table, const std::string& field) {
  const int caller = xb::workAreas().currentNumber();
  xb::useArea(table, "CHK_COL", /*shared=*/true);
  std::vector<std::string> out;
  // The loop starts where useArea left the record pointer, with no goTop.
  for (xb::WorkArea& a = xb::area(); !a.eof(); a.skip()) out.push_back(a.get(field).str);
  xb::area().close();
  xb::select(caller);
  return out;
}

}  // namespace tolvo::test
