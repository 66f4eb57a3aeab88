// The runtime vectors recorded from the reference engine, replayed through the expression
// compiler: numbers (STR, ROUND, VAL, widths of results), dates, comparisons, string
// functions, TRANSFORM and the error report.
#include <gtest/gtest.h>

#include "tests/expr/fake_area.h"
#include "tests/expr/tsv.h"
#include "tools/xbeval/evaluator.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/transform.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/memvar.h"

namespace {

using xb::Value;
using xbtest::readTsv;
using xbtest::dataPath;

// Fixture for the vector replays: each test starts from a reset runtime with one open fake area
// holding six numeric fields of set width and decimals, selected and installed as the runtime's
// area access; TearDown removes it again.
class Vectors : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset comes first, so SET values and memvars left by an earlier test cannot change these
    // results.
    xb::resetRuntime();
    // The one-record table `nums` the console-number vectors were taken with.
    areas_.open(1, "nums", {{"A", Value::number(1234.5, 10, 2)},
                            {"B", Value::number(17, 8, 0)},
                            {"C", Value::number(2.125, 12, 3)},
                            {"D", Value::number(-3.5, 5, 1)},
                            {"I", Value::number(999, 3, 0)},
                            {"E", Value::number(0, 10, 2)}});
    areas_.select(1);
    // The runtime holds a pointer to areas_, so TearDown clears it before the fixture member is
    // destroyed.
    xb::setAreaAccess(&areas_);
  }
  void TearDown() override { xb::setAreaAccess(nullptr); }

  // Compiles and evaluates in one step; an xb::Error raised by either reaches the test.
  static Value eval(const std::string& text) { return xb::Expr::compile(text).eval(); }
  // Renders v as the console would under the current SET values, so a test that changes settings
  // changes this text too.
  static std::string console(const Value& v) { return xb::consoleText(v, xb::rt().set); }

  xbtest::FakeAreas areas_;
};

// Failure label: the row's line in its TSV file and its first column.
std::string where(const xbtest::TsvRow& r) { return "line " + std::to_string(r.line) + ": " + r[0]; }

TEST_F(Vectors, StrRoundsHalfAwayAndOverflowsToAsterisks) {
  for (const auto& r : readTsv(dataPath("semantics/str.tsv"))) {
    // An empty third column leaves the decimals out, so a row of 1.5, 5 and an empty cell builds
    // STR(1.5,5).
    std::string e = "STR(" + r[0] + "," + r[1] + (r[2].empty() ? "" : "," + r[2]) + ")";
    EXPECT_EQ(eval(e).str, r[3]) << where(r) << " " << e;
  }
}

TEST_F(Vectors, RoundKeepsTheRequestedDecimals) {
  for (const auto& r : readTsv(dataPath("semantics/round.tsv"))) {
    std::string x = "ROUND(" + r[0] + "," + r[1] + ")";
    // Each rounded value is printed twice: at a fixed width 20 with 6 decimals to show its digits,
    // then with STR's defaults to show the decimals ROUND carried.
    EXPECT_EQ(eval("STR(" + x + ",20,6)").str, r[2]) << where(r);
    EXPECT_EQ(eval("STR(" + x + ")").str, r[3]) << where(r);
  }
}

TEST_F(Vectors, ValParsesAndTakesTheTextWidth) {
  for (const auto& r : readTsv(dataPath("semantics/val.tsv"))) {
    // Passing the text through memvar S keeps quotes and odd bytes in the vector out of the
    // expression's syntax.
    xb::memvars().assign("S", Value::text(r[0]));
    EXPECT_EQ(eval("STR(VAL(S),20,6)").str, r[1]) << where(r);
    EXPECT_EQ(eval("STR(VAL(S))").str, r[2]) << where(r);
    // Column 3 is read with std::stoi, so a non-numeric cell throws and fails the test.
    EXPECT_EQ(eval("LEN(STR(VAL(S)))").num, std::stoi(r[3])) << where(r);
  }
}

