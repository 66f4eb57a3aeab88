// What a routine changes and puts back by scope (the caller's work area, the whole screen),
// also when an error leaves it half-way; and the host-variable reads that tolerate a
// variable the host never declared.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "fixture.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/box.h"
#include "xbase/expr/memvar.h"

namespace tolvo::test {
namespace {

class PutBackTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    makeTable("stock", {{"CODIGO", 'C', 4, 0}}, {{T("A1")}});
    makeTable("other", {{"CODIGO", 'C', 4, 0}}, {{T("B2")}});
  }
  // A routine that opens OTHER in a free area and fails before it returns.
  static void failingRoutine() {
    const db::CallerArea caller;
    db::selectFree();
    db::use("other");
    throw std::runtime_error("half-way");
  }
};

TEST_F(PutBackTest, AnErrorHalfWayLeavesTheCallersTableSelected) {
  db::use("stock");
  const int callers = db::area();
  EXPECT_THROW(failingRoutine(), std::runtime_error);
  EXPECT_EQ(db::area(), callers);
  EXPECT_EQ(db::alias(), "STOCK");
}

TEST_F(PutBackTest, ACallerWithoutATableLeavesTheRoutinesAreaCurrent) {
  db::select(3);  // empty: there is nothing to go back to
  EXPECT_THROW(failingRoutine(), std::runtime_error);
  EXPECT_EQ(db::alias(), "OTHER");
}

TEST_F(PutBackTest, AnAreaNotedByNumberComesBackEvenEmpty) {
  db::select(3);
  {
    const auto noted = db::CallerArea::byNumber();
    db::select(1);
    db::use("stock");
  }
  EXPECT_EQ(db::area(), 3);
}

TEST_F(PutBackTest, AnErrorUnderASavedScreenLeavesTheScreenAsItWas) {
  con::say(5, 10, "BEFORE");
  try {
    const SavedScreen screen;
    con::clear(0, 0, 24, 79);
    con::say(5, 10, "DURING");
    throw std::runtime_error("half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(rowText(5, 10, 15), "BEFORE");
}

TEST_F(PutBackTest, HostReadsThatTolerateAnUndeclaredOrOtherTypedVariable) {
  struct Case {
    const char* what;
    std::optional<xb::Value> value;  // none: never declared
    std::string text;
    bool isTrue;
  };
  const Case cases[] = {
      {"undeclared", std::nullopt, "", false},
      {"text", xb::Value::text("AB "), "AB ", false},
      {"number", xb::Value::integer(7), "", false},
      {"true", xb::Value::logical(true), "", true},
      {"false", xb::Value::logical(false), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xb::PrivateScope scope;
    const HostVar v("PUT_BACK_VAR");
    if (c.value) xb::memvars().makePrivate(v.name(), *c.value);
    EXPECT_EQ(v.textOrEmpty(), c.text);
    EXPECT_EQ(v.isTrue(), c.isTrue);
    const xb::Value got = v.valueOr(xb::Value::text("fallback"));
    if (c.value) {
      EXPECT_TRUE(got.type == c.value->type);
    } else {
      EXPECT_EQ(got.str, "fallback");
    }
  }
}

}  // namespace
}  // namespace tolvo::test
