// Tables written by our engine match, byte for byte, what the reference engine wrote for the
// same steps (header date bytes aside): DBF layout and number text, FPT blocks with block
// reuse and free-block pages, CDX bags built by INDEX ON, and the delimited text copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/table/table_fixture.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/table/cdx/key_sorter.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"

namespace xb::test {
namespace {

Value N(double v) { return Value::number(v, 10, 2); }
Value C(const std::string& s) { return Value::text(s); }
Value D(int y, int m, int d) { return Value::date(y ? julianFromYmd(y, m, d) : 0); }
Value L(bool b) { return Value::logical(b); }

// The DBF bytes with the last-update date (bytes 1-3) blanked.
std::string dbfBytes(const std::string& p) {
  std::string s = readFile(p);
  if (s.size() > 4) s[1] = s[2] = s[3] = 0;
  return s;
}

// The key sorters' memory budget (and run directory) for one test: a tiny budget makes every
// index build spill its keys in many runs.
struct SortBudget {
  explicit SortBudget(size_t budget, std::string dir = {}) {
    cdx::KeySorter::defaults().budget = budget;
    cdx::KeySorter::defaults().tempDir = std::move(dir);
  }
  ~SortBudget() { cdx::KeySorter::defaults() = {}; }
};

class DbfWrite : public TableTest {
 protected:
  void sampleMatchesTheEngine();
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(DbfWrite, SampleTableMemoAndBagMatchTheEngine) { sampleMatchesTheEngine(); }

TEST_F(DbfWrite, SampleBagMatchesTheEngineWhenKeysSpill) {
  SortBudget b(24);
  sampleMatchesTheEngine();
  EXPECT_EQ(files(), (std::vector<std::string>{"sample.cdx", "sample.dbf", "sample.fpt"}));
}

void DbfWrite::sampleMatchesTheEngine() {
  dbCreate("sample", {{"CODE", 'C', 6, 0}, {"NAME", 'C', 20, 0}, {"QTY", 'N', 5, 0}, {"PRICE", 'N', 10, 2},
                      {"RATE", 'F', 8, 3}, {"SOLD", 'D', 8, 0}, {"ACTIVE", 'L', 1, 0}, {"NOTES", 'M', 10, 0}});
  ASSERT_EQ(useArea("sample", {}, false), 1);
  WorkArea& wa = area();
  struct Row {
    const char* code;
    const char* name;
    double qty, price, rate;
    Value sold;
    bool active;
    std::string notes;
  };
  std::vector<Row> rows = {
      {"A001", "Aspirin 500", 120, 12.50, 0.105, D(2024, 1, 31), true, "First line\r\nsecond line"},
      {"B002", "bandage", 0, 3.99, -1.5, D(2023, 12, 15), false, ""},
      {"C003", "Cough syrup", -5, 1234.56, 2.25, D(0, 0, 0), true, [] {
         std::string s;
         for (int i = 0; i < 10; ++i) s += "long memo ";
         return s;
       }()},
      {"A001", "Aspirin 500 dup", 7, 0.00, 0, D(2024, 1, 31), true, "duplicate code"},
      {"D004", "Zinc", 42, -7.25, 10.125, D(1999, 12, 31), false, ""}};
  for (const auto& r : rows) {
    wa.appendBlank();
    wa.put("CODE", C(r.code));
    wa.put("NAME", C(r.name));
    wa.put("QTY", N(r.qty));
    wa.put("PRICE", N(r.price));
    wa.put("RATE", N(r.rate));
    wa.put("SOLD", r.sold);
    wa.put("ACTIVE", L(r.active));
    wa.put("NOTES", C(r.notes));
  }
  wa.appendBlank();
  wa.appendBlank();
  wa.put("CODE", C("E005"));
  wa.put("NAME", C("deleted item"));
  wa.put("QTY", N(1));
  wa.deleteRecord();
  wa.appendBlank();
  wa.put("CODE", C("F006"));
  wa.put("NAME", C("\xA5" "and\xA3"));
  wa.put("QTY", N(3));
  wa.put("PRICE", N(0.5));
  wa.put("ACTIVE", L(true));
  wa.indexOn("CODE", "CODE");
  wa.indexOn("UPPER(NAME)", "UNAME");
  wa.indexOn("QTY", "QTY");
  wa.indexOn("SOLD", "SOLD");
  wa.indexOn("ACTIVE", "ACTIVE");
  wa.indexOn("CODE + STR(QTY,5)", "CODEQTY");
  wa.indexOn("PRICE", "PRICED", {}, {}, false, true);
  wa.indexOn("CODE", "CODEU", {}, {}, true);
  wa.indexOn("NAME", "ACTNAME", {}, "ACTIVE");
  closeAll();
  EXPECT_EQ(dbfBytes(file("sample.dbf")), dbfBytes(dataPath("formats/sample.dbf")));
  EXPECT_EQ(readFile(file("sample.fpt")), readFile(dataPath("formats/sample.fpt")));
  EXPECT_EQ(readFile(file("sample.cdx")), readFile(dataPath("formats/sample.cdx")));
}

TEST_F(DbfWrite, GrownMemoReusesBlocksAndWritesFreeBlockPages) {
  dbCreate("memogc", {{"ID", 'N', 2, 0}, {"TXT", 'M', 10, 0}});
  useArea("memogc", {}, false);
  const char fill[] = {'A', 'B', 'C'};
  const int len[] = {10, 200, 10};
  for (int i = 0; i < 3; ++i) {
    area().appendBlank();
    area().put("ID", N(i + 1));
    area().put("TXT", C(std::string(size_t(len[i]), fill[i])));
  }
  closeAll();
  useArea("memogc", {}, false);
  area().goTo(2);
  area().put("TXT", C(std::string(300, 'b')));
  closeAll();
  EXPECT_EQ(dbfBytes(file("memogc.dbf")), dbfBytes(dataPath("formats/memogc.dbf")));
  EXPECT_EQ(readFile(file("memogc.fpt")), readFile(dataPath("formats/memogc.fpt")));
  // And the memos read back, also after the freed run is taken again and a run at the end
  // of the file shortens it.
  useArea("memogc", {}, false);
  area().goTo(3);
  area().put("TXT", C(""));
  area().goTo(1);
  area().put("TXT", C(std::string(100, 'x')));
  area().goTo(2);
  EXPECT_EQ(area().get("TXT").str, std::string(300, 'b'));
  area().goTo(1);
  EXPECT_EQ(area().get("TXT").str, std::string(100, 'x'));
  area().goTo(3);
  EXPECT_EQ(area().get("TXT").str, "");
}

TEST_F(DbfWrite, ExtensionTypesReadAsWritten) {
  copyIn("formats", {"exotic.dbf", "exotic.fpt"});
  useArea("exotic", {}, false, true, true);
  WorkArea& wa = area();
  EXPECT_EQ(wa.fieldCount(), 14);  // _NullFlags stays hidden
  wa.goTo(2);
  EXPECT_EQ(wa.get("I1").num, -5);
  EXPECT_EQ(wa.get("I2").num, 1000);
  EXPECT_EQ(wa.get("I4").num, -123456);
  EXPECT_EQ(wa.get("I8").num, 1234567890123.0);
  EXPECT_NEAR(wa.get("I42").num, 12.35, 1e-9);
  EXPECT_EQ(wa.get("BDBL").num, -1.25);
  EXPECT_NEAR(wa.get("YCUR").num, 12.3456, 1e-9);
  Value t = wa.get("TTIME");
  EXPECT_EQ(t.type, VType::Timestamp);
  EXPECT_EQ(t.ms, 13 * 3600000 + 45 * 60000 + 10250);
  Value ts = wa.get("TSTMP");
  EXPECT_EQ(ts.jd, julianFromYmd(2024, 1, 31));
  EXPECT_EQ(wa.get("AUTO").num, 2);
  EXPECT_EQ(wa.get("QVAR").str, "abc");
  EXPECT_EQ(wa.get("M4").str, "memo4");
  wa.goTo(3);
  EXPECT_EQ(wa.get("QVAR").str, "0123456789");
  wa.goTo(1);
  EXPECT_EQ(wa.get("QVAR").str, "");
}

TEST_F(DbfWrite, NumbersAreWrittenAsStrWritesThem) {
  dbCreate("nums", {{"A", 'N', 3, 0}, {"B", 'N', 6, 2}, {"C", 'N', 4, 1}});
  useArea("nums", {}, false);
  struct Case {
    const char* field;
    double v;
    const char* text;
  } cases[] = {{"A", 0.5, "  1"}, {"A", 2.5, "  3"}, {"A", -0.5, " -1"}, {"A", 99.994, "100"},
               {"B", 1.005, "  1.01"}, {"B", 2.675, "  2.68"}, {"B", 0.125, "  0.13"}, {"B", 99.995, "100.00"},
               {"B", -0.04, " -0.04"}, {"C", -0.04, " 0.0"}};
  area().appendBlank();
  for (const auto& c : cases) {
    area().put(c.field, N(c.v));
    int pos = area().fieldPos(c.field);
    const FieldInfo& f = area().fieldInfo(pos);
    EXPECT_EQ(std::string(area().recordBytes() + f.offset, f.len), c.text) << c.field << " " << c.v;
  }
  // Too wide: asterisks in the record and DBFCDX/1021 naming the field.
  try {
    area().put("A", N(1000));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.subCode, 1021);
    EXPECT_EQ(e.operation, "A");
  }
  EXPECT_EQ(std::string(area().recordBytes() + 1, 3), "***");
  EXPECT_EQ(area().get("A").num, 0);
  try {
    area().put("A", C("x"));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.reportLine().substr(0, 36), "Error DBFCDX/1020  Data type error: ");
  }
  area().put("A", N(7));
  closeAll();
  // Exclusive appends: count, date and 0x1A written at close.
  std::string bytes = readFile(file("nums.dbf"));
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes.back(), '\x1A');
}