TEST_F(Vectors, ConsoleNumbersCarryWidthAndDecimals) {
  for (const auto& r : readTsv(dataPath("semantics/console-numbers.tsv"))) {
    Value v = eval(r[0]);
    // ASSERT stops the test here, since the later checks rely on the value being a number.
    ASSERT_TRUE(v.isNumber()) << where(r);
    EXPECT_EQ(console(v), r[1]) << where(r);
    // Assigning to X checks that width and decimals survive storage in a variable, not only the
    // direct result.
    xb::memvars().assign("X", v);
    EXPECT_EQ(eval("STR(X)").str, r[2]) << where(r);
    EXPECT_EQ(static_cast<int>(eval("LEN(STR(X))").num), std::stoi(r[3])) << where(r);
  }
}

TEST_F(Vectors, DatesUnderEverySetting) {
  xbeval::Evaluator ev;
  int checked = 0;
  for (const auto& r : readTsv(dataPath("semantics/dates.tsv"))) {
    if (r[1].find("hb_") != std::string::npos) continue;  // engine extensions we do not offer
    // Each row starts from default settings, so one row's SET commands never carry into the next.
    xb::resetRuntime();
    std::string settings = r[0];
    size_t start = 0;
    // Column 0 is a comma-separated list, each item run as a SET command that must produce no
    // output; bare date-format names gain DATE, so "BRITISH,X" runs SET DATE BRITISH, then SET X.
    while (start < settings.size()) {
      size_t comma = settings.find(',', start);
      std::string s = settings.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (s == "BRITISH" || s == "FRENCH" || s == "ANSI" || s == "AMERICAN") s = "DATE " + s;
      EXPECT_EQ(ev.line("SET " + s), "") << s;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    Value v = eval(r[1]);
    EXPECT_EQ(std::string(1, v.typeLetter()), r[2]) << where(r) << " " << r[1];
    std::string got;
    // A date is checked three ways at once: DTOS, DTOC under the current settings and its Julian
    // day number; other types use console text.
    if (v.isDate())
      got = "DTOS=" + xb::dtos(v.jd) + " DTOC=" + xb::dtoc(v.jd, xb::rt().set) +
            " JULIAN=" + std::to_string(v.jd);
    else
      got = console(v);
    EXPECT_EQ(got, r[3]) << where(r) << " " << r[1];
    ++checked;
  }
  // Fails if the file read yields too few usable rows, such as when most are skipped.
  EXPECT_GT(checked, 60);
}

TEST_F(Vectors, TextComparisonUnderExactOffAndOn) {
  static const char* ops[] = {"L = R", "L == R", "L != R", "L < R", "L <= R", "L > R", "L >= R", "L $ R"};
  for (const auto& r : readTsv(dataPath("semantics/compare.tsv"))) {
    // Any value other than ON in column 2 means EXACT off.
    xb::rt().set.exact = r[2] == "ON";
    xb::memvars().assign("L", Value::text(r[0]));
    xb::memvars().assign("R", Value::text(r[1]));
    // Columns 3 to 10 hold the expected results of the eight operators in the order of ops.
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(console(eval(ops[k])), r[3 + k]) << where(r) << " [" << r[1] << "] " << r[2] << " " << ops[k];
  }
}

TEST_F(Vectors, StringFunctionsOnCodePageBytes) {
  for (const auto& r : readTsv(dataPath("semantics/strfuncs.tsv"))) {
    if (r[0].find("hb_") != std::string::npos) continue;
    Value v = eval(r[0]);
    std::string got = console(v);
    // Console numbers are right-aligned, so leading spaces are dropped before the compare.
    if (v.isNumber()) got = got.substr(got.find_first_not_of(' '));
    EXPECT_EQ(got, r[1]) << where(r);
  }
}

TEST_F(Vectors, TransformPictures) {
  // The vectors were taken with British dates and the century shown.
  xb::rt().set.dateFormat = xb::DateFormat::British;
  // Set after SetUp's reset, these hold for every row of the file.
  xb::rt().set.century = true;
  for (const auto& r : readTsv(dataPath("semantics/transform.tsv"))) {
    xb::memvars().assign("P", Value::text(r[1]));
    // V gets the evaluated value of column 0, so TRANSFORM sees a typed value rather than its
    // source text.
    xb::memvars().assign("V", eval(r[0]));
    EXPECT_EQ(eval("TRANSFORM(V,P)").str, r[2]) << where(r) << " picture [" << r[1] << "]";
  }
}

// A value held just below a half in binary (9.995 is 9.99499999...) rounds up in ROUND,
// STR and TRANSFORM alike, as the engine's binary rounding does; its neighbours that are
// clearly below or above the half go their own way.
TEST_F(Vectors, HalfwayValuesRoundAlikeEverywhere) {
  struct Case {
    const char* value;
    const char* round;      // STR(ROUND(value, 2), 10, 2)
    const char* str;        // STR(value, 5, 2)
    const char* transform;  // TRANSFORM(value, "99.99")
  } cases[] = {
      {"9.995", "     10.00", "10.00", "10.00"},   {"-9.995", "    -10.00", "*****", "**.**"},
      {"9.985", "      9.99", " 9.99", " 9.99"},   {"9.975", "      9.98", " 9.98", " 9.98"},
      {"9.9949", "      9.99", " 9.99", " 9.99"},  {"9.9951", "     10.00", "10.00", "10.00"},
      {"8.995", "      9.00", " 9.00", " 9.00"},   {"0.995", "      1.00", " 1.00", " 1.00"},
      {"1.005", "      1.01", " 1.01", " 1.01"},   {"2.675", "      2.68", " 2.68", " 2.68"},
  };
  for (const Case& c : cases) {
    const std::string v = c.value;
    // The -9.995 case shows overflow: width 5 cannot hold -10.00, so STR gives asterisks and the
    // picture keeps its point among them.
    EXPECT_EQ(eval("STR(ROUND(" + v + ", 2), 10, 2)").str, c.round) << v;
    EXPECT_EQ(eval("STR(" + v + ", 5, 2)").str, c.str) << v;
    EXPECT_EQ(eval("TRANSFORM(" + v + ", '99.99')").str, c.transform) << v;
  }
}

// The error stream text of the default handler, for the errors an expression raises.
TEST_F(Vectors, ErrorReportOfExpressionErrors) {
  // Keys of the errors.tsv rows this test replays; rows with any other key are skipped.
  const std::map<std::string, std::string> expressions = {
      {"missing_field_alias", "FIELD->NOPE"},
      {"undefined_variable", "nopevar"},
      {"type_mismatch_plus", "'a' + 1"},
      {"type_mismatch_compare", "( 'a' < 1 )"},
      {"undefined_function", "NOSUCHFUNC()"},
  };
  int checked = 0;
  for (const auto& r : readTsv(dataPath("semantics/errors.tsv"))) {
    auto it = expressions.find(r[0]);
    if (it == expressions.end()) continue;
    // The call stack is the caller's; take it from the expected text.
    xb::CallStack stack;
    const std::string& want = r[3];
    // Each "Called from NAME(LINE)" in the expected text becomes a stack entry, e.g. "Called from
    // MAIN(6)" gives {"MAIN", 6}; p + 12 skips the 12 characters of "Called from ".
    for (size_t p = want.find("Called from "); p != std::string::npos; p = want.find("Called from ", p + 1)) {
      size_t open = want.find('(', p), close = want.find(')', p);
      stack.push_back({want.substr(p + 12, open - p - 12), std::stoi(want.substr(open + 1, close - open - 1))});
    }
    try {
      eval(it->second);
      ADD_FAILURE() << r[0] << ": no error";
    } catch (const xb::Error& e) {
      EXPECT_EQ(xb::formatErrorReport(e, stack, "\n"), want) << r[0];
      ++checked;
    }
  }
  // Exactly five: every mapped key must appear once in the file and its expression must raise an
  // error.
  EXPECT_EQ(checked, 5);
}

TEST_F(Vectors, ErrorReportWithFileAndOsCode) {
  for (const auto& r : readTsv(dataPath("semantics/errors.tsv"))) {
    if (r[0] != "missing_table") continue;
    // The error is constructed directly rather than raised, so this checks only how the report
    // formats it against the missing_table row.
    xb::Error e("DBFCDX", xb::eg::Open, 1001, "Open error", "DBUSEAREA", "nosuchtable.dbf", 2);
    xb::CallStack stack{{"DBUSEAREA", 0}, {"LEVEL1", 17}, {"MAIN", 6}};
    EXPECT_EQ(xb::formatErrorReport(e, stack, "\n"), r[3]);
  }
}

}  // namespace
