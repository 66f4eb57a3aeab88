// Record pointer, SEEK and relation behaviour replayed from the engine's vectors over the
// `items`, `parent` and `child` tables they were recorded on.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"
#include "tests/table/tsv.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/expr/expr.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"

namespace xb::test {
namespace {

// Renders a logical as the vectors spell it, ".T." or ".F.", so work area state can be compared as
// text with the TSV columns.
std::string logical(bool b) { return b ? ".T." : ".F."; }
// Wraps a value in single quotes as the vectors record character fields, which keeps the trailing
// blanks of a padded field visible in the comparison.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

class Navigation : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    // Every test here and in OrderMaintenance, which derives from this fixture, runs with British
    // dates and the century shown.
    rt().set.dateFormat = DateFormat::British;
    rt().set.century = true;
  }

  // items: CODE C6, NUM N6, FECHA D, NAME C10, AMT N8.2 with its bag of five orders.
  void makeItems(const std::string& name, bool withRecords) {
    // Seven rows follow: D30 is deleted, B1 gets the empty date, the two B10 rows share a key, and
    // lowercase "b10" tests how case sorts; AMT is NUM times 1.5, so NUM 10 stores 15.00.
    dbCreate(name, {{"CODE", 'C', 6, 0}, {"NUM", 'N', 6, 0}, {"FECHA", 'D', 8, 0}, {"NAME", 'C', 10, 0},
                    {"AMT", 'N', 8, 2}});
    useArea(name, {}, false);
    struct R {
      const char* code;
      int num;
      int day;
      bool del;
    } rows[] = {{"B10", 10, 5, false}, {"A05", 5, 1, false},  {"C20", 20, 10, false}, {"B10", 11, 6, false},
                {"D30", 30, 15, true}, {"B1", 1, 0, false},   {"b10", 12, 7, false}};
    // With withRecords false the table gets the same fields and orders but no records; it backs
    // the vectors' "empty table" setups.
    if (withRecords) {
      for (const auto& r : rows) {
        area().appendBlank();
        area().put("CODE", Value::text(r.code));
        area().put("NUM", Value::number(r.num, 10, 0));
        // Day 0 stores date 0, the empty date, so row B1 gives the FEC order a blank key.
        area().put("FECHA", Value::date(r.day ? julianFromYmd(2024, 3, r.day) : 0));
        area().put("NAME", Value::text(std::string("n") + r.code));
        area().put("AMT", Value::number(r.num * 1.5, 10, 2));
        // The record is only marked, so it stays in the table and in every order; SET DELETED
        // decides whether navigation sees it.
        if (r.del) area().deleteRecord();
      }
    }
    // One bag named after the table holds five tags: CODE, NUM keyed on STR(NUM,6) text, FEC, NUMN
    // on the plain number, and CODEF, which holds only NUM > 5, here 5 of the 7 rows (A05 and B1
    // are left out).
    area().indexOn("CODE", "CODE", name);
    area().indexOn("STR(NUM,6)", "NUM", name);
    area().indexOn("FECHA", "FEC", name);
    area().indexOn("NUM", "NUMN", name);
    area().indexOn("CODE", "CODEF", name, "NUM > 5");
    closeAll();
  }

  // Columns deleted, num and fecha_dtos are optional; an empty num or fecha_dtos cell skips that
  // check.
  void checkState(const TsvRow& r, const std::string& where) {
    WorkArea& wa = area();
    EXPECT_EQ(std::to_string(wa.recno()), r.at("recno")) << where;
    EXPECT_EQ(logical(wa.eof()), r.at("eof")) << where;
    EXPECT_EQ(logical(wa.bof()), r.at("bof")) << where;
    EXPECT_EQ(logical(wa.found()), r.at("found")) << where;
    if (r.count("deleted")) {
      EXPECT_EQ(logical(wa.deleted()), r.at("deleted")) << where;
    }
    // Some vector files name the code column "code_after"; the other spelling is used when "code"
    // is absent.
    std::string codeCol = r.count("code") ? "code" : "code_after";
    EXPECT_EQ(quoted(wa.get("CODE").str), r.at(codeCol)) << where;
    if (r.count("num") && !r.at("num").empty()) {
      // NUM is rendered six wide with no decimals, so 10 must match "    10".
      EXPECT_EQ(strNumber(wa.get("NUM").num, 6, 0), r.at("num")) << where;
    }
    if (r.count("fecha_dtos") && !r.at("fecha_dtos").empty()) {
      EXPECT_EQ(dtos(wa.get("FECHA").jd), r.at("fecha_dtos")) << where;
    }
  }
};