// Number fields read back as their text says, over the widths read eight characters at a
// time and the short ones; any other shape reads as VAL reads it.
TEST_F(DbfWrite, NumberFieldsReadAsTheirText) {
  dbCreate("rd", {{"S", 'N', 5, 2}, {"W", 'N', 8, 0}, {"M", 'N', 12, 2}, {"L", 'N', 16, 4}, {"X", 'N', 19, 0}});
  useArea("rd", {}, false);
  area().appendBlank();
  struct Case {
    const char* field;
    const char* text;
    double want;
  } cases[] = {
      {"S", " 1.25", 1.25},  {"S", "-1.25", -1.25}, {"S", "     ", 0},     {"S", "  .50", 0.5},
      {"W", "12345678", 12345678}, {"W", "       0", 0}, {"W", "     -17", -17}, {"W", "        ", 0},
      {"W", "   1 2  ", valNumber("   1 2  ")}, {"W", "  12a4  ", valNumber("  12a4  ")},
      {"M", "   250000.00", 250000.0}, {"M", "123456789.99", 123456789.99}, {"M", "       -0.01", -0.01},
      {"M", "         .05", 0.05}, {"M", "    12345,67", valNumber("    12345,67")}, {"M", "******.**   ", 0},
      {"L", "   98765432.1234", 98765432.1234}, {"L", "         -3.0001", -3.0001}, {"L", "99999999999.9999", 99999999999.9999},
      {"X", "    123456789012345", 123456789012345.0}, {"X", "                -42", -42},
      {"X", "9999999999999999999", valNumber("9999999999999999999")},
  };
  for (const auto& c : cases) {
    int pos = area().fieldPos(c.field);
    const FieldInfo& f = area().fieldInfo(pos);
    std::string text(c.text);
    ASSERT_EQ(text.size(), f.len) << c.text;
    std::string rec(area().recordBytes(), area().table().recordLength());
    rec.replace(f.offset, f.len, text);
    area().putRecordBytes(rec.data());
    EXPECT_EQ(area().get(c.field).num, c.want) << c.field << " '" << c.text << "'";
  }
}

