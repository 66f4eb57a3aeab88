// Expression texts come from tables and user input (filters, VALID texts): whatever the
// text, compiling and evaluating it ends in a value or an xb::Error, never in a crash,
// another exception type or a runaway allocation.
#include <gtest/gtest.h>

#include <random>

#include "tests/expr/fake_area.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/memvar.h"

namespace {

using xb::Value;

TEST(ExprRobustness, RandomTextsGiveValuesOrEngineErrors) {
  xb::resetRuntime();
  xbtest::FakeAreas areas;
  areas.open(1, "t", {{"COMPTE", Value::text("FA")}, {"NUMERO", Value::number(12, 6, 0)},
                      {"FECHA", Value::date(2460375)}});
  areas.select(1);
  xb::setAreaAccess(&areas);
  xb::memvars().makePublic("A", Value::array({Value::integer(1), Value::text("x")}));
  static const char* tokens[] = {
      "0", "1", "-1", "1.5", "99999999999", "99999999999999999999999", "2147483647", "'a'", "\"\"", "[x]", ".T.",
      "NIL", "compte", "numero", "fecha", "nope", "a", "m->a", "t->compte", "zz->x", "t->(", "str(",
      "substr(", "space(", "replicate(", "chr(", "val(", "ctod(", "stod(", "dtos(", "transform(",
      "len(", "at(", "strtran(", "padr(", "round(", "int(", "iif(", "array(", "asize(", "aadd(",
      "ascan(", "stuff(", "addmonth(", "max(", "type(", "+", "-", "*", "/", "%", "**", "^", "=",
      "==", "!=", "<", "<=", ">", ">=", "$", ".and.", ".or.", ".not.", "!", "(", ")", ",", "{",
      "}", "[", "]", ":=", "+=", "->", "&", "'", "\"", "1000000000", "-1000000000000", "0.000001", "10^300",
  };
  std::mt19937 rng(20241205);
  std::uniform_int_distribution<size_t> pick(0, std::size(tokens) - 1);
  std::uniform_int_distribution<int> len(1, 12);
  int values = 0, errors = 0;
  for (int i = 0; i < 30000; ++i) {
    std::string text;
    int n = len(rng);
    for (int k = 0; k < n; ++k) {
      text += tokens[pick(rng)];
      if (rng() % 2) text += ' ';
    }
    try {
      xb::Expr::compile(text).eval();
      ++values;
    } catch (const xb::Error&) {
      ++errors;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "[" << text << "] threw " << e.what();
    }
  }
  EXPECT_GT(values, 100);
  EXPECT_GT(errors, 100);
  xb::setAreaAccess(nullptr);
}

TEST(ExprRobustness, HugeArgumentsAreErrorsNotAllocations) {
  xb::resetRuntime();
  for (const char* text : {"space(1000000000000)", "replicate('ab', 2000000000)",
                           "padr('a', 10000000000)", "str(1, 1000000000)", "array(100000000000)"}) {
    try {
      xb::Expr::compile(text).eval();
      ADD_FAILURE() << text << ": no error";
    } catch (const xb::Error& e) {
      EXPECT_EQ(e.subCode, 1234) << text;
    }
  }
  EXPECT_EQ(xb::Expr::compile("dtos(stod('20240101') + 10^300)").eval().str.size(), 8u);
  EXPECT_THROW(xb::Expr::compile("{1,2}[99999999999]").eval(), xb::Error);
}


std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Texts that nest or chain far beyond anything the suite writes: each is a syntax error at
// compile, never a stack overflow while compiling, evaluating or freeing the tree.
TEST(ExprLimits, DeepOrLongTextsAreSyntaxErrors) {
  xb::resetRuntime();
  struct Case {
    const char* what;
    std::string text;
  } const cases[] = {
      {"parentheses 10,000 deep", repeat("(", 10000) + "1" + repeat(")", 10000)},
      {"calls 10,000 deep", repeat("len(str(", 5000) + "1" + repeat("))", 5000)},
      {"unary minus 10,000 times", repeat("-", 10000) + "1"},
      {"unary plus 10,000 times", repeat("+", 10000) + "1"},
      {"negations 10,000 deep", repeat("!", 10000) + ".T."},
      {".NOT. 10,000 deep", repeat(".NOT. ", 10000) + ".T."},
      {"a chain of 200,000 terms", "1" + repeat("+1", 199999)},
      {"a chain of 200,000 joins", "'a'" + repeat("+'a'", 199999)},
      {"a chain of 200,000 conditions", ".T." + repeat(" .AND. .T.", 199999)},
      {"a chain of 200,000 comparisons", "1" + repeat("=1", 199999)},
      {"an index chain of 200,000", "{1}" + repeat("[1]", 199999)},
      {"chains of 30 terms stacked 40 deep", repeat("(", 40) + "1" + repeat(repeat("+1", 30) + ")", 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      xb::Expr::compile(c.text);
      ADD_FAILURE() << "compiled";
    } catch (const xb::Error& e) {
      EXPECT_EQ(e.subCode, 1449) << e.reportLine();
    }
  }
  // What the suite writes compiles and evaluates: nesting and chains of a few dozen.
  EXPECT_EQ(xb::Expr::compile(repeat("(", 100) + "1" + repeat("+1", 500) + repeat(")", 100)).eval().num, 501);
  EXPECT_EQ(xb::Expr::compile(repeat("len(str(", 40) + "1" + repeat("))", 40)).eval().num, 10);
}

// Widths, decimals and alias numbers at the ends of their ranges: an engine error or the
// documented result, never an overflow (the sanitized replays check the arithmetic).
TEST(ExprLimits, WidthsAndAliasNumbersAreRangeChecked) {
  xb::resetRuntime();
  for (const char* text : {"str(1, 2147483647, 2147483647)", "strzero(1, 2147483647, 2147483647)",
                           "str(1, 10^300, 10^300)", "str(1, 67108865)", "space(65536) + space(67108864)",
                           "space(67108864) - 'a'"}) {
    SCOPED_TRACE(text);
    try {
      xb::Expr::compile(text).eval();
      ADD_FAILURE() << "no error";
    } catch (const xb::Error& e) {
      EXPECT_EQ(e.subCode, 1234) << e.reportLine();
    }
  }
  // Decimals beyond the width leave no room for the number: the width in asterisks.
  EXPECT_EQ(xb::Expr::compile("str(1, 10, 2147483647)").eval().str, "**********");
  EXPECT_EQ(xb::Expr::compile("str(-1, -2147483648, -2147483648)").eval().str, "        -1");
  // The cap itself is a text still.
  EXPECT_EQ(xb::Expr::compile("len(space(67108863) + 'a')").eval().num, 67108864);
  // An alias number beyond the work areas compiles; used, it is an error.
  for (const char* text : {"4294967296->F", "1000000000000000000000000000000->F", "99999999999999999999999->(1)"}) {
    SCOPED_TRACE(text);
    xb::Expr e;
    ASSERT_NO_THROW(e = xb::Expr::compile(text));
    EXPECT_THROW(e.eval(), xb::Error);
  }
}

// A text read from a file builds no text beyond its cap, which a text typed or built at run
// time may exceed; the cap ends with the evaluation.
TEST(ExprLimits, StoredTextsHaveTheirOwnCap) {
  xb::resetRuntime();
  xbtest::FakeAreas areas;
  areas.open(1, "T", {{"CODIGO", Value::text("ab")}, {"MEMO_NOTAS", Value::text("x")}});
  areas.select(1);
  xb::setAreaAccess(&areas);
  const xb::Expr stored = xb::Expr::compileStored("left(padr(codigo, 65536) + 'a', 2)", 1);
  try {
    stored.eval();
    ADD_FAILURE() << "no error";
  } catch (const xb::Error& e) {
    EXPECT_EQ(e.subCode, 1234) << e.reportLine();
  }
  EXPECT_EQ(xb::Expr::compileStored("padr(codigo, 65536)", 1).eval().str.size(), 65536u);
  EXPECT_EQ(xb::Expr::compile("len(padr(codigo, 65536) + 'a')").eval().num, 65537);
  for (const char* text : {"memo_notas", "left(memo_notas, 2)", "{codigo}[1]", "codigo[1]"})
    EXPECT_THROW(xb::Expr::compileStored(text, 1), xb::Error) << text;
  EXPECT_NO_THROW(xb::Expr::compile("memo_notas"));
  xb::setAreaAccess(nullptr);
}

}  // namespace
