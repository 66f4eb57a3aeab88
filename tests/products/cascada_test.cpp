// A product's code change carried into the sale items, the purchase items and the monthly
// statistics, with the bags kept in step and other workstations' locks respected.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "products_fixture.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/products/products.h"
#include "xbase/core/runtime.h"
#include "xbase/platform/platform.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace tolvo::test {
namespace {

constexpr const char* kOld = "   1007";
constexpr const char* kNew = "   2002";

class CascadaTest : public ProductsTest {
 protected:
  void SetUp() override {
    ProductsTest::SetUp();
    makeTables();
  }

  void makeTables() {
    businessDate(2012, 3, 31);
    // Sale items: three of the old code among others; one code that the old one is the
    // start of, and one the old one ends.
    makeTable("compitem", {{"COMPTE", 'C', 2}, {"NUMERO", 'N', 6}, {"CODIGO", 'C', 7}},
              {{T("TK"), N(1), T(kOld)}, {T("TK"), N(1), T("  10071")}, {T("TK"), N(2), T(kOld)},
               {T("N1"), N(3), T("   5555")}, {T("TK"), N(4), T(kOld)}, {T("TK"), N(5), T("  91007")}});
    makeIndex("compitem", "codigo", "compite3", "compite3");
    makeIndex("compitem", "compte+str(numero,6)", "compitem", "compitem");
    makeTable("compras", {{"ID_COMPRA", 'N', 6}, {"CODIGO", 'C', 7}},
              {{N(1), T(kOld)}, {N(1), T("   5555")}, {N(2), T(kOld)}});
    makeIndex("compras", "codigo+str(id_compra,6)", "compras3", "compras3");
    // Four of the six months before March 2012 hold the product (one of them twice);
    // December and September are missing.
    for (const char* mes : {"0212", "0112", "1111", "1011"}) {
      makeTable(std::string("MEF_") + mes, {{"CODIGO", 'C', 7}, {"CANTID", 'N', 6}},
                {{T("   5555"), N(1)}, {T(kOld), N(2)}, {T(kOld), N(3)}});
      makeIndex(std::string("MEF_") + mes, "codigo", std::string("COF_") + mes,
                std::string("COF_") + mes);
    }
    // The month of the business date and the seventh month back are not visited.
    for (const char* mes : {"0312", "0811"}) {
      makeTable(std::string("MEF_") + mes, {{"CODIGO", 'C', 7}, {"CANTID", 'N', 6}}, {{T(kOld), N(9)}});
      makeIndex(std::string("MEF_") + mes, "codigo", std::string("COF_") + mes,
                std::string("COF_") + mes);
    }
  }

