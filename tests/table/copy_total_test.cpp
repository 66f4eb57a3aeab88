// COPY TO, COPY STRUCTURE, APPEND FROM, TOTAL and the delimited copy against the tables the
// engine produced from the same source (record order, deleted marks, field matching,
// conversions, the errors that stop a run).
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "tests/table/table_fixture.h"
#include "tests/table/tsv.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/platform/files.h"
#include "xbase/platform/platform.h"
#include "xbase/table/commands.h"
#include "xbase/table/field.h"
#include "xbase/table/output_file.h"
#include "xbase/table/path.h"
#include "xbase/table/workarea.h"

namespace xb::test {
namespace {

// A table in the dump format of the vectors: header of NAME:Tlen.dec, one row per record.
std::string dumpTable(const std::string& name) {
  // Opened under its own alias; rows come from goTo over record numbers 1 to lastRec, so the
  // controlling order of the tested area never changes the row order, and deleted records appear
  // with .T. in the second column.
  int n = useArea(name, "__DUMP", false, true, true);
  WorkArea& wa = area(n);
  std::string out = "recno\tdeleted";
  for (int i = 1; i <= wa.fieldCount(); ++i) {
    const FieldInfo& f = wa.fieldInfo(i);
    out += "\t" + f.name + ":" + f.type + std::to_string(f.len) + "." + std::to_string(f.dec);
  }
  out += "\n";
  for (uint32_t r = 1; r <= wa.lastRec(); ++r) {
    wa.goTo(r);
    out += std::to_string(r) + "\t" + (wa.deleted() ? ".T." : ".F.");
    for (int i = 1; i <= wa.fieldCount(); ++i) {
      const FieldInfo& f = wa.fieldInfo(i);
      Value v = wa.get(i);
      out += "\t";
      switch (v.type) {
        case VType::Text: out += "'" + v.str + "'"; break;
        // Numbers are rendered at the field's own width and decimals: 12.5 in an N 6.2 field gives
        // ' 12.50'.
        case VType::Number: out += "'" + strNumber(v.num, f.len, f.dec) + "'"; break;
        case VType::Date: out += dtos(v.jd); break;
        case VType::Logical: out += v.log ? ".T." : ".F."; break;
        // Any other value type leaves the column empty after its tab.
        default: break;
      }
    }
    out += "\n";
  }
  wa.close();
  return out;
}

// Gives the shape the cases compare against, e.g. 'DBFCDX/1020 Data type error op=AMT'.
std::string errorText(const Error& e) {
  return e.subsystem + "/" + std::to_string(e.subCode) + " " + e.description + " op=" + e.operation;
}

class CopyTotal : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    copyIn("total", {"src.dbf", "src.fpt"});
    src_ = useArea("src", {}, false);
    // The new KEY tag becomes the controlling order, as DelimitedCopyInRecordOrder asserts, so
    // copies and totals follow key order until a test calls setOrder(0).
    area(src_).indexOn("KEY", "KEY");
  }
  WorkArea& src() { return area(src_); }
  void expectDump(const std::string& table, const std::string& vector) {
    EXPECT_EQ(dumpTable(table), readFile(dataPath(vector))) << table;
  }
  int src_ = 0;
};

TEST_F(CopyTotal, CopyToFollowsOrderDeletedAndFor) {
  EXPECT_EQ(copyTo(src(), "copy1"), 7);
  expectDump("copy1", "copy/copy1.tsv");
  copyStructure(src(), "copy2");
  expectDump("copy2", "copy/copy2.tsv");
  copyTo(src(), "copy3", "QTY > 2");
  expectDump("copy3", "copy/copy3.tsv");
  // Physical order with SET DELETED ON: copy4 holds the records in file order, with deleted ones
  // left out.
  src().setOrder(0);
  rt().set.deleted = true;
  copyTo(src(), "copy4");
  expectDump("copy4", "copy/copy4.tsv");
}

TEST_F(CopyTotal, AppendFromMatchesFieldsByNameAndConverts) {
  struct Case {
    const char* table;
    std::vector<FieldSpec> fields;
    const char* forCond;
    const char* error;
  } cases[] = {
      {"appfrom1",
       {{"KEY", 'C', 2, 0}, {"NAME", 'C', 3, 0}, {"QTY", 'N', 2, 0}, {"AMT", 'C', 6, 0}, {"FECHA", 'C', 8, 0},
        {"FLAG", 'N', 1, 0}, {"EXTRA", 'C', 3, 0}, {"NOTE", 'C', 5, 0}},
       "", "DBFCDX/1020 Data type error op=AMT"},
      {"appfrom2",
       {{"NAME", 'C', 12, 0}, {"AMT", 'N', 9, 3}, {"QTY", 'N', 5, 1}, {"FECHA", 'D', 8, 0}, {"FLAG", 'L', 1, 0}},
       "QTY < 600", ""},
      {"appfrom3",
       {{"KEY", 'C', 2, 0}, {"NAME", 'C', 3, 0}, {"AMT", 'N', 4, 1}, {"FLAG", 'L', 1, 0}, {"EXTRA", 'C', 3, 0}}, "",
       ""},
      {"appfrom4", {{"QTY", 'N', 2, 0}}, "", "DBFCDX/1021 Data width error op=QTY"},
  };
  // appendFrom takes the source by name, so the fixture's area on it is closed first.
  src().close();
  for (const auto& c : cases) {
    dbCreate(c.table, c.fields);
    useArea(c.table, {}, false);
    std::string err;
    try {
      appendFrom(area(), "src", c.forCond);
    } catch (const Error& e) {
      err = errorText(e);
    }
    // The table is dumped even after an error, so each vector also fixes what the run had appended
    // before it stopped.
    EXPECT_EQ(err, c.error) << c.table;
    area().close();
    expectDump(c.table, std::string("copy/") + c.table + ".tsv");
  }
}

