// Expression strings: name binding (fields, aliases, variables), operators, calls to
// registered functions, errors, and the line evaluator behind xbeval.
#include <gtest/gtest.h>

#include <optional>

#include "tests/expr/fake_area.h"
#include "tools/xbeval/evaluator.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/transform.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"
#include "xbase/expr/memvar.h"

namespace {

using xb::Expr;
using xb::Value;

class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xb::resetRuntime();
    areas_.open(1, "movim", {{"COMPTE", Value::text("FA")},
                             {"NUMERO", Value::number(123, 6, 0)},
                             {"IMPORTE", Value::number(-12.5, 10, 2)}});
    areas_.open(2, "liquida", {{"CODIGO", Value::number(7, 4, 0)},
                               {"PADRON", Value::text("P1")}});
    areas_.select(1);
    xb::setAreaAccess(&areas_);
  }
  void TearDown() override { xb::setAreaAccess(nullptr); }

  static std::string show(const std::string& text) {
    Value v = Expr::compile(text).eval();
    return std::string(1, v.typeLetter()) + ":" + xb::consoleText(v, xb::rt().set);
  }
  // "BASE/1003" of the error TEXT raises, or "none".
  static std::string errorOf(const std::string& text) {
    try {
      Expr::compile(text).eval();
    } catch (const xb::Error& e) {
      return e.subsystem + "/" + std::to_string(e.subCode);
    }
    return "none";
  }

  xbtest::FakeAreas areas_;
};

TEST_F(ExprTest, NamesResolveToFieldsThenVariables) {
  xb::memvars().makePublic("NUMERO", Value::integer(999));  // hidden by the field
  xb::memvars().makePublic("SOLO", Value::text("var"));
  EXPECT_EQ(show("compte+str(numero,6)"), "C:FA   123");
  EXPECT_EQ(show("solo"), "C:var");
  EXPECT_EQ(show("m->numero"), "N:       999");
  EXPECT_EQ(show("field->compte"), "C:FA");
  EXPECT_EQ(show("liquida->padron"), "C:P1");
  EXPECT_EQ(show("LIQUIDA->(str(codigo,4)+padron)"), "C:   7P1");
  EXPECT_EQ(areas_.currentArea(), 1);  // alias->(...) gives the area back
  // From another area, the bare name no longer finds the field.
  areas_.select(2);
  EXPECT_EQ(show("numero"), "N:       999");
  EXPECT_EQ(errorOf("compte"), "BASE/1003");
}

TEST_F(ExprTest, UnknownNamesAndAliasesAreErrors) {
  EXPECT_EQ(errorOf("nopevar"), "BASE/1003");
  EXPECT_EQ(errorOf("field->nope"), "BASE/1003");
  EXPECT_EQ(errorOf("m->compte"), "BASE/1003");
  EXPECT_EQ(errorOf("nosuch->compte"), "BASE/1002");
  EXPECT_EQ(errorOf("liquida->nope"), "BASE/1003");
  try {
    Expr::compile("nopevar").eval();
  } catch (const xb::Error& e) {
    EXPECT_EQ(e.reportLine(), "Error BASE/1003  Variable does not exist: NOPEVAR");
  }
}

TEST_F(ExprTest, FieldBindingIsCachedUntilTheAreaIsReopened) {
  Expr e = Expr::compile("compte+str(numero,6)");
  Value out;
  e.eval(out);
  int lookups = areas_.fieldLookups;
  for (int i = 0; i < 100; ++i) e.eval(out);
  EXPECT_EQ(areas_.fieldLookups, lookups);
  // Same alias, other structure: the field positions change and must be looked up again.
  areas_.open(1, "movim", {{"NUMERO", Value::number(5, 6, 0)}, {"X", Value::text("?")},
                           {"COMPTE", Value::text("TK")}});
  e.eval(out);
  EXPECT_EQ(out.str, "TK     5");
}

TEST_F(ExprTest, CompileForBindsToItsAreaWhateverIsSelected) {
  Expr key = Expr::compileFor("str(codigo,4)+field->padron", 2);
  areas_.select(1);
  EXPECT_EQ(key.eval().str, "   7P1");
  areas_.select(0);
  EXPECT_EQ(key.eval().str, "   7P1");
}