// Every day of three centuries reads back as the day written; impossible dates in the file
// read as the general date rules read them.
TEST_F(DbfWrite, DatesReadBackAsWritten) {
  dbCreate("dt", {{"F", 'D', 8, 0}});
  useArea("dt", {}, false);
  area().appendBlank();
  for (int32_t jd = julianFromYmd(1899, 12, 1); jd <= julianFromYmd(2200, 3, 1); ++jd) {
    area().put(1, Value::date(jd));
    ASSERT_EQ(area().get(1).jd, jd) << dtos(jd);
  }
  for (const char* text : {"20230229", "20241301", "20240100", "2024 1 1", "        "}) {
    std::string rec = std::string(" ") + text;
    area().putRecordBytes(rec.data());
    EXPECT_EQ(area().get(1).jd, stod(text)) << text;
  }
}

TEST_F(DbfWrite, DelimitedCopyFollowsTheSuiteFormat) {
  copyIn("formats", {"delimsrc.dbf", "delimsrc.fpt", "emptysrc.dbf"});
  useArea("delimsrc", {}, false);
  EXPECT_EQ(copyDelimited(area(), "delim"), 3);
  EXPECT_EQ(readFile(file("delim.txt")), readFile(dataPath("formats/delim.txt")));
  // A table without records gives an empty file (the engine writes a lone 0x1A there).
  useArea("emptysrc", {}, false);
  EXPECT_EQ(copyDelimited(area(), "empty"), 0);
  EXPECT_EQ(readFile(file("empty.txt")), "");
  // An empty date first on the line: no comma before the next field.
  dbCreate("dfirst", {{"F", 'D', 8, 0}, {"T", 'C', 3, 0}, {"M", 'M', 10, 0}, {"G", 'D', 8, 0}, {"L", 'L', 1, 0}});
  useArea("dfirst", {}, false);
  area().appendBlank();
  area().put("T", C("x"));
  area().put("M", C("memo"));
  area().appendBlank();
  area().put("F", D(2024, 1, 31));
  copyDelimited(area(), "dfirst.txt");
  EXPECT_EQ(readFile(file("dfirst.txt")), "\"x\",,F\r\n20240131,\"\",,F\r\n\x1A");
}