// Rows are grouped by their setup text; the area is reopened only when it changes, so each
// operation starts where the previous row left the pointer.
TEST_F(Navigation, MovesAsTheEngineDoes) {
  makeItems("items", true);
  makeItems("empty1", false);
  std::string setup;
  for (const auto& r : readTsv(dataPath("nav.tsv"))) {
    if (r.at("setup") != setup) {
      setup = r.at("setup");
      closeAll();
      rt().set.deleted = setup.find("SET DELETED ON") != std::string::npos;
      // rfind(..., 0) == 0 is a prefix test: any setup beginning "empty table" opens empty1
      // instead of items.
      bool empty = setup.rfind("empty table", 0) == 0;
      useArea(empty ? "empty1" : "items", {}, true);
      area().setIndex({empty ? "empty1" : "items"});
      // Only "natural order" walks by record number; every other setup is controlled by CODE.
      area().setOrder(setup == "natural order" ? "" : "CODE");
      if (setup.find("filter NUM>=11") != std::string::npos) area().setFilter("NUM>=11");
      if (setup == "filter nothing visible") area().setFilter("NUM > 1000");
    }
    const std::string& op = r.at("operation");
    WorkArea& wa = area();
    // "SKIP n" and "GOTO n" parse the number after the first five characters, so "SKIP -2" skips
    // back two.
    if (op == "GO TOP") wa.goTop();
    else if (op == "GO BOTTOM") wa.goBottom();
    else if (op == "SKIP") wa.skip(1);
    else if (op.rfind("SKIP ", 0) == 0) wa.skip(std::stol(op.substr(5)));
    else if (op.rfind("GOTO ", 0) == 0) wa.goTo(uint32_t(std::stoul(op.substr(5))));
    else if (op == "SEEK ''") wa.seek(Value::text(""));
    else if (op.rfind("LOCATE FOR ", 0) == 0) wa.locate(op.substr(11));
    else if (op == "CONTINUE") wa.continueLocate();
    else FAIL() << "unknown operation " << op;
    checkState(r, setup + " / " + op);
    // lastrec is checked only in files that carry that column.
    if (r.count("lastrec")) {
      EXPECT_EQ(std::to_string(wa.lastRec()), r.at("lastrec"));
    }
  }
}

// Each row sets order, SOFTSEEK, DELETED and filter anew and goes top first, so no row depends on
// the one before; the key is an expression evaluated at run time, not literal text.
TEST_F(Navigation, SeeksAsTheEngineDoes) {
  makeItems("items", true);
  useArea("items", {}, true);
  area().setIndex({"items"});
  for (const auto& r : readTsv(dataPath("seek.tsv"))) {
    std::string where = r.at("order") + " " + r.at("key_expression") + " soft=" + r.at("softseek") +
                        " del=" + r.at("set_deleted") + " filter=" + r.at("filter");
    // A string_view selects the order by name; setOrder also takes a number, as WorkAreaRules
    // shows.
    area().setOrder(std::string_view(r.at("order")));
    rt().set.softseek = r.at("softseek") == ".T.";
    rt().set.deleted = r.at("set_deleted") == ".T.";
    area().setFilter(r.at("filter"));
    area().goTop();
    area().seek(evalText(r.at("key_expression")));
    checkState(r, where);
  }
}

