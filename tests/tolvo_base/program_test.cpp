// How a program ends when its body fails: the standard report on the error stream with
// status 1, naming the file or the routine, whatever the failure was.
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <string>
#include <system_error>

#include "fixture.h"
#include "tolvo/base/bind/program.h"
#include "tolvo/base/bind/tables.h"
#include "xbase/core/error.h"
#include "xbase/platform/callstack.h"

namespace tolvo::test {
namespace {

class ProgramTest : public BaseTest {
 protected:
  // Runs BODY as a program's; its status, and what it wrote on the error stream in ERR.
  int run(const std::function<int()>& body) {
    testing::internal::CaptureStderr();
    const int status = runProgram(body);
    err = testing::internal::GetCapturedStderr();
    return status;
  }
  std::string err;
};

// Memory or a thread that could not be had names the routine that was running.
TEST_F(ProgramTest, OutOfMemoryNamesTheRoutineRunning) {
  EXPECT_EQ(run([]() -> int {
              XB_ROUTINE("VENTAS");
              throw std::bad_alloc();
            }),
            1);
  EXPECT_NE(err.find("Error BASE/0  Out of memory: VENTAS (DOS Error 12: out of memory)\nCalled from VENTAS("),
            std::string::npos)
      << err;
  EXPECT_EQ(run([]() -> int {
              XB_ROUTINE("COMPRAS");
              throw std::system_error(EAGAIN, std::generic_category(), "thread");
            }),
            1);
  EXPECT_NE(err.find("Out of memory: COMPRAS (DOS Error 12: out of memory)"), std::string::npos) << err;
}

// A failure a guard kept on its way out ends the program through the report, even when the
// body itself went on to its end.
TEST_F(ProgramTest, AFailureAGuardKeptEndsTheProgramWithTheReport) {
  EXPECT_EQ(run([] {
              xb::deferFailures([] { throw xb::lockError("stock.cdx", ENOLCK); });
              return 0;
            }),
            1);
  EXPECT_NE(err.find("Error DBFCDX/1038  Lock error: stock.cdx (DOS Error 37: lock not available)"),
            std::string::npos)
      << err;
}

// ERASE to clear the way: a file already gone is what was wanted; one that stays stops the
// routine naming it.
TEST_F(ProgramTest, AnEraseThatCannotBeDoneStopsNamingTheFile) {
  EXPECT_NO_THROW(db::fileErase("nothere.cdx"));
  std::filesystem::create_directory("trova_7.cdx");
  try {
    db::fileErase("trova_7.cdx");
    ADD_FAILURE() << "no error";
  } catch (const xb::Error& e) {
    EXPECT_EQ(xb::explainDosError(e.reportLine(), e.osCode),
              "Error BASE/2016  Write error: trova_7.cdx (DOS Error 21: is a folder)");
  }
}

}  // namespace
}  // namespace tolvo::test
