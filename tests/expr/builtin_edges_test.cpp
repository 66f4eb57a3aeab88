// Built-in functions at their edges, each group checked against the reference engine's
// answers (value as STR() shows it, so width and decimals count; or the error it raises).
// Every case runs under SET DATE BRITISH, SET CENTURY ON, SET EPOCH TO 1925, SET EXACT OFF
// and SET DECIMALS TO 2.
#include <gtest/gtest.h>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/expr/expr.h"
#include "xbase/platform/platform.h"

namespace {

struct Case {
  const char* expr;
  const char* want;  // the text the expression gives
};

struct ErrCase {
  const char* expr;
  const char* report;  // the engine's report line; "" = no error
};

class BuiltinEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    xb::resetRuntime();
    auto& s = xb::rt().set;
    s.dateFormat = xb::DateFormat::British;
    s.century = true;
    s.epoch = 1925;
    s.exact = false;
    s.decimals = 2;
  }
  static std::string eval(const std::string& text) {
    xb::Value v = xb::Expr::compile(text).eval();
    return v.str;
  }
  static void check(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      try {
        EXPECT_EQ(eval(c.expr), c.want) << c.expr;
      } catch (const xb::Error& e) {
        ADD_FAILURE() << c.expr << ": " << e.reportLine();
      }
    }
  }
  template <size_t N>
  static void checkErrors(const ErrCase (&cases)[N]) {
    for (const ErrCase& c : cases) {
      std::string got;
      try {
        xb::Expr::compile(c.expr).eval();
      } catch (const xb::Error& e) {
        got = e.reportLine();
      }
      EXPECT_EQ(got, c.report) << c.expr;
    }
  }
};

TEST_F(BuiltinEdges, ModAndPercentGiveSetDecimalsPlaces) {
  check({
      {"STR(MOD(4,2))", "         0.00"},
      {"STR(MOD(8,3))", "         2.00"},
      {"STR(MOD(-1,3))", "         2.00"},
      {"STR(MOD(1,-3))", "        -2.00"},
      {"STR(MOD(4,2.0))", "         0.00"},
      {"STR(MOD(7.5,2))", "         1.50"},
      {"STR(MOD(100,60,'A'))", "        40.00"},
      {"STR(MOD(12345,0))", "     12345"},  // a zero divisor gives back the number as it was
      {"STR(VAL('8') % 3)", "         2.00"},
      {"STR(7 % 3)", "         1"},  // two integers stay an integer
      {"STR(-7 % 3)", "        -1"},
      {"STR(7.5 % 2)", "         1.50"},
      {"STR(7 % 0)", "         0"},
  });
}

TEST_F(BuiltinEdges, AbsAndIntWidths) {
  check({
      {"STR(ABS(VAL('-150')))", "       150"},
      {"STR(ABS(VAL('150.245')))", "       150.245"},
      {"STR(ABS(VAL('150')))", "150"},  // a whole number not below 0 keeps VAL's width
      {"STR(ABS(VAL('0')))", "0"},
      {"STR(ABS(-5))", "         5"},
      {"STR(ABS(5))", "         5"},
      {"STR(ABS(-2.5))", "         2.5"},
      {"STR(INT(VAL('100.290')))", "100"},
      {"STR(INT(VAL('-100.290')))", "-100"},
      {"STR(INT(7.5))", "         7"},
      {"STR(INT(10/4))", "         2"},
      {"STR(INT(VAL('1234')))", "1234"},
      {"STR(INT(123))", "       123"},
  });
}

TEST_F(BuiltinEdges, ValWidth) {
  check({
      {"STR(VAL('12345678     '))", "  12345678"},
      {"STR(VAL('1234567890123'))", "       1234567890123"},
      {"STR(VAL('12345'))", "12345"},
      {"STR(VAL('  12'))", "  12"},
      {"STR(VAL('1.50'))", "1.50"},
  });
}

TEST_F(BuiltinEdges, LtrimAndAlltrimStripLeadingCrAndLf) {
  check({
      {"ALLTRIM(CHR(10)+'U'+CHR(10))", "U\n"},
      {"ALLTRIM(CHR(13)+CHR(10)+' U  ')", "U"},
      {"LTRIM(CHR(13)+CHR(9)+'U ')", "U "},
      {"TRIM(CHR(10)+'U'+CHR(13))", "\nU\r"},  // TRIM takes blanks only
      {"STR(VAL(CHR(10)+'12'))", " 12"},
      {"STR(VAL(CHR(13)+CHR(10)+'-3'))", "  -3"},
  });
}

TEST_F(BuiltinEdges, LargeIntegersKeepTheirDigits) {
  check({
      {"TRANSFORM(-1234567890,'@(')", "(         1234567890)"},
      {"STR(-1234567890)", "         -1234567890"},
      {"TRANSFORM(1234567890,'@9')", " 1234567890"},
      {"STR(123456789)", " 123456789"},
      {"STR(123456789012)", " 123456789012"},
      {"STR(2147483647+1)", " 2147483648"},
      {"STR(-999999999)", "-999999999"},
  });
}