TEST_F(Navigation, RelationPositionsTheChildAfterEveryParentMove) {
  dbCreate("parent", {{"PK", 'C', 4, 0}, {"N", 'N', 3, 0}});
  dbCreate("child", {{"CK", 'C', 4, 0}, {"VAL", 'C', 8, 0}, {"AMT", 'N', 6, 2}, {"D", 'D', 8, 0}});
  useArea("parent", {}, false);
  const char* pks[] = {"A1", "B2", "ZZ", "A", "C3"};
  for (int i = 0; i < 5; ++i) {
    area().appendBlank();
    area().put("PK", Value::text(pks[i]));
    // N runs 1 to 4 for the first four parents and is 9 for C3, while the child has only five
    // records.
    area().put("N", Value::number(i < 4 ? i + 1 : 9, 3, 0));
  }
  useArea("child", {}, false);
  struct C {
    const char* ck;
    const char* val;
    double amt;
  } kids[] = {{"A1", "first", 1.5}, {"B2", "second", 2.5}, {"A1", "dupA1", 3}, {"C3", "third", 4}, {"B", "bee", 5}};
  for (const auto& k : kids) {
    area().appendBlank();
    area().put("CK", Value::text(k.ck));
    area().put("VAL", Value::text(k.val));
    area().put("AMT", Value::number(k.amt, 6, 2));
    area().put("D", Value::date(julianFromYmd(2024, 1, 1)));
  }
  // No bag name is given here, unlike makeItems, which names one.
  area().indexOn("CK", "CK");
  closeAll();

  std::string setup;
  int parent = 0, child = 0;
  for (const auto& r : readTsv(dataPath("relation.tsv"))) {
    const std::string& s = r.at("setup");
    // "then parent SKIP 0" rows keep the previous setup open, so they act on the positions the
    // earlier row left.
    if (s != setup && s != "then parent SKIP 0") {
      setup = s;
      closeAll();
      rt().set.softseek = s.find("SOFTSEEK ON") != std::string::npos;
      rt().set.exact = s.find("EXACT ON") != std::string::npos;
      rt().set.deleted = s.find("DELETED ON") != std::string::npos;
      parent = useArea("parent", {}, false);
      child = useArea("child", {}, false);
      bool numeric = s.find("numeric N") != std::string::npos;
      // Numeric setups leave the child in natural order; the rest seek through CK.
      area(child).setOrder(numeric ? "" : "CK");
      if (s.find("child filter") != std::string::npos) area(child).setFilter("AMT > 2");
      // Record 1 is the first A1 child; "same, SET DELETED OFF" repeats the deletion with DELETED
      // off, so only the setting differs.
      if (s.find("record 1 deleted") != std::string::npos || s == "same, SET DELETED OFF") {
        area(child).goTo(1);
        area(child).deleteRecord();
        area(child).commit();
      }
      // UPPER(LEFT(PK,1)) turns "B2" into "B", which matches the child "bee" record; "A1" becomes
      // "A", which both A1 children start with.
      std::string expr = numeric ? "N" : (s.find("UPPER(LEFT") != std::string::npos ? "UPPER(LEFT(PK,1))" : "PK");
      area(parent).setRelation(expr, child);
      // The parent is made current so the moves below run on it.
      select(parent);
    }
    WorkArea& p = area(parent);
    const std::string& op = r.at("parent_op");
    if (op == "GO TOP") p.goTop();
    else if (op == "SKIP") p.skip(1);
    else if (op == "SKIP 0") p.skip(0);
    else if (op.rfind("GOTO ", 0) == 0) p.goTo(uint32_t(std::stoul(op.substr(5))));
    else if (op == "NONE") {
      // The parent goes to B2 and the child is then moved by hand.
      p.goTo(2);
      // The child is moved after the relation has placed it; the row records what it shows then.
      area(child).goTo(2);
    }
    WorkArea& c = area(child);
    std::string where = s + " / " + op;
    EXPECT_EQ(std::to_string(p.recno()), r.at("parent_recno")) << where;
    EXPECT_EQ(quoted(p.get("PK").str), r.at("parent_pk")) << where;
    EXPECT_EQ(std::to_string(c.recno()), r.at("child_recno")) << where;
    EXPECT_EQ(logical(c.eof()), r.at("child_eof")) << where;
    EXPECT_EQ(logical(c.found()), r.at("child_found")) << where;
    EXPECT_EQ(quoted(c.get("VAL").str), r.at("child_val")) << where;
    EXPECT_EQ(strNumber(c.get("AMT").num, 6, 2), r.at("child_amt")) << where;
    // Every written child has the same non-empty date, so an empty D means the child buffer holds
    // none of the five records.
    EXPECT_EQ(logical(c.get("D").jd == 0), r.at("child_d_empty")) << where;
  }
}