TEST_F(CopyTotal, RawCopyKeepsBlankFieldsBlank) {
  // Identical structures without memo: whole records travel, a never-assigned number stays blank.
  dbCreate("plain", {{"A", 'C', 2, 0}, {"N", 'N', 4, 1}, {"L", 'L', 1, 0}});
  useArea("plain", {}, false);
  area().appendBlank();
  area().put("A", Value::text("x"));
  closeAll();
  dbCreate("same", {{"A", 'C', 2, 0}, {"N", 'N', 4, 1}, {"L", 'L', 1, 0}});
  dbCreate("other", {{"A", 'C', 2, 0}, {"N", 'N', 4, 1}, {"L", 'L', 1, 0}, {"Z", 'C', 1, 0}});
  for (const char* t : {"same", "other"}) {
    useArea(t, {}, false);
    appendFrom(area(), "plain");
    area().goTo(1);
    // Only the first 8 bytes: the deleted mark and the three fields both targets share.
    std::string rec(area().recordBytes(), 8);
    // Same structure: ' ', 'x ', four blanks and a blank logical travel as they are; with the
    // extra field Z the copy goes field by field, and the blank N 4.1 becomes ' 0.0' and the blank
    // logical 'F'.
    EXPECT_EQ(rec, std::string(t) == "same" ? " x      " : " x  0.0F") << t;
    area().close();
  }
}

TEST_F(CopyTotal, TotalSumsRunsOfEqualKeys) {
  std::string err;
  try {
    total(src(), "KEY", {"QTY", "AMT"}, "tot1");
  } catch (const Error& e) {
    err = errorText(e);
  }
  // err stays empty when the total runs through, so the vector fixes both whether it fails and
  // with what.
  EXPECT_EQ(err, readFile(dataPath("total/tot1.error.txt")));
  // The output table is dumped either way, fixing what total wrote before any error.
  expectDump("tot1", "total/tot1.tsv");
  EXPECT_EQ(total(src(), "KEY", {"AMT"}, "tot2", "FLAG"), 2);
  expectDump("tot2", "total/tot2.tsv");
  // Without the KEY order only neighbouring records with equal keys form one run.
  src().setOrder(0);
  total(src(), "KEY", {"AMT"}, "tot3");
  expectDump("tot3", "total/tot3.tsv");
  src().setOrder("KEY");
  // Back on KEY order with SET DELETED ON, so deleted records stay out of the sums.
  rt().set.deleted = true;
  total(src(), "KEY", {"AMT"}, "tot4");
  expectDump("tot4", "total/tot4.tsv");
}

TEST_F(CopyTotal, DelimitedCopyInRecordOrder) {
  ASSERT_EQ(src().ordName(), "KEY");  // the controlling order does not change the line order
  copyDelimited(src(), "deli1");
  EXPECT_EQ(src().ordName(), "KEY");
  std::string want;
  for (char c : readFile(dataPath("copy/deli1.txt"))) {
    if (c == '\n') want += "\r\n";  // the vector was written with LF line ends
    else want += c;
  }
  EXPECT_EQ(readFile(file("deli1.txt")), want);
}

