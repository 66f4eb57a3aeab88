// Evaluation cost of typical key expressions and conditions bound to a work area.
#include <benchmark/benchmark.h>

#include "tests/expr/fake_area.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"
#include "xbase/expr/memvar.h"

namespace {

using xb::Value;

// Gives each benchmark one fake work area, 1, named movim, with a single record whose fields the
// expressions read; it is selected and installed as the area access that evaluation goes through.
struct Setup {
  xbtest::FakeAreas areas;
  Setup() {
    xb::resetRuntime();
    areas.open(1, "movim", {{"COMPTE", Value::text("FA")},
                            {"NUMERO", Value::number(4711, 6, 0)},
                            {"FECHA", Value::date(xb::julianFromYmd(2024, 3, 5))},
                            {"PTO_VTA", Value::number(3, 2, 0)},
                            {"NUT", Value::number(1234567, 8, 0)},
                            {"ZETA", Value::number(42, 8, 0)},
                            {"CODIGO", Value::text("art-aa 001 ")},
                            {"IMPORTE", Value::number(-1234.56, 12, 2)}});
    areas.select(1);
    xb::setAreaAccess(&areas);
    // DELETED always answers false, so the condition in BM_ForZeta is true on this record (ZETA is
    // 42).
    xb::registerFunction("DELETED", [](std::span<Value>) { return Value::logical(false); });
  }
  // The area access must be cleared here, because the areas are destroyed with this object and the
  // next benchmark builds its own.
  ~Setup() { xb::setAreaAccess(nullptr); }
};

// Compiles once, before the timed loop, so each iteration times only eval into the same reused
// Value.
void evalLoop(benchmark::State& state, const char* text) {
  Setup s;
  xb::Expr e = xb::Expr::compile(text);
  Value out;
  for (auto _ : state) {
    e.eval(out);
    benchmark::DoNotOptimize(out);
  }
}

void BM_KeyCompteNumero(benchmark::State& st) { evalLoop(st, "compte+str(numero,6)"); }
void BM_KeyFechaCompte(benchmark::State& st) { evalLoop(st, "dtos(fecha)+compte+str(numero,6)"); }
void BM_KeyPtoNut(benchmark::State& st) { evalLoop(st, "str(pto_vta,2)+str(nut,8)"); }
void BM_KeyUpper(benchmark::State& st) { evalLoop(st, "upper(codigo)"); }
void BM_KeyDecimalStr(benchmark::State& st) { evalLoop(st, "str(importe,12,2)"); }
void BM_ForZeta(benchmark::State& st) { evalLoop(st, "zeta>0 .AND. !deleted()"); }
void BM_ForImporte(benchmark::State& st) { evalLoop(st, "importe<0"); }

void BM_BoundKeyCompteNumero(benchmark::State& state) {
  Setup s;
  // The same key as BM_KeyCompteNumero, compiled with area 1 given, so comparing the two figures
  // shows what binding at compile time saves per eval.
  xb::Expr e = xb::Expr::compileFor("compte+str(numero,6)", 1);
  Value out;
  for (auto _ : state) {
    e.eval(out);
    benchmark::DoNotOptimize(out);
  }
}

void BM_MemvarCondition(benchmark::State& state) {
  Setup s;
  // ES_OK holds "S", and "S" $ 'SN' is a substring test, so the condition is true on every
  // evaluation.
  xb::memvars().makePublic("ES_OK", Value::text("S"));
  xb::Expr e = xb::Expr::compile("es_ok $ 'SN'");
  Value out;
  for (auto _ : state) {
    e.eval(out);
    benchmark::DoNotOptimize(out);
  }
}

// The N-field text the table layer writes for every numeric field.
void BM_NFieldTextDecimal(benchmark::State& state) {
  std::string out;
  // With a third decimal, writing it with 2 decimals has to round.
  double v = 1234.565;
  for (auto _ : state) {
    out.clear();
    xb::appendStrNumber(out, v, 12, 2);
    benchmark::DoNotOptimize(out);
  }
}

void BM_NFieldTextInteger(benchmark::State& state) {
  std::string out;
  double v = 4711;
  for (auto _ : state) {
    out.clear();
    xb::appendStrNumber(out, v, 6, 0);
    benchmark::DoNotOptimize(out);
  }
}

void BM_Compile(benchmark::State& state) {
  Setup s;
  // Each iteration times a whole compile of the longest key above, with nothing evaluated.
  for (auto _ : state) benchmark::DoNotOptimize(xb::Expr::compile("dtos(fecha)+compte+str(numero,6)"));
}

BENCHMARK(BM_KeyCompteNumero);
BENCHMARK(BM_KeyFechaCompte);
BENCHMARK(BM_KeyPtoNut);
BENCHMARK(BM_KeyUpper);
BENCHMARK(BM_KeyDecimalStr);
BENCHMARK(BM_ForZeta);
BENCHMARK(BM_ForImporte);
BENCHMARK(BM_BoundKeyCompteNumero);
BENCHMARK(BM_MemvarCondition);
BENCHMARK(BM_NFieldTextDecimal);
BENCHMARK(BM_NFieldTextInteger);
BENCHMARK(BM_Compile);

}  // namespace

BENCHMARK_MAIN();