TEST_F(Navigation, WorkAreaRules) {
  makeItems("items", true);
  makeItems("items2", true);
  // items2 carries one more order, UCODE, in a bag of its own name (made with AUTOPEN off:
  // on, SET INDEX TO would keep the old production bag open).
  rt().set.autopen = false;
  useArea("items2", {}, false);
  // The bag makeItems built is removed so the new items2.cdx holds UCODE alone.
  std::filesystem::remove(file("items2.cdx"));
  area().indexOn("UPPER(CODE)", "UCODE", "items2");
  closeAll();
  // Opens from here on are shared, which the lock and ZAP checks further down rely on.
  rt().set.exclusive = false;

  EXPECT_EQ(workAreas().currentNumber(), 1);
  EXPECT_EQ(useArea("items", "IT1"), 1);
  // select(0) picks the lowest free area: area 1 holds IT1, so it answers 2.
  EXPECT_EQ(select(0), 2);
  useArea("items", "IT2", std::nullopt, false);
  EXPECT_EQ(area().alias(), "IT2");
  select(5);
  useArea("items", {}, std::nullopt, false);
  EXPECT_EQ(area().alias(), "ITEMS");
  // Alias lookup ignores case; an unknown alias gives 0.
  EXPECT_EQ(workAreas().selectNumber("it2"), 2);
  EXPECT_EQ(workAreas().selectNumber("NOPE"), 0);
  try {
    useArea("items", "IT1");
    FAIL() << "duplicate alias accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.subsystem + "/" + std::to_string(e.subCode), "DBCMD/1011");
  }
  select("IT1");
  WorkArea& it1 = area();
  // AUTOPEN is off, so IT1 opened with no orders.
  EXPECT_EQ(it1.indexOrd(), 0);
  it1.setIndex({"items"});
  EXPECT_EQ(it1.ordName(), "CODE");
  it1.setOrder("FEC");
  it1.ordListAdd("items2");
  EXPECT_EQ(it1.ordName(), "FEC");
  // Both the current order and the third tag of items (CODE, NUM, FEC) are FEC.
  EXPECT_EQ(it1.setOrder(3), "FEC");
  // Six orders: the five from items plus UCODE from items2.
  EXPECT_EQ(it1.ordCount(), 6);
  it1.setOrder("UCODE");
  EXPECT_EQ(it1.ordBagName(), "items2");
  // An unknown tag name raises no error; it leaves no controlling order.
  it1.setOrder("NOTAG");
  EXPECT_EQ(it1.ordName(), "");
  // An empty list closes every bag, so no orders remain.
  it1.setIndex({});
  EXPECT_EQ(it1.ordCount(), 0);
  it1.ordListAdd("items2");
  // With no order in control, the first tag of the added bag takes control.
  EXPECT_EQ(it1.ordName(), "UCODE");
  // Areas 1, 2 and 5 are in use, so the lowest free one is 3.
  EXPECT_EQ(workAreas().lowestFree(), 3);
  // The production bag opened with the table: attaching it again puts its first tag in control.
  rt().set.autopen = true;
  select(0);
  useArea("items", "IT3", std::nullopt, false);
  EXPECT_EQ(area().ordCount(), 5);
  EXPECT_EQ(area().indexOrd(), 0);
  area().ordListAdd("ITEMS");
  EXPECT_EQ(area().ordName(), "CODE");
  EXPECT_EQ(area().ordCount(), 5);
  // IT3 is closed and AUTOPEN is turned off again before returning to IT1.
  area().close();
  rt().set.autopen = false;
  select("IT1");

  // Shared append: the new record is current, locked alone and blank.
  EXPECT_TRUE(it1.appendBlank());
  // items has seven records, so the append is number 8.
  EXPECT_EQ(it1.recno(), 8u);
  EXPECT_EQ(it1.rlockList(), std::vector<uint32_t>{8});
  EXPECT_EQ(it1.get("CODE").str, "      ");
  // Once unlocked, a write must fail with DBFCDX/1022 and genCode Unlocked.
  it1.unlock();
  try {
    it1.put("NAME", Value::text("x"));
    FAIL() << "write without lock";
  } catch (const Error& e) {
    EXPECT_EQ(e.reportLine().rfind("Error DBFCDX/1022  Lock required", 0), 0u) << e.reportLine();
    EXPECT_EQ(e.genCode, eg::Unlocked);
  }
  try {
    // ZAP on a shared area is refused with 1023.
    it1.zap();
    FAIL() << "shared zap";
  } catch (const Error& e) {
    EXPECT_EQ(e.subCode, 1023);
    EXPECT_EQ(e.genCode, eg::Shared);
  }
  EXPECT_TRUE(fileExists("items.dbf"));
  EXPECT_TRUE(fileExists("ITEMS.DBF"));  // names resolve without regard to case
  EXPECT_FALSE(fileExists("nope.dbf"));
  // Wildcards are accepted by fileExists.
  EXPECT_TRUE(fileExists("*.cdx"));
  closeAll();
  EXPECT_EQ(workAreas().currentNumber(), 1);
  useArea("items", {}, false);
  area().zap();
  EXPECT_EQ(area().lastRec(), 0u);
  EXPECT_TRUE(area().eof());
  EXPECT_TRUE(area().bof());
  // After ZAP, EOF and BOF are both true and the pointer sits at 1, one past LASTREC of 0.
  EXPECT_EQ(area().recno(), 1u);
}