TEST_F(BuiltinEdges, StuffWithNegativeStartOrCount) {
  check({
      {"STUFF('ABCDEF',-2,0,'xyz')", "ABCDEFxyz"},
      {"STUFF('ABCDEF',2,-2,'xyz')", "Axyz"},
      {"STUFF('ABCDEF',0,1,'xyz')", "xyzBCDEF"},
      {"STUFF('ABCDEF',9,1,'xyz')", "ABCDEFxyz"},
      {"STUFF('ABCDEF',5,9,'xyz')", "ABCDxyz"},
      {"STUFF('ABCDEF',2,2,'')", "ADEF"},
      {"STUFF('ABCDEF',2,2)", ""},  // all four arguments or nothing
  });
}

TEST_F(BuiltinEdges, TransformPictures) {
  check({
      {"TRANSFORM(-1234,'@)')", "     (1234)"},
      {"TRANSFORM(1234,'@)')", "      1234"},
      {"TRANSFORM(-12.5,'@) 999.99')", "(12.50)"},
      {"TRANSFORM('19840325','@D')", "19/40/25"},
      {"TRANSFORM(12345678,'@D')", "12/34/5678"},
      {"TRANSFORM(CTOD('05/03/2024'),'@D')", "05/03/2024"},
      {"TRANSFORM(.T.,'@R X!')", "X!T"},
      {"TRANSFORM(.F.,'@R Y')", "N"},
      {"TRANSFORM('abc','@!'+CHR(9)+'XX')", "AB"},
      {"TRANSFORM('ab','@R'+CHR(9)+'X-X')", "a-b"},
  });
}

