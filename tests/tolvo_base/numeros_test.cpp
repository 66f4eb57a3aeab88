// Counters and work-area utilities.
#include <gtest/gtest.h>

#include <functional>

#include "fixture.h"
#include "second_process.h"
#include "tolvo/base/base.h"
#include "xbase/core/runtime.h"
#include "xbase/expr/expr.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {
namespace {

class NumerosTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    makeTable("numeros", {{"TICO", 'C', 2, 0}, {"NUCOM", 'N', 8, 0}},
              {{T("SU"), N(3)}, {T("CL"), N(1234)}, {T("CX"), N(9)}});
  }
  double stored(const char* tico) {
    const int caller = xb::workAreas().currentNumber();
    xb::select(0);
    xb::useArea("numeros", "CHK", true, false);
    double v = -1;
    for (xb::area().goTop(); !xb::area().eof(); xb::area().skip())
      if (xb::area().get("TICO").str == tico) v = xb::area().get("NUCOM").num;
    xb::area().close();
    xb::select(caller);
    return v;
  }
};

TEST_F(NumerosTest, TakesTheNextNumberAndStoresIt) {
  EXPECT_EQ(TOMANUM1("CL"), 1235);
  EXPECT_EQ(stored("CL"), 1235);
  EXPECT_EQ(TOMANUM1("CL"), 1236);
  EXPECT_EQ(xb::workAreas().selectNumber("numeros"), 0);  // closed again
  EXPECT_EQ(GET_NUM("CL"), 1236);
  EXPECT_EQ(stored("CL"), 1236);  // reading changes nothing
}

// A counter read is NUCOM's value: STR() of it is as wide as the field (N 8 here). The
// next number is NUCOM + 1, computed: the default width of 10.
TEST_F(NumerosTest, NumbersHaveTheWidthsTheEngineGives) {
  EXPECT_EQ(xb::evalText("STR(GET_NUM('CL'))").str, "    1234");
  EXPECT_EQ(xb::evalText("STR(TOMANUM1('CL'))").str, "      1235");
  EXPECT_EQ(TOMANUM1("CL").toValue().width, 10);
  EXPECT_EQ(xb::evalText("STR(GET_NUM('ZZ'))").str, "         0");  // no counter: a plain 0
  makeTable("numeros2", {{"NUCOM", 'N', 6, 0}}, {{N(41)}});
  EXPECT_EQ(xb::evalText("STR(GET_UT())").str, "    42");
  EXPECT_EQ(GET_NUM("CL").width, 8);
}

TEST_F(NumerosTest, AnOpenCounterTableStaysOpenOnTheCounter) {
  xb::select(4);
  xb::useArea("numeros", {}, true, false);
  xb::select(2);
  makeTable("otra", {{"X", 'C', 1, 0}}, {{T("a")}});
  xb::useArea("otra", {}, true, false);
  EXPECT_EQ(TOMANUM1("CL"), 1235);
  EXPECT_EQ(xb::workAreas().currentNumber(), 2);
  EXPECT_EQ(xb::area("numeros").get("TICO").str, "CL");
  EXPECT_TRUE(xb::area("numeros").rlockList().empty());  // the lock is released
}

TEST_F(NumerosTest, UnknownCounterGivesZeroAndChangesNothing) {
  xb::select(6);  // an empty area
  EXPECT_EQ(TOMANUM1("ZZ"), 0);
  EXPECT_EQ(GET_NUM("ZZ"), 0);
  EXPECT_EQ(stored("SU"), 3);
  EXPECT_EQ(stored("CL"), 1234);
  // While exact comparison is off a code matches as a prefix: "C" is the first C code.
  EXPECT_EQ(GET_NUM("C"), 1234);
  xb::rt().set.exact = true;
  EXPECT_EQ(GET_NUM("C"), 0);
}

TEST_F(NumerosTest, SingleCounter) {
  makeTable("numeros2", {{"NUCOM", 'N', 8, 0}}, {{N(41)}});
  EXPECT_EQ(GET_UT(), 42);
  EXPECT_EQ(GET_UT(), 43);
  makeTable("vacio", {{"NUCOM", 'N', 8, 0}}, {});
  std::filesystem::remove("numeros2.dbf");
  std::filesystem::rename("vacio.dbf", "numeros2.dbf");
  try {
    GET_UT();
    FAIL() << "an empty counter table gave a number";
  } catch (const xb::Error& e) {
    EXPECT_EQ(e.fileName, "numeros2.dbf");
  }
}

TEST_F(NumerosTest, FieldQuestionAndReread) {
  makeTable("prod", {{"CODIGO", 'C', 7, 0}, {"PRECIO", 'N', 8, 2}}, {{T("  1"), N(1)}});
  xb::select(1);
  xb::useArea("prod", {}, true, false);
  xb::select(2);
  xb::useArea("numeros", {}, true, false);
  EXPECT_FALSE(HAY_CAMPO("codigo"));
  EXPECT_TRUE(HAY_CAMPO("codigo", "prod"));
  EXPECT_FALSE(HAY_CAMPO("codigo ", "prod"));  // a trailing blank never matches
  EXPECT_TRUE(HAY_CAMPO("nucom"));
  EXPECT_EQ(xb::workAreas().currentNumber(), 2);

  // Another work area (as another workstation would) changes the record.
  xb::select(1);
  EXPECT_EQ(xb::area().get("PRECIO").num, 1);
  xb::select(3);
  xb::useArea("prod", "OTRO", true, false);
  xb::area().rlock();
  xb::area().put("PRECIO", N(2));
  xb::area().unlock();
  xb::select(1);
  REFRESCA();
  EXPECT_EQ(xb::area().recno(), 1u);
  EXPECT_EQ(xb::area().get("PRECIO").num, 2);
}

// Another workstation holds the counter tables exclusively: each routine stops where its
// open failed, with the open error naming the table, and takes no number.
TEST_F(NumerosTest, HeldCounterTableIsNamedAndNoNumberIsTaken) {
  makeTable("numeros2", {{"NUCOM", 'N', 8, 0}}, {{N(41)}});
  xbtest::SecondProcess other;
  ASSERT_TRUE(other.hold([] {
    return xb::useArea("numeros", {}, /*shared=*/false, true) != 0 &&
           xb::useArea("numeros2", {}, /*shared=*/false, true) != 0;
  }));
  struct Case {
    const char* routine;
    std::function<void()> call;
    const char* table;
  };
  const Case cases[] = {{"TOMANUM1", [] { TOMANUM1("CL"); }, "numeros.dbf"},
                        {"GET_NUM", [] { GET_NUM("CL"); }, "numeros.dbf"},
                        {"GET_UT", [] { GET_UT(); }, "numeros2.dbf"}};
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.routine << " went on without its table";
    } catch (const xb::Error& e) {
      const std::string want = std::string("Open error: ") + c.table + " (DOS Error 32)";
      EXPECT_NE(e.reportLine().find(want), std::string::npos) << c.routine << ": " << e.reportLine();
      EXPECT_EQ(xb::dosErrorMeaning(e.osCode), "in use by another program") << c.routine;
    }
  }
  ASSERT_TRUE(other.finish());
  EXPECT_EQ(TOMANUM1("CL"), 1235);
  EXPECT_EQ(GET_UT(), 42);
}

}  // namespace
}  // namespace tolvo::test