TEST_F(Navigation, KeysFollowRecordChanges) {
  makeItems("items", true);
  useArea("items", {}, true);
  WorkArea& wa = area();
  wa.setIndex({"items"});
  wa.setOrder("CODEF");
  // A05 has NUM 5, so CODEF does not hold it.
  EXPECT_FALSE(wa.seek(Value::text("A05")));  // NUM 5: outside the FOR condition
  wa.goTo(2);
  ASSERT_TRUE(wa.rlock());
  // After both puts record 2 meets NUM > 5, so CODEF now holds it under E01.
  wa.put("NUM", Value::number(50, 6, 0));
  wa.put("CODE", Value::text("E01"));
  wa.unlock();
  EXPECT_TRUE(wa.seek(Value::text("E01")));
  EXPECT_EQ(wa.recno(), 2u);
  wa.setOrder("CODE");
  // Record 2 no longer carries A05, so the CODE order has no such key left.
  EXPECT_FALSE(wa.seek(Value::text("A05")));
  // A new record enters every order at commit; the walk stays in key order.
  ASSERT_TRUE(wa.appendBlank());
  wa.put("CODE", Value::text("A00"));
  wa.put("NUM", Value::number(7, 6, 0));
  wa.commit();
  wa.goTop();
  // A00 sorts before every other code, so record 8 is the top.
  EXPECT_EQ(wa.recno(), 8u);
  std::vector<uint32_t> walk;
  for (wa.goTop(); !wa.eof(); wa.skip()) walk.push_back(wa.recno());
  // Order is A00, B1, B10, B10, C20, D30, E01, b10: lowercase sorts after uppercase, equal B10
  // keys come in record order 1 then 4, and deleted record 5 is still walked.
  EXPECT_EQ(walk, (std::vector<uint32_t>{8, 6, 1, 4, 3, 5, 2, 7}));
  // CODEF held 5 keys; records 2 and 8 both have NUM > 5 now, giving 7.
  EXPECT_EQ(wa.ordKeyCount(wa.ordNumber("CODEF")), 7u);  // record 2 came in, record 8 too
  // A FOR condition on DELETED() is evaluated again when a record is deleted or recalled.
  wa.indexOn("CODE", "VIVOS", "items", "!DELETED()");
  // VIVOS has become controlling; of eight records only deleted record 5 is out, giving 7.
  EXPECT_EQ(wa.ordKeyCount(), 7u);
  wa.goTo(3);
  ASSERT_TRUE(wa.rlock());
  wa.deleteRecord();
  wa.unlock();
  // Deleting record 3 removes it from VIVOS, leaving 6.
  EXPECT_EQ(wa.ordKeyCount(), 6u);
  EXPECT_FALSE(wa.seek(Value::text("C20")));
  wa.goTo(3);
  ASSERT_TRUE(wa.rlock());
  wa.recall();
  // After the recall and commit, record 3 is back in VIVOS and C20 is found again.
  wa.commit();
  EXPECT_TRUE(wa.seek(Value::text("C20")));
}