TEST_F(DbfWrite, SharedAppendWritesHeaderAtOnceAndNoEofByte) {
  dbCreate("sh", {{"A", 'C', 2, 0}});
  useArea("sh", {}, true);
  area().appendBlank();
  area().put("A", C("x1"));
  area().appendBlank();
  std::string mid = readFile(file("sh.dbf"));
  EXPECT_EQ(mid[4], 2);  // count already in the header
  closeAll();
  std::string bytes = readFile(file("sh.dbf"));
  EXPECT_EQ(bytes.size(), size_t(32 + 32 + 2 + 2 * 3));
  EXPECT_EQ(bytes.substr(bytes.size() - 6), " x1   ");
}

// DBCOMMITALL: records still held in memory by every open area reach the files, with their
// header counts, while the tables stay open and the current area stays current.
TEST_F(DbfWrite, CommitAllWritesEveryOpenArea) {
  dbCreate("c1", {{"A", 'C', 2, 0}});
  dbCreate("c2", {{"A", 'C', 2, 0}});
  int a1 = useArea("c1", {}, false);
  select(3);
  int a2 = useArea("c2", {}, false, false);
  for (int n : {a1, a2}) {
    area(n).appendBlank();
    area(n).put("A", C("v" + std::to_string(n)));
    area(n).appendBlank();
    area(n).put("A", C("w" + std::to_string(n)));
  }
  select(a1);
  std::vector<int> open;
  workAreas().forEachOpen([&](WorkArea& w) { open.push_back(w.number()); });
  EXPECT_EQ(open, (std::vector<int>{a1, a2}));
  commitAll();
  EXPECT_EQ(workAreas().currentNumber(), a1);
  for (int n : {a1, a2}) {
    std::string bytes = readFile(file(n == a1 ? "c1.dbf" : "c2.dbf"));
    ASSERT_EQ(bytes.size(), size_t(32 + 32 + 2 + 2 * 3 + 1));
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes.substr(bytes.size() - 7), " v" + std::to_string(n) + " w" + std::to_string(n) + "\x1A");
  }
  // Still open and writable after the commit.
  area(a2).appendBlank();
  EXPECT_EQ(area(a2).recno(), 3u);
}

