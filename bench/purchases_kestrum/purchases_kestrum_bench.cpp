// The purchases step and the Kestrum files on a generated pharmacy of medium size
// (2000 supplier documents, 40000 sale documents over four months).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pel2tro2/kestrum/spreadsheet.h"
#include "pel2tro2/steps.h"
#include "tolvo/base/bind/program.h"
#include "tolvo/base/str_0.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/platform/platform.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace {

constexpr int kMediumDays = 120;

struct Pharmacy {
  std::filesystem::path dir;
  pel2tro2::Run run;

  Pharmacy() {
    char tmpl[] = "/tmp/purchases_kestrum_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    const std::string cmd = std::string(MKSUITE_EXE) + " " + dir.string() + " --seed 5 --size medium --kestrum > /dev/null";
    if (std::system(cmd.c_str()) != 0) std::abort();
    std::filesystem::current_path(dir);
    xb::resetRuntime();
    xb::initTableLayer();
    xb::term::useHeadless(25, 80);
    xb::platform().useRecorder();
    tolvo::suiteSettings();
    run.FE1 = xb::today() - kMediumDays;
    run.FE2 = xb::today() - 1;
    run.SUSU = 5;
    run.CODIGO_FAR = tolvo::STR_0(run.SUSU, 2);
    run.HAY_KSTR = true;
    run.IVA_GEN_A = 21;
  }
  ~Pharmacy() {
    xb::resetRuntime();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Pharmacy& pharmacy() {
  static Pharmacy p;
  return p;
}

void BM_Compras(benchmark::State& state) {
  Pharmacy& p = pharmacy();
  // The step and the purchase book the driver writes from it.
  for (auto _ : state) pel2tro2::kestrum::writePurchaseBook(pel2tro2::COMPRAS(p.run));
}
BENCHMARK(BM_Compras)->Unit(benchmark::kMillisecond);

// The five files, on the sales the sales step leaves for the period.
void BM_KestrumFiles(benchmark::State& state) {
  Pharmacy& p = pharmacy();
  static bool sales = false;
  if (!sales) {
    pel2tro2::VENTAS(p.run);
    sales = true;
  }
  for (auto _ : state) {
    pel2tro2::GEN_RENDI_CA_TR(p.run);
    pel2tro2::GEN_RENDI_DE_TR(p.run);
    pel2tro2::VALRE_IN_TR(p.run);
    pel2tro2::TARJE_IN_TR(p.run);
    pel2tro2::CTACT_IN_TR(p.run);
  }
}
BENCHMARK(BM_KestrumFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
