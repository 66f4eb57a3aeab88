// Bags a program builds in bulk over work tables it empties and fills without them: when the
// program ends early, each is rebuilt from its table as left, and one that cannot be rebuilt
// is deleted rather than left with the keys of records that are gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/table/table_fixture.h"
#include "xbase/core/text.h"
#include "xbase/table/workarea.h"

namespace xb::test {
namespace {

class KeptBags : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    rt().set.autopen = false;
    dbCreate("work", {{"CODE", 'C', 6, 0}});
    WorkArea& wa = openArea("work", {}, /*shared=*/false);
    for (int i = 1; i <= 20; ++i) {
      wa.appendBlank();
      wa.put("CODE", Value::text("R" + std::to_string(i)));
    }
    closeAll();
    buildBags();
  }
  // The bags as the program's step builds them over the work table.
  void buildBags() {
    WorkArea& wa = openArea("work", {}, /*shared=*/false);
    wa.indexOn("CODE", "WORK", "work");
    wa.indexOn("CODE", "WORKW", "workw", "CODE > 'R1'");
    closeAll();
  }
  // The keys of the first tag of BAG over the work table, in order.
  std::vector<std::string> keys(const std::string& bag) {
    WorkArea& wa = openArea("work", {}, /*shared=*/false);
    wa.setIndex({bag});
    std::vector<std::string> out;
    for (wa.goTop(); !wa.eof(); wa.skip()) out.push_back(std::string(rtrimView(wa.get("CODE").str)));
    closeAll();
    return out;
  }
};

// Named, a bag goes at once: a program killed (nothing runs to rebuild it) before its step
// builds it again leaves no bag rather than one holding the keys of records that are gone.
TEST_F(KeptBags, DeletedWhenNamed) {
  workAreas().keepBagInStep("work", "work");
  workAreas().keepBagInStep("work", "workw");
  EXPECT_FALSE(std::filesystem::exists(file("work.cdx")));
  EXPECT_FALSE(std::filesystem::exists(file("workw.cdx")));
  EXPECT_TRUE(workAreas().bringKeptBagsInStep());  // none made again: nothing to rebuild
  EXPECT_FALSE(std::filesystem::exists(file("work.cdx")));
}

// The step built the bags again, then the table was emptied and filled anew without them;
// the program ends with the new records not yet written: the bags hold the new records'
// keys, the FOR condition applied.
TEST_F(KeptBags, RebuiltFromTheTableAsTheEarlyEndLeftIt) {
  workAreas().keepBagInStep("work", "work");
  workAreas().keepBagInStep("work", "workw");
  workAreas().keepBagInStep("work", "notyet");  // never made: nothing to rebuild
  buildBags();
  WorkArea& wa = openArea("work", {}, /*shared=*/false);
  wa.zap();
  for (const char* code : {"C", "A", "B"}) {
    wa.appendBlank();
    wa.put("CODE", Value::text(code));
  }
  EXPECT_TRUE(workAreas().bringKeptBagsInStep());
  EXPECT_FALSE(area().used());
  EXPECT_EQ(keys("work"), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(keys("workw"), (std::vector<std::string>{}));
  EXPECT_FALSE(std::filesystem::exists(file("notyet.cdx")));
}

TEST_F(KeptBags, EmptiedWithAnEmptiedTable) {
  workAreas().keepBagInStep("work", "work");
  buildBags();
  openArea("work", {}, /*shared=*/false).zap();
  EXPECT_TRUE(workAreas().bringKeptBagsInStep());
  EXPECT_EQ(keys("work"), (std::vector<std::string>{}));
}

// A bag whose table cannot be opened is deleted: the next run makes it again.
TEST_F(KeptBags, DeletedWhenItCannotBeRebuilt) {
  workAreas().keepBagInStep("gone", "work");
  buildBags();
  EXPECT_FALSE(workAreas().bringKeptBagsInStep());
  EXPECT_FALSE(std::filesystem::exists(file("work.cdx")));
  EXPECT_TRUE(std::filesystem::exists(file("workw.cdx")));
}

// Records appended in use alone wait in memory; a bag built over them reaches its name only
// once they are in the table's file, so a program killed then leaves the two alike.
TEST_F(KeptBags, ABagNeverTakesItsNameBeforeTheRecordsItHolds) {
  WorkArea& wa = openArea("work", {}, /*shared=*/false);
  for (int i = 21; i <= 25; ++i) {
    wa.appendBlank();
    wa.put("CODE", Value::text("R" + std::to_string(i)));
  }
  wa.indexOn("CODE", "FRESH", "fresh");
  const std::string bytes = readFile(file("work.dbf"));
  ASSERT_GE(bytes.size(), 8u);
  const uint32_t count = uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8 | uint8_t(bytes[6]) << 16 |
                         uint32_t(uint8_t(bytes[7])) << 24;
  EXPECT_EQ(count, 25u) << "the bag is in place before its records";
  EXPECT_TRUE(std::filesystem::exists(file("fresh.cdx")));
  closeAll();
}

}  // namespace
}  // namespace xb::test