// A copy of several megabytes goes to the file in pieces made side by side: every line
// once, in record order, the end-of-file mark after the last.
TEST_F(CopyTotal, DelimitedCopyOfALargeTableKeepsEveryLineInOrder) {
  DbfTable::create(file("big.dbf"), {{"NAME", 'C', 40, 0}, {"AMT", 'N', 12, 2}, {"DAY", 'D', 8, 0}});
  WorkArea& big = area(useArea("big", {}, false));
  // Each record is 1 + 40 + 12 + 8 = 61 bytes, 3.66 MB for 60000.
  constexpr int kRecords = 60000;  // about 4 MB of records
  for (int i = 1; i <= kRecords; ++i) {
    big.appendBlank();
    big.put(1, Value::text("row " + std::to_string(i)));
    big.put(2, Value::number(i * 1.25, 12, 2));
    // Every seventh record keeps a blank date, which the copy writes as nothing before the line
    // end; days stop at 28, so each month and day pair is a real date.
    if (i % 7) big.put(3, Value::date(julianFromYmd(2025, 1 + i % 12, 1 + i % 28)));
  }
  big.commit();
  EXPECT_EQ(copyDelimited(big, "big"), kRecords);
  std::string want;
  for (int i = 1; i <= kRecords; ++i) {
    // Strings are quoted and numbers trimmed: record 1 gives "row 1",1.25, before its date.
    want += "\"row " + std::to_string(i) + "\"," + alltrim(strNumber(i * 1.25, 12, 2)) + ",";
    if (i % 7) want += dtos(julianFromYmd(2025, 1 + i % 12, 1 + i % 28));
    want += "\r\n";
  }
  // The end-of-file mark follows the last line, once.
  want += '\x1A';
  const std::string got = readFile(file("big.txt"));
  // Sizes first, then a plain bool test, so a mismatch does not print two 4 MB strings.
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
}

TEST_F(CopyTotal, FileFunctions) {
  writeFile(file("alt1.txt"), "x");
  EXPECT_EQ(fileErase("alt1.txt"), 0);
  EXPECT_EQ(fileErase("alt1.txt"), -1);
  // The failed erase leaves the OS code of the missing file for fileError.
  EXPECT_EQ(fileError(), 2);
  try {
    copyFile("nofile.dbf", "x.dbf");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.subsystem + "/" + std::to_string(e.subCode), "BASE/2012");
    EXPECT_EQ(e.genCode, eg::Open);
    EXPECT_EQ(e.osCode, 2);
    EXPECT_EQ(e.fileName, "nofile.dbf");
  }
  // A longer file already sits at the target: the copy must replace it whole, with none of its 500
  // bytes left past the copied length.
  writeFile(file("big.dbf"), std::string(500, 'z'));
  src().close();
  copyFile("src.dbf", "src_copy.dbf");
  copyFile("src.dbf", "big.dbf");
  EXPECT_EQ(readFile(file("big.dbf")), readFile(file("src.dbf")));
  EXPECT_EQ(readFile(file("src_copy.dbf")), readFile(file("src.dbf")));
  // An empty file copies as an empty file.
  writeFile(file("empty.txt"), "");
  copyFile("empty.txt", "big.dbf");
  EXPECT_EQ(readFile(file("big.dbf")), "");
}

}  // namespace
}  // namespace xb::test

namespace xb::test {
namespace {

// The delimited copy replaces its file whole: a create, write, close or rename that fails
// ends the copy with the output error naming the file and the DOS error, and the earlier
// file stays as it was, with no temporary left beside it.
TEST_F(CopyTotal, DelimitedCopyThatFailsLeavesTheEarlierFile) {
  struct Case { sys::FileOp step; int dos; int subCode; };
  // Failing to create the new file is sub-code 2013; failing to write, sync, close or rename it is
  // 2014.
  const Case cases[] = {{sys::FileOp::CreateNew, ENOSPC, 2013}, {sys::FileOp::Write, ENOSPC, 2014},
                        {sys::FileOp::Write, EFBIG, 2014},      {sys::FileOp::Sync, EIO, 2014},
                        {sys::FileOp::Close, EIO, 2014},        {sys::FileOp::Rename, EACCES, 2014}};
  const std::string target = file("deli1.txt");
  for (const Case& c : cases) {
    // Labels any failure below with the step and errno of the case.
    SCOPED_TRACE(std::string(sys::fileOpName(c.step)) + " " + std::to_string(c.dos));
    writeFile(target, "earlier");
    auto faulty = std::make_shared<sys::FaultyFiles>();
    faulty->inject({c.step, "deli1.txt", 1, c.dos});
    platform().setFiles(faulty);
    try {
      copyDelimited(src(), "deli1");
      ADD_FAILURE() << "the copy was taken as made";
    } catch (const Error& e) {
      EXPECT_EQ(e.subCode, c.subCode) << e.reportLine();
      EXPECT_EQ(e.osCode, c.dos);
      EXPECT_NE(e.fileName.find("deli1.txt"), std::string::npos) << e.reportLine();
    }
    // Aliasing constructor with an empty owner: the pointer refers to the static systemFiles
    // object and never deletes it.
    platform().setFiles(std::shared_ptr<sys::Files>(std::shared_ptr<void>(), &sys::systemFiles()));
    // Exactly one injected fault fired, so the error came from the step under test.
    EXPECT_EQ(faulty->struck(), 1);
    EXPECT_EQ(readFile(target), "earlier");
    // No file with the new-file suffix remains beside the target.
    EXPECT_FALSE(path::exists(target + std::string(kNewFileSuffix)));
  }
  // Both errno values give the meaning "disk full".
  EXPECT_EQ(dosErrorMeaning(EFBIG), "disk full");
  EXPECT_EQ(dosErrorMeaning(ENOSPC), "disk full");
}

}  // namespace
}  // namespace xb::test