TEST_F(Navigation, ExpressionsSeeFieldsAndWorkAreaFunctions) {
  makeItems("items", true);
  useArea("items", "IT", false);
  area().setIndex({"items"});
  select(0);
  // Area 2 is empty, so DBSEEK there answers false.
  EXPECT_TRUE(evalText("DBSEEK('B10')").log == false);  // area 2 has no table: nothing sought
  select("IT");
  struct Case {
    const char* expr;
    // The cases run in order: RECNO() is 3 because DBSEEK('C20') moved there, and CODE + '|' shows
    // the six-wide padding.
    const char* want;  // rendered as text
  } cases[] = {{"DBSEEK('C20')", "T"}, {"FOUND()", "T"}, {"RECNO()", "3"}, {"CODE + '|'", "C20   |"},
               {"IT->NUM + 1", "21"}, {"FIELDPOS('fecha')", "3"}, {"FIELDNAME(2)", "NUM"},
               {"FCOUNT()", "5"}, {"ALIAS()", "IT"}, {"SELECT('it')", "1"}, {"INDEXORD()", "1"},
               {"ORDKEY()", "CODE"}, {"LASTREC()", "7"}, {"DELETED()", "F"}, {"EOF()", "F"},
               {"USED()", "T"}, {"FILE('ITEMS.cdx')", "T"}};
  for (const auto& c : cases) {
    Value v = evalText(c.expr);
    // Numbers are rendered through strDefault and then trimmed, so 21 compares as "21".
    std::string got = v.isLogical() ? (v.log ? "T" : "F") : v.isNumber() ? strDefault(v) : v.str;
    EXPECT_EQ(std::string(alltrimView(got)), c.want) << c.expr;
  }
  // Fields of another area through the alias while a second table is current.
  useArea("items", "OTHER", false);
  // Record 6 is B1, padded to six characters.
  area("IT").goTo(6);
  EXPECT_EQ(evalText("IT->CODE").str, "B1    ");
}

}  // namespace
}  // namespace xb::test

