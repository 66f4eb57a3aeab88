// The application's one way to its tables: the USE that leaves the network-error flag for the
// retries of the routines that handle a held table, the USEs that stop naming the table, and
// the field handle the walks write numbers through.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "fixture.h"
#include "lock_waiters.h"
#include "second_process.h"
#include "tolvo/base/bind/tables.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/platform/platform.h"
#include "xbase/table/workarea.h"

namespace tolvo::test {
namespace {

class DbTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    makeTable("stock", {{"CODIGO", 'C', 4, 0}, {"CANT", 'N', 6, 2}}, {{T("A1"), N(1)}, {T("B2"), N(2)}});
  }
  void TearDown() override {
    EXPECT_TRUE(other_.finish()) << "the holding process failed";
    BaseTest::TearDown();
  }
  void holdExclusively() {
    ASSERT_TRUE(other_.hold([] { return xb::useArea("stock", {}, /*shared=*/false, false) != 0; }));
  }
  xbtest::SecondProcess other_;
};

TEST_F(DbTest, TryUseOfATableHeldElsewhereLeavesTheAreaEmptyWithTheNetworkFlag) {
  holdExclusively();
  db::selectFree();
  EXPECT_FALSE(db::tryUse("stock", "ST"));
  EXPECT_TRUE(db::netErr());
  EXPECT_EQ(db::alias(), "");
}

TEST_F(DbTest, OpenOrStopOfATableHeldElsewhereNamesTheTable) {
  holdExclusively();
  const std::function<void()> opens[] = {[] { db::useNew("stock", db::Open::Shared); },
                                         [] { db::useHere("stock", db::Open::Exclusive); },
                                         [] { db::use("stock", "ST"); }};
  for (const auto& open : opens) {
    db::selectFree();
    const int area = db::area();
    try {
      open();
      ADD_FAILURE() << "opened a table held exclusively elsewhere";
    } catch (const xb::Error& e) {
      EXPECT_EQ(e.subCode, 1001);
      EXPECT_EQ(e.fileName, "stock.dbf");
      EXPECT_NE(e.reportLine().find("Open error: stock.dbf (DOS Error 32)"), std::string::npos) << e.reportLine();
      EXPECT_EQ(xb::dosErrorMeaning(e.osCode), "in use by another program");
    }
    EXPECT_FALSE(xb::area(area).used());
  }
}

// A walk that only reads lets a writer blocked on its bag in between stretches: once a
// stretch has lasted its time the bags go free for a moment, and the walk takes them back
// only after it. A pause nobody used lets the next stretch last twice as long.
TEST_F(DbTest, ReadWalkLetsABlockedWriterInBetweenStretches) {
  makeIndex("stock", "codigo", "stock", "stock");
  auto clock = std::make_shared<xb::sys::ManualClock>();
  xb::platform().setClock(clock);
  const int area = xb::useArea("stock", "ST", true);
  ASSERT_EQ(xb::area(area).bagList().size(), 1u);
  std::optional<db::ReadWalk> walk(std::in_place, std::vector<int>{area}, 1);
  // The other workstation appends a record: the write of its bag waits for the walk.
  ASSERT_TRUE(other_.hold([] { return xb::useArea("stock", {}, true, false) != 0; },
                          [] {
                            xb::area().appendBlank();
                            xb::area().put("CODIGO", T("C3"));
                            xb::area().unlock();
                            return true;
                          }));
  std::thread writer([this] { other_.release(); });  // it writes, then ends
  ASSERT_TRUE(xbtest::awaitLockWaiter("stock.cdx"));
  const double stretch = db::ReadWalk::kShortestStretch;
  // A stretch shorter than its time goes on, the writer still waiting.
  clock->now += stretch / 2;
  walk->step();
  EXPECT_TRUE(clock->sleeps.empty());
  EXPECT_TRUE(xbtest::lockWaiterOn("stock.cdx"));
  // Past its time the walk pauses with the bag free; the writer gets in meanwhile.
  bool wrote = false;
  clock->onSleep = [&] {
    writer.join();
    wrote = true;
  };
  clock->now += stretch;
  walk->step();
  EXPECT_EQ(clock->sleeps.size(), 1u);
  EXPECT_TRUE(wrote) << "the blocked writer did not get in between stretches";
  clock->onSleep = {};
  // Nobody wrote in the next pause: the stretch after it lasts twice as long.
  const std::size_t pauses[] = {2, 2, 3};
  for (std::size_t expected : pauses) {
    clock->now += stretch * 1.001;
    walk->step();
    EXPECT_EQ(clock->sleeps.size(), expected);
  }
  walk.reset();
  if (writer.joinable()) writer.join();
}

TEST_F(DbTest, FieldRefWritesEachNumberItsOwnTextAndAMissingFieldStopsAtOnce) {
  const int a = db::useNew("stock", db::Open::Exclusive);
  const xb::FieldRef cant = db::fieldRef(a, "CANT"), codigo = db::fieldRef(a, "CODIGO");
  // The same handle writes a number, another, the first again and a zero: each record gets
  // its own stored text, not the one kept from the write before.
  const double amounts[] = {12.5, 3, 12.5, 0, -0.25};
  for (double n : amounts) {
    db::appendBlankOrStop();
    db::RecordWriter r(a);
    r.put(cant, n);
    r.put(codigo, std::string_view("ABCDEFG"));  // cut to the field
  }
  db::commit();
  const char* stored[] = {" 12.50", "  3.00", " 12.50", "  0.00", " -0.25"};
  for (int i = 0; i < 5; ++i) {
    db::goTo(3 + i);
    EXPECT_EQ(std::string(xb::area().recordBytes() + 1, 10), std::string("ABCD") + stored[i]) << i;
  }
  // A number too wide for the field goes to the table layer, which reports it.
  db::goTo(1);
  EXPECT_THROW(cant.put(1e9), xb::Error);
  EXPECT_THROW(db::fieldRef(a, "PRECIO"), xb::Error);
}

// A working bag built anew over its own table (the bag of the table's name): with SET AUTOPEN
// on, as at the dot prompt, the bag the open attached is closed before its file is made
// again, so the new tag lands in the file on disk, not in the one the open held.
TEST_F(DbTest, IndexOnRebuildsTheTablesOwnBagAlsoWhenItOpenedWithTheTable) {
  for (const bool autopen : {false, true}) {
    SCOPED_TRACE(autopen ? "autopen on" : "autopen off");
    xb::rt().set.autopen = false;
    db::useNew("stock", db::Open::Exclusive);
    db::indexOn("codigo", "stock");  // the bag the table opens with from now on
    db::close();
    xb::rt().set.autopen = autopen;
    db::useNew("stock", db::Open::Exclusive);
    db::indexOn("str(cant,6,2)", "stock", "cant > 1");
    db::close();
    xb::rt().set.autopen = false;
    db::useNew("stock", db::Open::Shared, "stock");
    EXPECT_EQ(db::ordCount(), 1);
    EXPECT_EQ(xb::area().ordKey(1), "str(cant,6,2)");
    db::goTop();
    EXPECT_EQ(db::field("CODIGO").str, "B2  ");  // the only record the FOR lets in
    db::close();
  }
}

}  // namespace
}  // namespace tolvo::test
