#include "products_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tolvo/base/host.h"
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
  if (child_ > 0) {
    int status = 0;
    waitpid(child_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holding process failed";
  }
  BaseTest::TearDown();
}

void ProductsTest::businessDate(int y, int m, int d) {
  makeTable("fecha", {{"FECHA", 'D', 8, 0}}, {{D(y, m, d)}});
  host().ARCH_FECHA = "fecha";
}

void ProductsTest::holdInChild(const std::function<bool()>& take, int holdMs) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  child_ = fork();
  ASSERT_GE(child_, 0);
  if (child_ == 0) {
    close(fds[0]);
    bool ok = false;
    try {
      xb::resetRuntime();
      xb::rt().set.exclusive = false;
      ok = take();
    } catch (...) {
    }
    const char c = ok ? '1' : '0';
    (void)!write(fds[1], &c, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  char c = 0;
  ASSERT_EQ(read(fds[0], &c, 1), 1);
  close(fds[0]);
  ASSERT_EQ(c, '1') << "the second process could not take its lock";
}

std::string ProductsTest::bagsFollowRecords(const std::string& table,
                                            const std::vector<std::string>& bags) {
  const int caller = xb::workAreas().currentNumber();
  xb::useArea(table, "CHK_BAGS", /*shared=*/false);
  xb::WorkArea& a = xb::area();
  a.setIndex(bags);
  std::string problem;
  for (int n = 1; n <= a.ordCount() && problem.empty(); ++n) {
    a.setOrder(n);
    uint32_t keys = 0;
    for (a.goTop(); !a.eof(); a.skip()) {
      ++keys;
      const std::string want = xb::evalText(a.ordKey(n)).str;
      if (a.currentKey(n) != want)
        problem = a.ordName(n) + ": record " + std::to_string(a.recno()) + " keyed '" +
                  a.currentKey(n) + "', its record says '" + want + "'";
    }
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
  for (xb::WorkArea& a = xb::area(); !a.eof(); a.skip()) out.push_back(a.get(field).str);
  xb::area().close();
  xb::select(caller);
  return out;
}

}  // namespace tolvo::test