TEST_F(ExprTest, AliasedSubexpressionUsesTheAliasArea) {
  // A relation or filter of area 1 that reads a field of another area by alias->( ).
  xb::Expr e = xb::Expr::compileFor("compte + liquida->(padron + str(codigo, 2))", 1);
  areas_.select(2);
  EXPECT_EQ(e.eval().str, "FAP1 7");
  EXPECT_EQ(areas_.currentArea(), 2);
}

TEST_F(ExprTest, RecordChangesAreSeenOnEveryEvaluation) {
  Expr e = Expr::compile("dtos(stod('20240305')+numero)+compte");
  EXPECT_EQ(e.eval().str, "20240706FA");
  areas_.field(1, "NUMERO") = Value::number(1, 6, 0);
  areas_.field(1, "COMPTE") = Value::text("TK");
  EXPECT_EQ(e.eval().str, "20240306TK");
}

TEST_F(ExprTest, PrivateScopesHideAndRestoreVariables) {
  xb::Memvars& mv = xb::memvars();
  mv.makePublic("ES_OK", Value::text("pub"));
  Expr e = Expr::compile("es_ok");
  EXPECT_EQ(e.eval().str, "pub");
  {
    xb::PrivateScope scope;
    mv.makePrivate("ES_OK", Value::integer(5));
    EXPECT_EQ(e.eval().num, 5);
    mv.assign("NEWVAR", Value::text("x"));  // created private to this scope
    EXPECT_NE(mv.find("newvar"), nullptr);
    {
      xb::PrivateScope inner;  // a called routine sees its caller's privates
      EXPECT_EQ(show("es_ok + 1"), "N:         6");
      EXPECT_EQ(show("es_ok := es_ok * 2"), "N:        10");
    }
    EXPECT_EQ(e.eval().num, 10);
  }
  EXPECT_EQ(e.eval().str, "pub");
  EXPECT_EQ(mv.find("NEWVAR"), nullptr);
  EXPECT_EQ(errorOf("newvar"), "BASE/1003");
}

TEST_F(ExprTest, OperatorsPrecedenceAndTypes) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"2+3*4", "N:        14"},
      {"-2^2", "N:         4.00"},
      {"2**3", "N:         8.00"},
      {"(2+3)*4", "N:        20"},
      {"7 % 3", "N:         1"},
      {"10/4", "N:         2.50"},
      {"1/0", "N:         0"},
      {"'ab  ' - 'c'", "C:abc  "},
      {"'ab' + [cd] + \"ef\"", "C:abcdef"},
      {"!.T. .OR. .T.", "L:.T."},
      {".NOT. 1 = 2", "L:.T."},
      {"!(1 = 1) .AND. .T.", "L:.F."},
      {".y. .and. .N.", "L:.F."},
      {"1 # 2 .AND. 1 <> 2 .AND. 1 != 2", "L:.T."},
      {"'b' $ 'abc'", "L:.T."},
      {"'abc' = 'ab'", "L:.T."},
      {"'abc' == 'ab'", "L:.F."},
      {"NIL == NIL", "L:.T."},
      {"NIL = 1", "L:.F."},
      {"stod('20240305') - stod('20240301')", "N:         4"},
      {"dtos(1 + stod('20240229'))", "C:20240301"},
      {"stod('20240305') > stod('')", "L:.T."},
      {"IIF(.T., 'y', nope)", "C:y"},        // only the chosen branch is evaluated
      {"IF(1 > 2, nope, 'n')", "C:n"},
      {".F. .AND. nope", "L:.F."},          // short-circuit
      {".T. .OR. nope", "L:.T."},
      {"{1, 'two', .T.}[2]", "C:two"},
      {"LEN({1, 2, 3})", "N:         3"},
      {"(x := 4, x * 2)", "N:         8"},
      {"x := 'a', x += 'b'", "C:ab"},
      {"NIL", "U:NIL"},
      {"-importe", "N:        12.50"},
      {"importe * 2", "N:       -25.00"},
      {"SUBSTR(compte, 2)", "C:A"},
      {"STR(1.5, 0, 1)", "C:       1.5"},     // width 0 is 10, decimals inside it
      {"STR(1.5, 1, 1)", "C:2"},              // no room for decimals: they are ignored
      {"STR(1.5, , 2)", "C:         1.50"},   // decimals without width: the value's places
      {"STR(importe, , 1)", "C:    -12.5"},
      {"numero>0.and.compte='FA'.and..not.importe>0", "L:.T."},  // written without blanks
  };
  for (const Case& c : cases) {
    if (std::string(c.text) == "x := 'a', x += 'b'") {
      EXPECT_EQ(show("(" + std::string(c.text) + ")"), c.want) << c.text;
      continue;
    }
    EXPECT_EQ(show(c.text), c.want) << c.text;
  }
}

