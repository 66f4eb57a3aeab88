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

}  // namespace