namespace xb::test {
namespace {

class OrderMaintenance : public Navigation {};

// ordDestroy: order numbers close up, a destroyed controlling order leaves none, and the
// last tag takes its bag file with it; for the production bag the lock layout goes back.
TEST_F(OrderMaintenance, DestroyingTheLastTagDeletesTheBag) {
  makeItems("items", true);
  rt().set.autopen = true;
  useArea("items", {}, true);
  WorkArea& wa = area();
  // The extra bag adds a sixth order.
  wa.indexOn("NAME", "BYNAME", "extra");
  ASSERT_EQ(wa.ordCount(), 6);
  wa.setOrder("NUM");
  // Names match without regard to case; NUM moves from second to first.
  wa.ordDestroy("code");
  EXPECT_EQ(wa.ordCount(), 5);
  EXPECT_EQ(wa.ordName(), "NUM");
  EXPECT_EQ(wa.indexOrd(), 1);
  wa.ordDestroy("NUM");
  // Destroying the controlling order leaves no order in control.
  EXPECT_EQ(wa.indexOrd(), 0);
  // BYNAME was the only tag in extra.cdx, so the file goes with it.
  wa.ordDestroy("BYNAME", "extra");
  EXPECT_FALSE(fileExists("extra.cdx"));
  wa.goTo(3);
  ASSERT_TRUE(wa.rlock());
  // Record 3 is locked before the production bag loses its tags, so the lock spans the layout
  // switch.
  ASSERT_TRUE(wa.table().productionBag());
  for (const char* t : {"FEC", "NUMN"}) wa.ordDestroy(t);
  EXPECT_TRUE(fileExists("items.cdx"));
  wa.ordDestroy("CODEF");
  // CODEF was the last tag, so items.cdx is deleted and the table no longer has a production bag.
  EXPECT_FALSE(fileExists("items.cdx"));
  EXPECT_EQ(wa.ordCount(), 0);
  EXPECT_FALSE(wa.table().productionBag());
  // The record lock held across the switch is found at the other layout's byte.
  int b = useArea("items", "B", true);
  area(b).goTo(3);
  EXPECT_FALSE(area(b).rlock());
  wa.unlock();
  EXPECT_TRUE(area(b).rlock());
  closeAll();
  useArea("items", {}, false);
  EXPECT_EQ(area().ordCount(), 0);
}

// The production bag opened by USE, attached again under another spelling of its name:
// the bag is not opened a second time and its first tag takes control.
TEST_F(OrderMaintenance, AttachingTheOpenProductionBagGivesItControl) {
  makeItems("items", true);
  rt().set.autopen = true;
  // Four spellings of the same production bag: bare name, uppercase with extension, relative path
  // and full path.
  for (const std::string& name : {std::string("items"), std::string("ITEMS.CDX"), std::string("./items"),
                                  file("items.cdx")}) {
    SCOPED_TRACE(name);
    useArea("items", {}, true);
    ASSERT_EQ(area().ordCount(), 5);
    EXPECT_EQ(area().indexOrd(), 0);
    area().ordListAdd(name);
    EXPECT_EQ(area().ordCount(), 5);
    EXPECT_EQ(area().ordName(), "CODE");
    // A05 is the top key in the CODE order.
    EXPECT_EQ(area().get("CODE").str, "A05   ");  // at the top of the order
    closeAll();
  }
}

// PACK builds every open order again in one pass: the bag comes out as a bag built anew over
// the packed table, with the order numbers kept.
TEST_F(OrderMaintenance, PackBuildsTheOrdersAgain) {
  makeItems("items", true);
  useArea("items", {}, false);
  WorkArea& wa = area();
  wa.setIndex({"items"});
  wa.setOrder("NUMN");
  wa.goTo(2);
  // Record 5 was already deleted, so the pack removes two of the seven records and leaves 5.
  wa.deleteRecord();
  wa.pack();
  EXPECT_EQ(wa.lastRec(), 5u);
  EXPECT_EQ(wa.ordName(), "NUMN");
  std::vector<double> nums;
  for (wa.goTop(); !wa.eof(); wa.skip()) nums.push_back(wa.get("NUM").num);
  // The surviving NUM values 10, 20, 11, 12 and 1 come out ascending in the NUMN order.
  EXPECT_EQ(nums, (std::vector<double>{1, 10, 11, 12, 20}));
  // Of those, 10, 20, 11 and 12 meet NUM > 5, giving CODEF 4 keys.
  EXPECT_EQ(wa.ordKeyCount(wa.ordNumber("CODEF")), 4u);
  closeAll();
  std::string packed = readFile(file("items.cdx"));
  // The same tags built from scratch over the packed table.
  std::filesystem::remove(file("items.cdx"));
  useArea("items", {}, false);
  // Tags are rebuilt in the same order as makeItems, so a byte-for-byte match is possible.
  area().indexOn("CODE", "CODE", "items");
  area().indexOn("STR(NUM,6)", "NUM", "items");
  area().indexOn("FECHA", "FEC", "items");
  area().indexOn("NUM", "NUMN", "items");
  area().indexOn("CODE", "CODEF", "items", "NUM > 5");
  closeAll();
  EXPECT_EQ(packed, readFile(file("items.cdx")));
}

}  // namespace
}  // namespace xb::test
