// The error factories: each one gives the subsystem, codes, description, operation, file and
// DOS error the engine reports for its case, and the report line built from them.
#include "xbase/core/error.h"
#include "xbase/core/stop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace xb {
namespace {

// One factory call beside the fields it must produce; os is the DOS error number carried, 0 when
// none.
struct Expected {
  Error made;
  std::string subsystem;
  int gen;
  int sub;
  std::string description;
  std::string operation;
  std::string file;
  int os;
};

TEST(ErrorFactories, FieldsAreTheEngines) {
  // Factories given no file leave fileName empty, and those with no operation leave operation
  // empty. The memory-file factories fill operation themselves with RESTORE or SAVE.
  const std::vector<Expected> cases = {
      {readError("a.cdx", 5, "page"), "DBFCDX", eg::Read, 1010, "Read error", "page", "a.cdx", 5},
      {readError("a.tmp", 5), "DBFCDX", eg::Read, 1010, "Read error", "", "a.tmp", 5},
      {writeError("a.dbf", 28), "DBFCDX", eg::Write, 1011, "Write error", "", "a.dbf", 28},
      {writeError("a.dbf", 0, "OBS"), "DBFCDX", eg::Write, 1011, "Write error", "OBS", "a.dbf", 0},
      {corruption("a.fpt"), "DBFCDX", eg::Corruption, 1012, "Corruption detected", "", "a.fpt", 0},
      {corruption("b.cdx", "CODIGO"), "DBFCDX", eg::Corruption, 1012, "Corruption detected", "CODIGO", "b.cdx", 0},
      {boundError(1132, "array access"), "BASE", eg::Bound, 1132, "Bound error", "array access", "", 0},
      {boundError(1133, "array assign"), "BASE", eg::Bound, 1133, "Bound error", "array assign", "", 0},
      {stringOverflow("REPLICATE"), "BASE", eg::StrOverflow, 1234, "String overflow", "REPLICATE", "", 0},
      {invalidFileName("a|b"), "BASE", eg::Open, 2010, "Invalid file name", "", "a|b", 0},
      {tableArgError("DBCREATE", "t.dbf"), "DBCMD", eg::Arg, 1001, "Argument error", "DBCREATE", "t.dbf", 0},
      {dataTypeError("CODIGO"), "DBFCDX", eg::DataType, 1020, "Data type error", "CODIGO", "", 0},
      {dataWidthError("PRECIO"), "DBFCDX", eg::DataWidth, 1021, "Data width error", "PRECIO", "", 0},
      {variableTypeError("VDDR"), "BASE", eg::DataType, 1003, "Data type error", "VDDR", "", 0},
      {appendLockFailed("APPEND BLANK", "ZETA"), "DBFCDX", eg::AppendLock, 1024, "Append lock failed",
       "APPEND BLANK", "ZETA", 0},
      {noField("NETO", "GASTOS"), "DBCMD", eg::NoVar, 1003, "Variable does not exist", "NETO", "GASTOS", 0},
      {notIndexed("DBSEEK", "t.dbf"), "DBFCDX", eg::NoOrder, 1201, "Work area not indexed", "DBSEEK", "t.dbf", 0},
      {invalidKey("t.cdx"), "DBFCDX", eg::DataWidth, 1026, "Invalid key", "", "t.cdx", 0},
      {keyWidthError("TAG", "t.cdx"), "DBFCDX", eg::DataWidth, 1026, "Data width error", "TAG", "t.cdx", 0},
      {keyLimitExceeded("TAG", "t.cdx"), "DBFCDX", eg::Limit, 1026, "Limit exceeded", "TAG", "t.cdx", 0},
      {writeNotAllowed("t.cdx"), "DBFCDX", eg::Readonly, 1025, "Write not allowed", "", "t.cdx", 0},
      {readOnly("t.dbf"), "DBFCDX", eg::Readonly, 1025, "Read-only", "", "t.dbf", 0},
      {lockError("t.cdx"), "DBFCDX", eg::Lock, 1038, "Lock error", "", "t.cdx", 0},
      {lockError({}, 11), "DBFCDX", eg::Lock, 1038, "Lock error", "", "", 11},
      {openError(1003, "t.cdx", 0), "DBFCDX", eg::Open, 1003, "Open error", "", "t.cdx", 0},
      {tableCreateError("tolvo-bag", 0), "DBFCDX", eg::Create, 1004, "Create error", "", "tolvo-bag", 0},
      {noAlias("CLI"), "BASE", eg::NoAlias, 1002, "Alias does not exist", "CLI", "", 0},
      {argError(1122, "TRANSFORM"), "BASE", eg::Arg, 1122, "Argument error", "TRANSFORM", "", 0},
      {memFileOpenError("a.mem", 2), "BASE", eg::Open, 2005, "Open error", "RESTORE", "a.mem", 2},
      {memFileCreateError("a.mem", 5), "BASE", eg::Create, 2006, "Create error", "SAVE", "a.mem", 5},
      {memFileCorruption("a.mem", "RESTORE (byte 9)"), "BASE", eg::Corruption, 2005, "Corrupted memory file",
       "RESTORE (byte 9)", "a.mem", 0},
      {outputCreateError("x.txt", 13), "BASE", eg::Create, 2013, "Create error", "", "x.txt", 13},
      {outputCreateError("x.txt", 13, "SET PRINTER"), "BASE", eg::Create, 2013, "Create error", "SET PRINTER",
       "x.txt", 13},
      {outputWriteError("x.txt", 28, "SET PRINTER"), "BASE", eg::Write, 2014, "Write error", "SET PRINTER",
       "x.txt", 28},
      {printError("job.prn"), "BASE", eg::Print, 2015, "Print error", "", "job.prn", 0},
      {noKeyToCome("No keyboard"), "TERM", eg::Unsupported, 0, "No keyboard", "", "", 0},
      {routineOpenError("GET_ZONA", "calles.dbf"), "BASE", eg::Open, 1001, "Open error", "GET_ZONA", "calles.dbf",
       0},
      {dataFault("Counter table without record", "GET_UT", "numeros2.dbf"), "BASE", eg::Corruption, 0,
       "Counter table without record", "GET_UT", "numeros2.dbf", 0},
  };
  for (const Expected& c : cases) {
    // Each row's what() text labels its failures, so a failing row can be found inside the loop.
    SCOPED_TRACE(c.made.what());
    EXPECT_EQ(c.made.subsystem, c.subsystem);
    EXPECT_EQ(c.made.genCode, c.gen);
    EXPECT_EQ(c.made.subCode, c.sub);
    EXPECT_EQ(c.made.description, c.description);
    EXPECT_EQ(c.made.operation, c.operation);
    EXPECT_EQ(c.made.fileName, c.file);
    EXPECT_EQ(c.made.osCode, c.os);
  }
}

TEST(ErrorFactories, ReportLineNamesTheFileBeforeTheOperation) {
  // The line is "Error SUBSYSTEM/SUBCODE  DESCRIPTION", then ": FILE", or the operation when there
  // is no file, then " (DOS Error N)" only when N is nonzero. Here "page" is dropped because a
  // file is named, and the TERM error has neither, so it has no colon.
  EXPECT_EQ(readError("a.cdx", 5, "page").reportLine(), "Error DBFCDX/1010  Read error: a.cdx (DOS Error 5)");
  EXPECT_EQ(boundError(1132, "array access").reportLine(), "Error BASE/1132  Bound error: array access");
  EXPECT_EQ(noKeyToCome("No keyboard").reportLine(), "Error TERM/0  No keyboard");
}

// The operator reads what a DOS error means next to its number, wherever the report is shown.
TEST(ErrorFactories, DosErrorExplainedForTheOperator) {
  // explainDosError puts the meaning after the error number and keeps any text after the report
  // line. With code 0 the line is returned unchanged.
  EXPECT_EQ(explainDosError(openError(1001, "nada.dbf", 2).reportLine(), 2),
            "Error DBFCDX/1001  Open error: nada.dbf (DOS Error 2: file not found)");
  EXPECT_EQ(explainDosError(writeError("a.dbf", 28).reportLine() + "\nCalled from MAIN(0)", 28),
            "Error DBFCDX/1011  Write error: a.dbf (DOS Error 28: disk full)\nCalled from MAIN(0)");
  EXPECT_EQ(explainDosError(noKeyToCome("No keyboard").reportLine(), 0), "Error TERM/0  No keyboard");
}

// Every error number the programs meet is explained for what it is: EIO is no permission
// problem, a quota no unknown "error 122". The codes the suite shows are kept (32 is the
// sharing violation of a held file, 3 a missing folder).
TEST(ErrorFactories, EachErrorNumberExplainedTruly) {
  // Several codes share one meaning: EAGAIN and ENOLCK, ENOSPC and EFBIG. A code with no meaning
  // of its own falls back to "error N", as 9999 shows.
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "file not found"},       {3, "folder not found"},
      {EIO, "input/output error"},      {EACCES, "permission denied"},
      {EPERM, "operation not permitted"}, {EAGAIN, "lock not available"},
      {ENOLCK, "lock not available"},   {ENOMEM, "out of memory"},
      {ENOSPC, "disk full"},            {EFBIG, "disk full"},
      {EDQUOT, "disk full (quota)"},    {EROFS, "read-only disk"},
      {32, "in use by another program"}, {EISDIR, "is a folder"},
      {ELOOP, "a symbolic link, not written through"},
      {ESTALE, "network file gone (stale handle)"},
      {EMFILE, "too many open files"},  {9999, "error 9999"},
  };
  for (const auto& [code, meaning] : cases) EXPECT_EQ(dosErrorMeaning(code), meaning) << code;
  EXPECT_EQ(explainDosError(readError("a.cdx", EIO, "page").reportLine(), EIO),
            "Error DBFCDX/1010  Read error: a.cdx (DOS Error 5: input/output error)");
  // A close that fails is a failed write of the file, not an open one.
  EXPECT_EQ(writeError("a.dbf", EDQUOT, "close").reportLine(), "Error DBFCDX/1011  Write error: a.dbf (DOS Error 122)");
  EXPECT_EQ(outOfMemory("VENTAS", ENOMEM).reportLine(), "Error BASE/0  Out of memory: VENTAS (DOS Error 12)");
}

// A guard's failure (an unlock in a destructor) is kept, never thrown there, and raised at
// the next safe point; the first one kept is the one raised.
TEST(DeferredFailures, RaisedAtTheNextSafePoint) {
  // deferFailures takes a callable that throws; two failures are kept here, a.cdx first.
  deferFailures([] { throw lockError("a.cdx", ENOLCK); });
  deferFailures([] { throw lockError("b.cdx", EIO); });
  try {
    // checkStop is the safe point: it raises the first failure kept, a.cdx, not the later b.cdx
    // one.
    checkStop();
    ADD_FAILURE() << "nothing raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.fileName, "a.cdx");
  }
  // Once one failure is raised, the other kept one is not raised later: the next checkStop throws
  // nothing.
  EXPECT_NO_THROW(checkStop());
}

}  // namespace
}  // namespace xb
