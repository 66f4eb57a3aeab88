// The demo pharmacy's statistics against what it sold: every figure of the panel and the
// statistics screen must add up to the sale items, day by day and month by month, and the
// consolidated table must agree with the branches' own tables.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "products_fixture.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/products/products.h"
#include "tools/mksuite/suite.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {
namespace {

using Figures = std::array<double, 13>;  // ANT_1 .. ANT_12, VENTAS_MES

// Calls EACH for every record of TABLE, in record order.
template <class F>
void walk(const std::string& table, F each) {
  xb::useArea(table, "WALKED", /*shared=*/true, /*newArea=*/true);
  for (xb::WorkArea& a = xb::area(); !a.eof(); a.skip()) each(a);
  xb::area().close();
}

Figures figuresOf(xb::WorkArea& a) {
  Figures f{};
  for (int k = 1; k <= 12; ++k) f[static_cast<std::size_t>(k - 1)] = a.get("ANT_" + std::to_string(k)).num;
  f[12] = a.get("VENTAS_MES").num;
  return f;
}

// A small pharmacy whose thirty days of sales run from 21/12/2024 to 19/01/2025: December
// is last month (ANT_1, MEF_1224), January this month (VENTAS_MES).
class GeneratedPharmacy : public ProductsTest {
 protected:
  void SetUp() override {
    ProductsTest::SetUp();
    unsetenv("TILSEN");
    mksuite::Context ctx;
    ctx.dir = dir;
    ctx.seed = 3;
    ctx.size = mksuite::Size::Small;
    ctx.today = xb::julianFromYmd(2025, 1, 20);
    mksuite::genPharmacy(ctx);
    today_ = ctx.today;
    host().ARCH_FECHA = "fecha";  // the business date, ctx.today
    host().ID_SUC2 = 5;
  }
  // The month of DAY counted back from the business month (0 this month, 1 the last one...).
  int monthsAgo(int32_t day) const {
    const xb::Ymd d = xb::ymdFromJulian(day), t = xb::ymdFromJulian(today_);
    return (t.y * 12 + t.m) - (d.y * 12 + d.m);
  }
  int32_t today_ = 0;
};

TEST_F(GeneratedPharmacy, StatisticsAddUpToTheSaleItems) {
  std::map<std::string, Figures> products;
  std::map<std::string, double> stock;
  walk("producto", [&](xb::WorkArea& a) {
    products[a.get("CODIGO").str] = figuresOf(a);
    stock[a.get("CODIGO").str] = a.get("ST_REAL").num;
  });

  // What the items sold, per product and day and per product and month.
  std::map<std::pair<std::string, int32_t>, double> daily;
  std::map<std::string, Figures> monthly;
  walk("compitem", [&](xb::WorkArea& a) {
    const std::string code = a.get("CODIGO").str;
    if (!products.count(code)) return;  // a product no longer in the table
    const int32_t day = a.get("FECHA").jd;
    daily[{code, day}] += a.get("CANTID").num;
    const int back = monthsAgo(day);
    ASSERT_GE(back, 0);
    ASSERT_LE(back, 12);
    monthly[code][back == 0 ? 12 : static_cast<std::size_t>(back - 1)] += a.get("CANTID").num;
  });
  ASSERT_GT(monthly.size(), 50u);

  std::map<std::pair<std::string, int32_t>, double> dayStat;
  walk("day_stat", [&](xb::WorkArea& a) { dayStat[{a.get("CODIGO").str, a.get("FECHA").jd}] += a.get("CANTID").num; });
  // day_stat: one record per product and day sold, its quantity, from the first day of last
  // month (the whole period of this pharmacy).
  EXPECT_EQ(dayStat, daily);

  int sold = 0;
  for (const auto& [code, f] : products) {
    const Figures expected = monthly.count(code) ? monthly[code] : Figures{};
    EXPECT_EQ(f, expected) << code;
    sold += f[0] > 0 && f[12] > 0;
  }
  EXPECT_GT(sold, 10) << "products sold in both months";

  // The monthly tables of the five months before this one hold ANT_1 .. ANT_5.
  for (int k = 1; k <= 5; ++k) {
    const std::string mes = mksuite::mmyy(mksuite::monthsBack(today_, k));
    std::map<std::string, double> mef;
    walk("MEF_" + mes, [&](xb::WorkArea& a) { mef[a.get("CODIGO").str] += a.get("CANTID").num; });
    for (const auto& [code, f] : products)
      EXPECT_EQ(mef.count(code) ? mef[code] : 0.0, f[static_cast<std::size_t>(k - 1)]) << "MEF_" << mes << code;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "MEF_1224.dbf"));

  // CONSOLID: this branch's rows are producto's; the others' are their own tables'.
  std::map<int, std::map<std::string, std::pair<double, Figures>>> consolid;
  walk("CONSOLID", [&](xb::WorkArea& a) {
    consolid[static_cast<int>(a.get("ID_SUC").num)][a.get("CODIGO").str] = {a.get("ST_REAL").num, figuresOf(a)};
  });
  std::map<std::string, std::pair<double, Figures>> own;
  for (const auto& [code, f] : products) own[code] = {stock[code], f};
  EXPECT_EQ(consolid[5], own);
  for (const auto& [id, folder] : {std::pair{1, "suc1"}, std::pair{8, "suc8"}}) {
    std::map<std::string, std::pair<double, Figures>> branch;
    walk(std::string(folder) + "/producto",
         [&](xb::WorkArea& a) { branch[a.get("CODIGO").str] = {a.get("ST_REAL").num, figuresOf(a)}; });
    EXPECT_EQ(consolid[id], branch) << folder;
    EXPECT_LT(branch.size(), products.size()) << "a few products the branch never had";
  }
}

// The statistics screen of the product that sold most this month shows those same figures.
TEST_F(GeneratedPharmacy, StatisticsScreenShowsTheItemsFigures) {
  std::string best;
  double most = -1;
  walk("producto", [&](xb::WorkArea& a) {
    if (a.get("VENTAS_MES").num > most) {
      most = a.get("VENTAS_MES").num;
      best = a.get("CODIGO").str;
    }
  });
  double yesterday = 0, lastMonth = 0;
  walk("compitem", [&](xb::WorkArea& a) {
    if (a.get("CODIGO").str != best) return;
    if (a.get("FECHA").jd == today_ - 1) yesterday += a.get("CANTID").num;
    if (monthsAgo(a.get("FECHA").jd) == 1) lastMonth += a.get("CANTID").num;
  });
  xb::useArea("producto", {}, true);
  xb::area().setIndex({"producto"});
  ASSERT_TRUE(xb::area().seek(xb::Value::text(best)));
  xb::PrivateScope scope;
  xb::memvars().makePrivate("CO", xb::Value::text(best));
  xb::memvars().makePrivate("AREA_P", xb::Value::text("producto"));
  keys->type({27});
  SPEED2();
  ASSERT_FALSE(keys->seen.empty());
  const xb::term::Screen& s = keys->seen.back();
  // Rows by bag sucursal: NOR, CEN (this branch, row 7), SUR. Last month in the twelfth
  // cell from the left, this month after the average.
  EXPECT_EQ(s.rowText(7, 73, 75), "CEN");
  EXPECT_EQ(s.rowText(7, 56, 59), xb::strNumber(lastMonth, 4, 0));
  EXPECT_EQ(s.rowText(7, 66, 69), xb::strNumber(most, 4, 0));
  EXPECT_EQ(s.rowText(2, 72, 75), xb::strNumber(yesterday, 4, 0)) << "the strip's last day";
}

}  // namespace
}  // namespace tolvo::test
