// The whole export run over a generated pharmacy: a year of a large pharmacy (400,000
// sale documents, about 1,200,000 items) by default. The directory is generated once and
// kept (EXPORT_BENCH_DIR, default $TMPDIR/tolvo_export_bench_<size>); EXPORT_BENCH_SIZE
// picks tiny, small, medium or large. Reports seconds per run and documents per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pel2tro2/pel2tro2.h"
#include "tools/mksuite/suite.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace {

struct Escenario {
  std::filesystem::path dir;
  mksuite::Size size = mksuite::Size::Large;
  std::string nombre = "large";
  int documentos = 0;
};

Escenario preparar() {
  Escenario e;
  if (const char* s = std::getenv("EXPORT_BENCH_SIZE")) e.nombre = s;
  e.size = e.nombre == "tiny" ? mksuite::Size::Tiny : e.nombre == "small" ? mksuite::Size::Small
         : e.nombre == "medium" ? mksuite::Size::Medium : mksuite::Size::Large;
  const char* d = std::getenv("EXPORT_BENCH_DIR");
  e.dir = d ? std::filesystem::path(d)
            : std::filesystem::temp_directory_path() / ("tolvo_export_bench_" + e.nombre);
  const auto marca = e.dir / ("generated_" + std::to_string(xb::today()));
  const auto prev = std::filesystem::current_path();
  if (!std::filesystem::exists(marca)) {
    std::filesystem::remove_all(e.dir);
    std::filesystem::create_directories(e.dir);
    std::filesystem::current_path(e.dir);
    xb::resetRuntime();
    xb::initTableLayer();
    mksuite::Context ctx;
    ctx.dir = e.dir;
    ctx.size = e.size;
    ctx.seed = 1;
    ctx.today = xb::today();
    ctx.rng.seed(1);
    mksuite::genMaster(ctx);
    mksuite::genInterface(ctx);
    mksuite::genSales(ctx);
    mksuite::genPurchases(ctx);
    mksuite::genClaims(ctx);
    mksuite::genKestrum(ctx);
    xb::closeAll();
    std::filesystem::current_path(prev);
    std::filesystem::create_directories(marca);
  }
  // Documents in the range the run exports: every sale header.
  std::filesystem::current_path(e.dir);
  xb::resetRuntime();
  xb::initTableLayer();
  const int n = xb::useArea("compenca", {}, true, true);
  e.documentos = static_cast<int>(xb::area(n).lastRec());
  xb::closeAll();
  std::filesystem::current_path(prev);
  return e;
}

void BM_ExportRun(benchmark::State& state) {
  static const Escenario e = preparar();
  const auto prev = std::filesystem::current_path();
  std::filesystem::current_path(e.dir);
  const std::string fe1 = xb::dtos(xb::today() - 400), fe2 = xb::dtos(xb::today() - 1);
  for (auto _ : state) {
    xb::resetRuntime();
    xb::term::useHeadless();
    xb::initTableLayer();
    pel2tro2::MAIN(std::string(), fe1, fe2, std::nullopt);
    xb::closeAll();
  }
  std::filesystem::current_path(prev);
  state.counters["documents"] = e.documentos;
  state.counters["documents_per_second"] =
      benchmark::Counter(static_cast<double>(e.documentos) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportRun)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