// @R with a template of literals only: no place cuts the text, so the literals come first
// and then the whole text, the function letters applied to it. One place is enough to cut.
TEST_F(BuiltinEdges, RawTemplateOfLiteralsOnlyKeepsTheWholeText) {
  check({
      {"TRANSFORM('abcdefghijklmnopqrstuvwxyz','@R! ,./')", ",./ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"TRANSFORM('zbcdefghijklmnopqrstuvwxya','@R! Z')", "ZZBCDEFGHIJKLMNOPQRSTUVWXYA"},
      {"TRANSFORM('abc','@R 0')", "0abc"},
      {"TRANSFORM('abc','@R B')", "Babc"},
      {"TRANSFORM('','@R ,./')", ",./"},
      {"TRANSFORM('hello world','@R XX-XX')", "he-ll"},
      {"TRANSFORM('hello world','@R! X-XX')", "H-EL"},
  });
}

// @) puts "(" just before the first digit the number fills, after the literals and fill
// characters of the template that stand before it; @B moves it along with the number.
TEST_F(BuiltinEdges, ParenthesesFollowTheTemplatesLeadingCharacters) {
  check({
      {"TRANSFORM(-12345,'@) $999999')", "$(12345)"},
      {"TRANSFORM(12345,'@) $999999')", "$ 12345"},
      {"TRANSFORM(-12345,'@) [999999]')", "[(12345])"},
      {"TRANSFORM(-12345,'@) *999999')", "*(12345)"},
      {"TRANSFORM(-12345,'@) *999*999]')", "* (12345])"},
      {"TRANSFORM(-10,'@)Z $###,##9.99')", "$    (10.00)"},
      {"TRANSFORM(-987.5,'@) $9,999.99')", "$ (987.50)"},
      {"TRANSFORM(-1234,'@B)')", "(1234)     "},
      {"TRANSFORM(-1234,'@)')", "     (1234)"},
  });
}

// .AND. and .OR. look at the left operand only: when it decides, the right one is not
// evaluated; otherwise the value is the right operand, whatever its type.
TEST_F(BuiltinEdges, LogicalOperatorsDecideByTheLeftOperand) {
  check({
      {"STR(.T. .AND. 1)", "         1"},
      {"STR(.F. .OR. 1.678)", "         1.678"},
      {"VALTYPE(.T. .AND. NIL)", "U"},
      {".T. .AND. 'abc'", "abc"},
      {".F. .OR. 'abc'", "abc"},
      {"IIF(.F. .AND. 1, 'T', 'F')", "F"},
      {"IIF(.T. .OR. 1, 'T', 'F')", "T"},
      {"IIF(.F. .AND. NOSUCHFUNC(), 'T', 'F')", "F"},
      {"IIF(.T. .OR. NOSUCHFUNC(), 'T', 'F')", "T"},
      {"STR(.T. .AND. .T. .AND. 5)", "         5"},
      {"STR(.F. .OR. .T. .AND. 1)", "         1"},  // .AND. binds first
  });
  const ErrCase errors[] = {
      {"1 .AND. .T.", "Error BASE/1066  Argument error: conditional"},
      {"NIL .OR. .T.", "Error BASE/1066  Argument error: conditional"},
      {"'a' .AND. .F.", "Error BASE/1066  Argument error: conditional"},
      {".T. .AND. 1 .AND. .T.", "Error BASE/1066  Argument error: conditional"},
      {"IIF(1, 2, 3)", "Error BASE/1066  Argument error: conditional"},
      {".NOT. (.T. .AND. 1)", "Error BASE/1077  Argument error: .NOT."},
      {"!(.F. .OR. 'x')", "Error BASE/1077  Argument error: .NOT."},
      {".T. .AND. .F.", ""},
  };
  checkErrors(errors);
  // A condition (FOR, filter) that ends up not logical fails as a condition.
  try {
    xb::Expr::compile(".T. .AND. 1").evalLogical();
    ADD_FAILURE() << "a number taken as a condition";
  } catch (const xb::Error& e) {
    EXPECT_EQ(e.reportLine(), "Error BASE/1066  Argument error: conditional");
  }
}

TEST_F(BuiltinEdges, RoundToNoDecimalsHasTheWidthOfAComputedNumber) {
  check({
      {"STR(ROUND(5000000000,0))", "5000000000"},
      {"STR(ROUND(5000000000,-1))", "5000000000"},
      {"STR(ROUND(5000000000,-2))", "5000000000"},
      {"STR(ROUND(5000000000.129,0))", "5000000000"},
      {"STR(ROUND(5000000000.129,-3))", "5000000000"},
      {"STR(ROUND(1250,-2))", "      1300"},
      {"STR(ROUND(-2.5,0))", "        -3"},
  });
}

TEST_F(BuiltinEdges, PadWithAnEmptyFillPadsWithChr0) {
  using namespace std::string_literals;
  const std::string zero(1, '\0');
  struct {
    const char* expr;
    std::string want;
  } cases[] = {
      {"PADR('ab',4,'')", "ab"s + zero + zero},
      {"PADL('ab',4,'')", zero + zero + "ab"},
      {"PADC('ab',4,'')", zero + "ab" + zero},
      {"PAD('ab',3,'')", "ab"s + zero},
      {"PADR('ab',4,'*-')", "ab**"},
      {"PADR('ab',4)", "ab  "},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.want) << c.expr;
}

TEST_F(BuiltinEdges, DigitsBeyondADoublesPrecisionAreZeros) {
  check({
      {"STR(SQRT(3),21,18)", " 1.732050807568877000"},
      {"STR(1/3,22,20)", "0.33333333333333330000"},
      {"STR(2/3,22,20)", "0.66666666666666660000"},
      {"STR(0.1+0.2,22,18)", "  0.300000000000000000"},
      {"STR(SQRT(2),20,15)", "   1.414213562373095"},
  });
}

TEST_F(BuiltinEdges, ErrorsRaisedAndNot) {
  const ErrCase cases[] = {
      {"STR(100,10,'A')", "Error BASE/1099  Argument error: STR"},
      {"STR(100,NIL,NIL)", "Error BASE/1099  Argument error: STR"},
      {"STRZERO(100,10,NIL)", "Error BASE/6003  Argument error: STRZERO"},
      {"STRZERO(100,'5')", "Error BASE/6003  Argument error: STRZERO"},
      {"AFILL()", "Error BASE/6004  Argument error: AFILL"},
      {"AFILL(5,1)", "Error BASE/6004  Argument error: AFILL"},
      {"ARRAY(-1)", "Error BASE/1131  Bound error: array dimension"},
      {"ARRAY('3')", "Error BASE/1131  Bound error: array dimension"},
      {"TRANSFORM(5,9)", "Error BASE/1122  Argument error: TRANSFORM"},
      {"1 ** NIL", "Error BASE/1088  Argument error: ^"},
      {"1 ^ 'a'", "Error BASE/1088  Argument error: ^"},
      {"RAT(90,100)", ""},
      {"RIGHT(100,-10)", ""},
      {"RIGHT('abc',NIL)", ""},
      {"ARRAY()", ""},
      {"TRANSFORM(5,NIL)", ""},
      {"STR(100,5,NIL)", "Error BASE/1099  Argument error: STR"},
      {"STR(100,5)", ""},
      {"STR(100,,1)", ""},
  };
  checkErrors(cases);
  EXPECT_TRUE(xb::Expr::compile("ARRAY()").eval().isNil());
  EXPECT_EQ(eval("STR(RAT(90,100))"), "         0");
  EXPECT_EQ(eval("VALTYPE(RIGHT(100,-10))"), "C");
}

// SECONDS() reads the platform's clock to the hundredth (cut, never rounded up past the
// clock), with two decimals as the engine shows it.
TEST_F(BuiltinEdges, SecondsReadsTheClockToTheHundredth) {
  auto clock = std::make_shared<xb::sys::ManualClock>(36000.129);
  xb::platform().setClock(clock);
  check({{"str(seconds(), 9, 2)", " 36000.12"}, {"str(seconds())", "     36000.12"}});
  clock->sleep(0.5);
  check({{"str(seconds(), 9, 2)", " 36000.62"}});
  clock->now = 86399.999;
  check({{"str(seconds(), 9, 2)", " 86399.99"}});
}

}  // namespace