TEST_F(ExprTest, ErrorsCarryTheEngineCodes) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"'a' + 1", "BASE/1081"},
      {"'a' - 1", "BASE/1082"},
      {"'a' * 2", "BASE/1083"},
      {"'a' / 2", "BASE/1084"},
      {"-'a'", "BASE/1080"},
      {"'a' < 1", "BASE/1073"},
      {"'a' = 1", "BASE/1071"},
      {"'a' == 1", "BASE/1070"},
      {"1 $ 'a'", "BASE/1109"},
      {"1 .AND. .T.", "BASE/1066"},
      {"'a' .OR. .F.", "BASE/1066"},
      {"!1", "BASE/1077"},
      {"{1}[2]", "BASE/1132"},
      {"nosuchfunc()", "BASE/1001"},
      {"str('a')", "BASE/1099"},
      {"substr(1, 1)", "BASE/1110"},
      {"1 +", "BASE/1449"},
      {"(1", "BASE/1449"},
      {"'abc", "BASE/1449"},
      {"1 2", "BASE/1449"},
      {"", "BASE/1449"},
      {"a ->", "BASE/1449"},
      {"1 := 2", "BASE/1449"},
      {"@", "BASE/1449"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.text), c.want) << c.text;
}

TEST_F(ExprTest, RegisteredFunctionsAreCaseBlindAndLateBound) {
  // Compiled before the function exists: the name is looked up when evaluated.
  Expr e = Expr::compile("ok_vende('VENDEDOR', es_ok)");
  EXPECT_EQ(errorOf("ok_vende('VENDEDOR', 1)"), "BASE/1001");
  std::vector<std::string> seen;
  xb::registerFunction("OK_VENDE", [&](std::span<Value> args) {
    seen.push_back(args[0].str + "/" + std::to_string(static_cast<int>(args[1].num)));
    args[1] = Value::integer(0);  // callee's copy only
    return Value::logical(true);
  });
  xb::memvars().makePrivate("ES_OK", Value::integer(12));
  EXPECT_TRUE(e.evalLogical());
  EXPECT_EQ(seen, std::vector<std::string>{"VENDEDOR/12"});
  EXPECT_EQ(xb::memvars().find("es_ok")->num, 12);
  // Replacing the function is seen by the compiled expression.
  xb::registerFunction("ok_Vende", [](std::span<Value> args) {
    return Value::logical(args.size() == 3 && args[2].isNil());
  });
  EXPECT_FALSE(e.evalLogical());
  EXPECT_EQ(show("OK_VENDE(1, 2, )"), "L:.T.");
}

TEST_F(ExprTest, EvalLogicalRequiresALogical) {
  EXPECT_TRUE(Expr::compile("importe < 0").evalLogical());
  EXPECT_THROW(Expr::compile("importe").evalLogical(), xb::Error);
}

TEST_F(ExprTest, ReentrantEvaluationKeepsItsOwnValues) {
  // A function called from an expression evaluates that same expression again (a filter
  // whose function moves through the same table): both evaluations must stay right.
  Expr e = Expr::compile("str(depth(), 2) + '-' + str(numero, 3)");
  int depth = 0;
  std::string innerResult;
  xb::registerFunction("DEPTH", [&](std::span<Value>) {
    int mine = ++depth;
    if (mine == 1) innerResult = e.eval().str;
    return Value::integer(mine);
  });
  EXPECT_EQ(e.eval().str, " 1-123");
  EXPECT_EQ(innerResult, " 2-123");
}