  int count(const std::string& table, const std::string& code) {
    int n = 0;
    for (const std::string& c : column(table, "CODIGO")) n += c == code;
    return n;
  }
};

TEST_F(CascadaTest, RewritesItemsPurchasesAndTheFirstRecordOfEachMonth) {
  xb::useArea("fecha", "CALLER", true);  // the caller's area stays current
  xb::console().say(11, 30, "debajo");
  const std::string before = xb::console().saveScreen();
  keys->keepAll = true;

  CASCADA(T(kOld), T(kNew));

  EXPECT_EQ(column("compitem", "CODIGO"),
            (std::vector<std::string>{kNew, "  10071", kNew, "   5555", kNew, "  91007"}));
  EXPECT_EQ(column("compras", "CODIGO"), (std::vector<std::string>{kNew, "   5555", kNew}));
  for (const char* mes : {"0212", "0112", "1111", "1011"})
    EXPECT_EQ(column(std::string("MEF_") + mes, "CODIGO"),
              (std::vector<std::string>{"   5555", kNew, kOld}))
        << mes;
  for (const char* mes : {"0312", "0811"})
    EXPECT_EQ(column(std::string("MEF_") + mes, "CODIGO"), std::vector<std::string>{kOld}) << mes;

  EXPECT_EQ(bagsFollowRecords("compitem", {"compite3", "compitem"}), "");
  EXPECT_EQ(bagsFollowRecords("compras", {"compras3"}), "");
  EXPECT_EQ(bagsFollowRecords("MEF_0212", {"COF_0212"}), "");

  EXPECT_EQ(xb::area().alias(), "CALLER");
  EXPECT_EQ(xb::workAreas().openAreas().size(), 1u);
  EXPECT_EQ(xb::console().saveScreen(), before);
  bool sawNotice = false;
  for (const auto& s : keys->seen)
    sawNotice |= s.rowText(11, 22, 45) == "Actualizando Compitem!!!";
  EXPECT_TRUE(sawNotice);
}

TEST_F(CascadaTest, CodesInAnyFormAreTakenAsKeys) {
  // A number, the key form, or its digits with blanks at either end are the same code; each
  // call carries the product back to the other code.
  struct Case {
    xb::Value oldCode, newCode;
    const char* moved;
  };
  const Case cases[] = {{T("1007"), N(2002), kNew}, {T(" 2002 "), T("0001007"), kOld}, {N(1007), T("2002   "), kNew}};
  for (const Case& c : cases) {
    CASCADA(c.oldCode, c.newCode);
    EXPECT_EQ(count("compitem", c.moved), 3) << c.moved;
    EXPECT_EQ(count("compras", c.moved), 2) << c.moved;
  }
}

TEST_F(CascadaTest, CodesThatNameNoChangeLeaveEverythingAlone) {
  struct Case {
    const char* what;
    xb::Value oldCode, newCode;
  };
  const Case cases[] = {
      {"blank old code", T(""), T(kNew)},           {"blank padded old code", T("       "), T(kNew)},
      {"zero old code", T("      0"), T(kNew)},     {"unreadable old code", T("ABC"), T(kNew)},
      {"zero new code", T(kOld), T("0")},           {"equal codes", T(kOld), T(kOld)},
      {"equal once normalised", T("1007"), T(kOld)}, {"a prefix of other codes", T("  100"), T(kNew)},
      {"a code not in the tables", T("   4444"), T(kNew)},
      // A code the seven-character key cannot carry would be written as asterisks, merged
      // into its rounded neighbour or taken with a sign: none changes anything.
      {"new code of eight digits", T(kOld), T("12345678")}, {"new code as a number of eight digits", T(kOld), N(12345678)},
      {"new code with decimals", T(kOld), T("2002.6")},     {"new code as a number with decimals", T(kOld), xb::Value::number(2002.4, 8, 1)},
      {"negative new code", T(kOld), T("-2002")},           {"negative old code", T("-1007"), T(kNew)},
      {"old code of eight digits", T("10071007"), T(kNew)}, {"old code with decimals", T("1007.2"), T(kNew)},
      // A text is the code only when all of it is digits: one that begins with a number is
      // not that number.
      {"new code with a thousands comma", T("1007"), T("2,134")}, {"new code with a blank inside", T("1007"), T("10 08")},
      {"old code followed by a letter", T("1007X"), T(kNew)},    {"new code followed by letters", T("1007"), T("1008ABC")},
  };
  const auto items = column("compitem", "CODIGO");
  const auto purchases = column("compras", "CODIGO");
  const auto month = column("MEF_0212", "CODIGO");
  for (const Case& c : cases) {
    CASCADA(c.oldCode, c.newCode);
    EXPECT_EQ(column("compitem", "CODIGO"), items) << c.what;
    EXPECT_EQ(column("compras", "CODIGO"), purchases) << c.what;
    EXPECT_EQ(column("MEF_0212", "CODIGO"), month) << c.what;
  }
}

TEST_F(CascadaTest, MissingItemTableIsAnErrorNamingItAndChangesNothing) {
  std::filesystem::remove("compras.dbf");
  try {
    CASCADA(T(kOld), T(kNew));
    FAIL() << "no error";
  } catch (const xb::Error& e) {
    EXPECT_NE(e.reportLine().find("compras"), std::string::npos) << e.reportLine();
  }
  // Every table opens before the first record is rewritten.
  EXPECT_EQ(count("compitem", kNew), 0);
  EXPECT_EQ(xb::workAreas().openAreas().size(), 0u);
}

// Another workstation holds one of the tables exclusively: the change stops before it
// begins, naming that table, and leaves the screen, the caller's area and no table open.
TEST_F(CascadaTest, TableHeldElsewhereStopsBeforeAnythingChanges) {
  xb::useArea("fecha", "CALLER", true);
  xb::console().say(11, 30, "debajo");
  const std::string before = xb::console().saveScreen();
  const auto items = column("compitem", "CODIGO");
  const auto purchases = column("compras", "CODIGO");
  const auto month = column("MEF_0112", "CODIGO");
  for (const char* held : {"compras.dbf", "MEF_0112.DBF", "compitem.dbf"}) {
    SCOPED_TRACE(held);
    holdInChild([held] { return xb::useArea(held, {}, /*shared=*/false, true) != 0; });
    try {
      CASCADA(T(kOld), T(kNew));
      ADD_FAILURE() << "no error";
    } catch (const xb::Error& e) {
      EXPECT_NE(e.reportLine().find(std::string("Open error: ") + held + " (DOS Error 32)"), std::string::npos)
          << e.reportLine();
      EXPECT_EQ(xb::dosErrorMeaning(e.osCode), "in use by another program");
    }
    EXPECT_EQ(xb::console().saveScreen(), before);
    EXPECT_EQ(xb::area().alias(), "CALLER");
    EXPECT_EQ(xb::workAreas().openAreas().size(), 1u);
    ASSERT_TRUE(childFinished());
    EXPECT_EQ(column("compitem", "CODIGO"), items);
    EXPECT_EQ(column("compras", "CODIGO"), purchases);
    EXPECT_EQ(column("MEF_0112", "CODIGO"), month);
  }
}

TEST_F(CascadaTest, LockedMonthRecordKeepsTheOldCode) {
  holdInChild([] {
    xb::useArea("MEF_0112", {}, true, true);
    xb::area().goTo(2);
    return xb::area().rlock();
  });
  CASCADA(T(kOld), T(kNew));
  EXPECT_EQ(column("MEF_0112", "CODIGO"), (std::vector<std::string>{"   5555", kOld, kOld}));
  EXPECT_EQ(column("MEF_0212", "CODIGO"), (std::vector<std::string>{"   5555", kNew, kOld}));
  EXPECT_EQ(count("compitem", kNew), 3);
}

TEST_F(CascadaTest, LockedSaleItemIsWaitedFor) {
  holdInChild([] {
    xb::useArea("compitem", {}, true, true);
    xb::area().goTo(3);
    return xb::area().rlock();
  });
  // The other workstation lets go once the rewrite pauses between its tries.
  auto clock = std::make_shared<xb::sys::ManualClock>();
  clock->onSleep = [this] { letGo(); };
  xb::platform().setClock(clock);
  CASCADA(T(kOld), T(kNew));
  EXPECT_FALSE(clock->sleeps.empty()) << "the locked item was not waited for";
  EXPECT_FALSE(holding());
  EXPECT_EQ(count("compitem", kNew), 3);
  EXPECT_EQ(bagsFollowRecords("compitem", {"compite3", "compitem"}), "");
}

// The workstation that holds sale item 3 gives it another code before it lets it go: the
// change waiting for that item finds the newer code once the lock is granted, leaves it, and
// goes on with the items still of the old code.
TEST_F(CascadaTest, ItemChangedWhileHeldKeepsTheNewerCode) {
  holdInChild(
      [] {
        xb::useArea("compitem", {}, true, true);
        xb::area().ordListAdd("compite3");
        xb::area().goTo(3);
        return xb::area().rlock();
      },
      [] {
        xb::area().put("CODIGO", T("   5555"));
        xb::area().unlock();  // written, keys and all, before the lock goes
        return xb::area().get("CODIGO").str == "   5555";
      });
  // The lock of item 3 is refused until the change waits between its tries: only then does
  // the other workstation change the item and let it go.
  auto clock = std::make_shared<xb::sys::ManualClock>();
  clock->onSleep = [this] { letGo(); };
  xb::platform().setClock(clock);
  CASCADA(T(kOld), T(kNew));
  ASSERT_TRUE(childFinished());
  EXPECT_EQ(column("compitem", "CODIGO"),
            (std::vector<std::string>{kNew, "  10071", "   5555", "   5555", kNew, "  91007"}));
  EXPECT_EQ(count("compras", kNew), 2);
  EXPECT_EQ(bagsFollowRecords("compitem", {"compite3", "compitem"}), "");
}

// Another workstation gives the old code back to sale item 1 after the change has rewritten
// it, while the change waits for item 3: a program that had waited for item 1's lock and
// writes what it read, or a CASCADA carrying the code the other way. The seek finds item 1
// again, holding the old code, and the change rewrites it again: it is no damaged bag.
TEST_F(CascadaTest, ItemGivenTheOldCodeBackIsRewrittenAgain) {
  struct Case {
    const char* what;
    std::function<bool()> then;
  };
  const Case cases[] = {
      {"the old code written back",
       [] {
         xb::area().goTo(1);
         if (!xb::area().rlock() || xb::area().get("CODIGO").str != kNew) return false;
         xb::area().put("CODIGO", T(kOld));
         xb::area().unlock();
         return true;
       }},
      {"a change of the new code into the old one",
       [] {
         xb::area().close();  // CASCADA opens compitem under its own name
         declareHostVars();  // the second process's runtime is a fresh one
         host().ARCH_FECHA = "fecha";
         try {
           CASCADA(T(kNew), T(kOld));
         } catch (const xb::Error& e) {
           ADD_FAILURE() << e.reportLine();
           return false;
         }
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tables as they were.
    for (const auto& f : std::filesystem::directory_iterator(".")) std::filesystem::remove(f.path());
    makeTables();
    holdInChild(
        [] {
          xb::useArea("compitem", {}, true, true);
          xb::area().ordListAdd("compite3");
          xb::area().goTo(3);
          return xb::area().rlock();
        },
        c.then);
    // The other workstation acts once the change waits for item 3, after item 1 is rewritten.
    auto clock = std::make_shared<xb::sys::ManualClock>();
    clock->onSleep = [this] { letGo(); };
    xb::platform().setClock(clock);
    CASCADA(T(kOld), T(kNew));
    ASSERT_TRUE(childFinished());
    EXPECT_FALSE(clock->sleeps.empty());
    EXPECT_EQ(column("compitem", "CODIGO"),
              (std::vector<std::string>{kNew, "  10071", kNew, "   5555", kNew, "  91007"}));
    EXPECT_EQ(count("compras", kNew), 2);
    EXPECT_EQ(bagsFollowRecords("compitem", {"compite3", "compitem"}), "");
    EXPECT_EQ(xb::workAreas().openAreas().size(), 0u);
  }
}

// A bag that files a record under the old code while the record holds another is damaged:
// the change says so, naming the bag, instead of seeking that record for ever.
TEST_F(CascadaTest, BagFilingAnotherCodeUnderTheOldOneIsCorruption) {
  const auto bagBytes = [] {
    std::ifstream in("compite3.cdx", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string stale = bagBytes();
  xb::useArea("compitem", "ITEMS", false);
  xb::area().ordListAdd("compite3");
  xb::area().goTo(1);
  xb::area().put("CODIGO", T("   5555"));
  xb::area().close();
  std::ofstream("compite3.cdx", std::ios::binary | std::ios::trunc) << stale;
  try {
    CASCADA(T(kOld), T(kNew));
    FAIL() << "no error";
  } catch (const xb::Error& e) {
    EXPECT_NE(e.reportLine().find("compite3.cdx"), std::string::npos) << e.reportLine();
  }
  EXPECT_EQ(xb::workAreas().openAreas().size(), 0u);
}

}  // namespace
}  // namespace tolvo::test