TEST_F(DbfWrite, AutoIncrementCountsAcrossSessionsAndUsers) {
  dbCreate("ai", {{"ID", '+', 4, 0}, {"T", 'C', 2, 0}});
  useArea("ai", {}, false);
  for (int i = 0; i < 3; ++i) area().appendBlank();
  closeAll();
  int a = useArea("ai", "A", true);
  int b = useArea("ai", "B", true);
  ASSERT_TRUE(area(a).appendBlank());
  ASSERT_TRUE(area(b).appendBlank());
  ASSERT_TRUE(area(a).appendBlank());
  closeAll();
  useArea("ai", {}, false, true, true);
  std::vector<double> ids;
  for (area().goTop(); !area().eof(); area().skip()) ids.push_back(area().get("ID").num);
  EXPECT_EQ(ids, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(DbfWrite, PackDropsDeletedRecordsAndCompactsMemos) {
  dbCreate("pk", {{"ID", 'N', 3, 0}, {"TXT", 'M', 10, 0}});
  useArea("pk", {}, false);
  WorkArea& wa = area();
  for (int i = 1; i <= 6; ++i) {
    wa.appendBlank();
    wa.put("ID", N(i));
    wa.put("TXT", C(i % 3 == 0 ? std::string() : std::string(size_t(i * 40), char('a' + i))));
    if (i % 2 == 0) wa.deleteRecord();
  }
  wa.goTo(1);
  wa.put("TXT", C(std::string(150, 'z')));  // leaves a freed run behind
  wa.indexOn("ID", "ID");
  wa.pack();
  EXPECT_EQ(wa.lastRec(), 3u);
  std::vector<double> ids;
  for (wa.goTop(); !wa.eof(); wa.skip()) ids.push_back(wa.get("ID").num);
  EXPECT_EQ(ids, (std::vector<double>{1, 3, 5}));
  wa.goTo(1);
  EXPECT_EQ(wa.get("TXT").str, std::string(150, 'z'));
  wa.goTo(2);
  EXPECT_EQ(wa.get("TXT").str, "");
  wa.goTo(3);
  EXPECT_EQ(wa.get("TXT").str, std::string(200, 'f'));
  EXPECT_TRUE(wa.seek(N(5)));
  EXPECT_EQ(wa.recno(), 3u);
  closeAll();
  // Memos from block 16 on, back to back, the file ending right after the last one.
  EXPECT_EQ(std::filesystem::file_size(file("pk.fpt")), size_t(16 * 64 + 3 * 64 + 8 + 200));
  EXPECT_EQ(readFile(file("pk.dbf")).back(), '\x1A');
}

// INDEX ON and PACK of a table bigger than the sort budget: the bags are the bytes of the
// in-memory build (unique, descending and FOR orders among them) and no run file is left.
TEST_F(DbfWrite, SpilledIndexAndPackGiveTheInMemoryBytes) {
  std::string bags[2][2];  // [spilled][after pack]
  for (int spill = 0; spill < 2; ++spill) {
    SortBudget b(spill ? 64 : cdx::KeySorter::kDefaultBudget);
    const std::string name = "p" + std::to_string(spill);
    dbCreate(name, {{"CODE", 'C', 8, 0}, {"QTY", 'N', 5, 0}, {"ACTIVE", 'L', 1, 0}});
    useArea(name, {}, false);
    WorkArea& wa = area();
    for (int i = 1; i <= 600; ++i) {
      wa.appendBlank();
      wa.put("CODE", C("K" + std::to_string((i * 7919) % 251)));
      wa.put("QTY", N(double((i * 31) % 97)));
      wa.put("ACTIVE", L(i % 4 != 0));
      if (i % 3 == 0) wa.deleteRecord();
    }
    wa.indexOn("CODE", "CODE");
    wa.indexOn("CODE", "CODEU", {}, {}, true);
    wa.indexOn("QTY", "QTYD", {}, {}, false, true);
    wa.indexOn("CODE", "ACTCODE", {}, "ACTIVE");
    closeAll();
    bags[spill][0] = readFile(file(name + ".cdx"));
    useArea(name, {}, false);
    area().pack();
    closeAll();
    bags[spill][1] = readFile(file(name + ".cdx"));
  }
  EXPECT_TRUE(bags[0][0] == bags[1][0]);
  EXPECT_TRUE(bags[0][1] == bags[1][1]);
  EXPECT_FALSE(bags[0][0] == bags[0][1]);
  EXPECT_EQ(files(), (std::vector<std::string>{"p0.cdx", "p0.dbf", "p1.cdx", "p1.dbf"}));
}

// A run file that cannot be written stops INDEX ON with an error naming it, before the bag
// is touched.
TEST_F(DbfWrite, UnwritableSortRunLeavesTheBagAsItWas) {
  dbCreate("ix", {{"CODE", 'C', 8, 0}});
  useArea("ix", {}, false);
  WorkArea& wa = area();
  for (int i = 1; i <= 200; ++i) {
    wa.appendBlank();
    wa.put("CODE", C("K" + std::to_string(i)));
  }
  wa.indexOn("CODE", "CODE");
  closeAll();
  const std::string before = readFile(file("ix.cdx"));
  useArea("ix", {}, false);
  {
    SortBudget b(64, dir_ + "/gone");
    try {
      area().indexOn("SUBSTR(CODE,2)", "TAIL");
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.subCode, 1004);
      EXPECT_EQ(e.fileName.rfind(dir_ + "/gone/", 0), 0u) << e.fileName;
    }
  }
  closeAll();
  EXPECT_TRUE(readFile(file("ix.cdx")) == before);
  EXPECT_EQ(files(), (std::vector<std::string>{"ix.cdx", "ix.dbf"}));
}

}  // namespace
}  // namespace xb::test