TEST_F(ExprTest, TypeReportsSyntaxAndUndefinedFunctions) {
  EXPECT_EQ(show("TYPE('compte')"), "C:C");
  EXPECT_EQ(show("TYPE('nopevar')"), "C:U");
  EXPECT_EQ(show("TYPE('1 +')"), "C:UE");
  EXPECT_EQ(show("TYPE('nofunc()')"), "C:UI");
}

// A routine of the application, RUN2, that counts its calls instead of running anything.
void registerCountedRun2(int& calls) {
  xb::registerFunction("RUN2", [&calls](std::span<Value>) {
    ++calls;
    return Value::logical(true);
  });
}

// TYPE() runs no routine: a text that calls one of the application is "UI" and nothing is
// called; a text of fields and the runtime's built-ins is evaluated.
TEST_F(ExprTest, TypeCallsNoRoutine) {
  int calls = 0;
  registerCountedRun2(calls);
  EXPECT_EQ(show("TYPE('run2(\"touch X\")')"), "C:UI");
  EXPECT_EQ(show("TYPE('iif(.t., compte, run2(\"x\"))')"), "C:UI");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(show("TYPE('len(\"ab\")')"), "C:N");
  EXPECT_EQ(show("TYPE('upper(compte) + str(numero, 6)')"), "C:C");
  EXPECT_EQ(show("TYPE('val(\"1\")')"), "C:N");
}

// A text read from a file compiles only with fields of its area and the allowed built-ins;
// what it refuses is refused at compile, before anything runs.
TEST_F(ExprTest, StoredTextsAreRefusedAtCompile) {
  int calls = 0;
  registerCountedRun2(calls);
  xb::memvars().makePublic("MVAR", Value::text("x"));
  EXPECT_EQ(Expr::compileStored("upper(compte) + str(numero, 6)", 1).eval().str, "FA   123");
  EXPECT_EQ(Expr::compileStored("field->compte", 1).eval().str, "FA");
  struct Case {
    const char* text;
    const char* error;  // subsystem/code and the operation named
  } const cases[] = {
      {"iif(run2('x'), compte, compte)", "BASE/1001 RUN2"},
      {"len(compte)", "BASE/1001 LEN"},
      {"compte + mvar", "BASE/1003 MVAR"},
      {"m->mvar", "BASE/1449 M->"},
      {"padron", "BASE/1003 PADRON"},  // a field of another area
      {"liquida->padron", "BASE/1449 LIQUIDA->"},
      {"compte := 'x'", "BASE/1449 COMPTE :="},
      {"&mvar", "BASE/1449 &"},
  };
  for (const Case& c : cases) {
    std::string got = "none";
    try {
      Expr::compileStored(c.text, 1);
    } catch (const xb::Error& e) {
      got = e.subsystem + "/" + std::to_string(e.subCode) + " " + e.operation;
    }
    EXPECT_EQ(got, c.error) << c.text;
  }
  EXPECT_EQ(calls, 0);
}

TEST_F(ExprTest, BlockTextsCompileTheirBody) {
  xb::memvars().makePublic("ES_OK", Value::text("N"));
  EXPECT_TRUE(xb::compileBlockText("{||es_ok $ 'SN'}").evalLogical());
  EXPECT_TRUE(xb::compileBlockText(" {|| .t. } ").evalLogical());
  EXPECT_EQ(xb::compileBlockText("numero").eval().num, 123);
  EXPECT_THROW(xb::compileBlockText("{|x| x}"), xb::Error);
  EXPECT_THROW(xb::compileBlockText("{|| .t. "), xb::Error);
}

TEST_F(ExprTest, EvalTextMacro) {
  EXPECT_EQ(xb::evalText("numero + 1").num, 124);
  EXPECT_EQ(xb::evalText("numero + 1").num, 124);  // second time from the cache
}

// A fresh runtime with a fresh set of areas at the same address, whose area happens to
// carry the same generation number: a macro text compiled before must not keep the old
// field position.
TEST(ExprBinding, CachedMacrosRebindAfterARuntimeReset) {
  std::optional<xbtest::FakeAreas> areas;
  areas.emplace();
  xb::resetRuntime();
  areas->open(1, "t", {{"X", Value::text("x1")}, {"Y", Value::text("y1")}});
  areas->select(1);
  xb::setAreaAccess(&*areas);
  EXPECT_EQ(xb::evalText("y").str, "y1");
  xb::setAreaAccess(nullptr);
  areas.emplace();
  xb::resetRuntime();
  areas->open(1, "t", {{"Y", Value::text("y2")}, {"X", Value::text("x2")}});
  areas->select(1);
  xb::setAreaAccess(&*areas);
  EXPECT_EQ(xb::evalText("y").str, "y2");
  xb::setAreaAccess(nullptr);
}

