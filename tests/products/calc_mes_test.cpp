// Month labels and the twelve-month average of the statistics.
#include <gtest/gtest.h>

#include "products_fixture.h"
#include "tolvo/products/products.h"
#include "xbase/expr/memvar.h"

namespace tolvo::test {
namespace {

using CalcMesTest = ProductsTest;

// Without a locale, or with "L" or "Largo", the label is three letters of the month and two of the
// year. With "C", a lowercase "l" or an empty text it is two letters, so March and May both read
// "Ma24".
TEST_F(CalcMesTest, LongAndShortNames) {
  struct Case {
    int y, m;
    const char* loc;  // nullptr: not passed
    const char* want;
  };
  const Case cases[] = {
      {2024, 5, nullptr, "May24"}, {2024, 5, "C", "Ma24"},  {2024, 3, "C", "Ma24"},
      {2024, 6, "C", "Ju24"},      {2024, 7, "C", "Ju24"},  {2025, 1, "L", "Ene25"},
      {2025, 1, "Largo", "Ene25"}, {2025, 1, "l", "En25"},  {1999, 12, nullptr, "Dic99"},
      {2000, 12, "", "Di00"},      {2010, 8, nullptr, "Ago10"},
  };
  for (const Case& c : cases) {
    const auto loc = c.loc ? std::optional<std::string>(c.loc) : std::nullopt;
    // The day is 31 for May and 28 for every other month, so each date in the table is valid.
    EXPECT_EQ(CALC_MES(D(c.y, c.m, c.m == 5 ? 31 : 28), loc), c.want) << c.y << "-" << c.m;
  }
}

TEST_F(CalcMesTest, AverageOfTwelveMonths) {
  xb::PrivateScope scope;
  auto row = [](std::vector<double> months) {
    xb::Array r;
    for (double m : months) r.push_back(N(m));
    // Each row is padded with zeros to 15 cells, so cell 13, where the average is written, exists.
    r.resize(15, N(0));
    return xb::Value::array(r);
  };
  // Row 0 sums to 12 and row 1 to 15. Divided by CUANTOS (12), they give the averages 1 and 1.25
  // that are checked below.
  xb::memvars().makePrivate("VECTOR_V", xb::Value::array({row({12}), row({3, 3, 3, 0, 3, 0, 0, 3})}));
  xb::memvars().makePrivate("CUANTOS", N(12));
  xb::memvars().makePrivate("NS", N(1));
  GET_PRO();
  // NS picks the row. The second call averages row 1 while row 0 keeps its result.
  xb::memvars().assign("NS", N(2));
  GET_PRO();
  const xb::Value& v = *xb::memvars().find("VECTOR_V");
  EXPECT_EQ((*(*v.arr)[0].arr)[13].num, 1);
  EXPECT_EQ((*(*v.arr)[1].arr)[13].num, 1.25);
  xb::memvars().assign("NS", N(3));
  // Only two rows exist, so row 3 is an error.
  EXPECT_THROW(GET_PRO(), xb::Error);
}

}  // namespace
}  // namespace tolvo::test