TEST(XbevalLines, SwitchesRenderingAndErrors) {
  xb::resetRuntime();
  xbeval::Evaluator ev;
  EXPECT_EQ(ev.line("ctod('12/31/99')"), "D\t12/31/99");
  EXPECT_EQ(ev.line("set date british"), "");
  EXPECT_EQ(ev.line("SET CENTURY ON"), "");
  EXPECT_EQ(ev.line("SET EPOCH 1950"), "");
  EXPECT_EQ(ev.line("ctod('31/12/49')"), "D\t31/12/2049");
  EXPECT_EQ(ev.line("'abc' = 'ab'"), "L\t.T.");
  EXPECT_EQ(ev.line("SET EXACT ON"), "");
  EXPECT_EQ(ev.line("'abc' = 'ab'"), "L\t.F.");
  EXPECT_EQ(ev.line("SET DECIMALS 4"), "");
  EXPECT_EQ(ev.line("1/3"), "N\t         0.3333");
  EXPECT_EQ(ev.line("chr(9)+'\\'+chr(165)"), "C\t\\x09\\x5C\\xA5");
  EXPECT_EQ(ev.line("'a' + 1"), "E\tBASE/1081  Argument error: +");
  EXPECT_EQ(ev.line("SET EXACT MAYBE").substr(0, 2), "E\t");
  EXPECT_EQ(ev.line("   "), "");
}

// SET() reads a switch by the engine's number and, given a value, sets it and gives back
// the old one; the _SET_ names are constants in strings and at the dot prompt, so a
// maintainer can check what a routine left behind.
TEST(SetFunction, ReadsAndSetsSwitchesByTheirNumbers) {
  xb::resetRuntime();
  xbeval::Evaluator ev;
  struct Case {
    const char* line;
    const char* want;
  } cases[] = {
      {"_SET_EXACT", "N\t         1"},
      {"_set_softseek", "N\t         9"},
      {"_SET_DBCODEPAGE", "N\t       117"},
      {"SET(_SET_EXACT)", "L\t.F."},
      {"SET(_SET_EXACT, .T.)", "L\t.F."},  // the old value
      {"SET(_SET_EXACT)", "L\t.T."},
      {"'abc' = 'ab'", "L\t.F."},          // and the switch acts
      {"SET(_SET_EXACT, 'off')", "L\t.T."},
      {"'abc' = 'ab'", "L\t.T."},
      {"SET SOFTSEEK ON", ""},
      {"SET(_SET_SOFTSEEK)", "L\t.T."},
      {"SET(_SET_SOFTSEEK, 5)", "L\t.T."},  // a value of the wrong type changes nothing
      {"SET(_SET_SOFTSEEK)", "L\t.T."},
      {"SET(_SET_DELETED, .T.)", "L\t.F."},
      {"SET(_SET_DECIMALS, 4)", "N\t         2"},
      {"1/3", "N\t         0.3333"},
      {"SET(_SET_EPOCH, 1925)", "N\t      1900"},
      {"SET(_SET_DATEFORMAT)", "C\tmm/dd/yy"},
      {"SET(_SET_DATEFORMAT, 'dd/mm/yyyy')", "C\tmm/dd/yy"},
      {"CTOD('31/12/24')", "D\t31/12/2024"},
      {"SET(_SET_DATEFORMAT, 'yyyy/dd/mm')", "E\tBASE/2020  Argument error: SET"},
      {"SET(_SET_VIDEOMODE)", "U\tNIL"},  // a switch this runtime does not keep
      {"SET('x')", "U\tNIL"},
  };
  for (const Case& c : cases) EXPECT_EQ(ev.line(c.line), c.want) << c.line;
  EXPECT_TRUE(xb::rt().set.deleted);
  EXPECT_EQ(xb::rt().set.epoch, 1925);
  EXPECT_TRUE(xb::rt().set.century);
}

}  // namespace
