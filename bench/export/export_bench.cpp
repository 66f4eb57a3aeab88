// The whole export run over a generated pharmacy: a year of a large pharmacy (400,000
// sale documents, about 1,200,000 items) by default. The directory is generated once and
// kept (EXPORT_BENCH_DIR, default $TMPDIR/tolvo_export_bench_<size>); EXPORT_BENCH_SIZE
// picks tiny, small, medium or large, EXPORT_BENCH_PURCHASES multiplies the supplier
// documents. Two cases: without the Kestrum template ("plain") and with it ("kestrum": the
// purchase book with its converter and the five Kestrum files as well). Each run is a
// process of its own, as a scheduler starts it: seconds per run, documents per second and
// the run's peak memory. A third case times the appends of another workstation selling
// meanwhile: EXPORT_BENCH_TOLVO runs another build's program instead, to compare.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/mksuite/suite.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/core/value.h"
#include "xbase/table/workarea.h"

namespace {

struct Escenario {
  std::filesystem::path dir;
  mksuite::Size size = mksuite::Size::Large;
  std::string nombre = "large";
  int compras = 1;
  int documentos = 0;
};

Escenario preparar() {
  Escenario e;
  if (const char* s = std::getenv("EXPORT_BENCH_SIZE")) e.nombre = s;
  if (const char* s = std::getenv("EXPORT_BENCH_PURCHASES")) e.compras = std::max(1, std::atoi(s));
  e.size = e.nombre == "tiny" ? mksuite::Size::Tiny : e.nombre == "small" ? mksuite::Size::Small
         : e.nombre == "medium" ? mksuite::Size::Medium : mksuite::Size::Large;
  const char* d = std::getenv("EXPORT_BENCH_DIR");
  e.dir = d ? std::filesystem::path(d)
            : std::filesystem::temp_directory_path() /
                  ("tolvo_export_bench_" + e.nombre + (e.compras > 1 ? "_x" + std::to_string(e.compras) : ""));
  // The generated directory holds the template and a Kestrum code on every equivalence row.
  const auto marca = e.dir / ("generated_kestrum_" + std::to_string(xb::today()));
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
    ctx.kestrum = true;
    ctx.purchaseFactor = e.compras;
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

// The program run: this build's tolvo, or the one EXPORT_BENCH_TOLVO names (another
// build's, to compare with).
const char* tolvoExe() {
  const char* other = std::getenv("EXPORT_BENCH_TOLVO");
  return other && *other ? other : TOLVO_EXE;
}

// One export run: the program tolvo over the directory, output thrown away. Returns the
// process's peak resident memory in bytes, -1 when it failed.
long runOnce(const std::string& fe1, const std::string& fe2) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(tolvoExe(), "tolvo", "", fe1.c_str(), fe2.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return ru.ru_maxrss * 1024L;
}

// STATE.range(0): 1 with the Kestrum template, 0 without.
void BM_ExportRun(benchmark::State& state) {
  static const Escenario e = preparar();
  const bool kestrum = state.range(0) != 0;
  const auto prev = std::filesystem::current_path();
  std::filesystem::current_path(e.dir);
  // The converter is found on the PATH, as the pharmacy's scheduler finds it.
  static const bool conPlancon = [] {
    const std::string path = std::string(PLANCON_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    return setenv("PATH", path.c_str(), 1) == 0;
  }();
  (void)conPlancon;
  if (!kestrum) std::filesystem::rename("kstrcmpo.xls", "kstrcmpo.xls.off");
  const std::string fe1 = xb::dtos(xb::today() - 400), fe2 = xb::dtos(xb::today() - 1);
  long pico = 0;
  for (auto _ : state) {
    const long m = runOnce(fe1, fe2);
    if (m < 0) {
      state.SkipWithError("the export run failed");
      break;
    }
    pico = std::max(pico, m);
  }
  if (!kestrum) std::filesystem::rename("kstrcmpo.xls.off", "kstrcmpo.xls");
  std::filesystem::current_path(prev);
  state.SetLabel(kestrum ? "kestrum" : "plain");
  state.counters["documents"] = e.documentos;
  state.counters["documents_per_second"] =
      benchmark::Counter(static_cast<double>(e.documentos) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["peak_memory_MB"] = static_cast<double>(pico) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ExportRun)->ArgName("kestrum")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// Another workstation selling while the export runs: a process that appends a sale to
// compenca every 10 ms through the table layer (shared, both bags kept, the suite's locks)
// and times each append, from asking for the record to the bags written. It starts once
// READY is written to, stops when STOP closes, and writes the waits (microseconds) to OUT.
[[noreturn]] void appender(const std::filesystem::path& dir, int ready, int stop, int out) {
  std::filesystem::current_path(dir);
  xb::resetRuntime();
  xb::initTableLayer();
  xb::useArea("compenca", {}, true, true);
  xb::area().ordListAdd("efecha");
  std::vector<int32_t> waits;
  const int32_t fecha = xb::julianFromYmd(1990, 1, 1);  // outside any period exported
  char c = 1;
  if (write(ready, &c, 1) != 1) _exit(1);
  for (;;) {
    pollfd p{stop, POLLIN, 0};
    if (poll(&p, 1, 10) != 0) break;  // the stop pipe closed (or failed): done
    const auto t0 = std::chrono::steady_clock::now();
    xb::area().appendBlank();
    xb::area().put("FECHA", xb::Value::date(fecha));
    xb::area().put("COMPTE", xb::Value::text("XX"));
    xb::area().unlock();
    waits.push_back(static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count()));
  }
  const auto bytes = static_cast<ssize_t>(waits.size() * sizeof(int32_t));
  _exit(write(out, waits.data(), static_cast<size_t>(bytes)) == bytes ? 0 : 1);
}

// The export beside a workstation appending a sale every 10 ms: how long an append waits
// for the export's read locks, the longest and the 99th percentile over the runs.
void BM_ExportWriterWait(benchmark::State& state) {
  static const Escenario e = preparar();
  const std::string fe1 = xb::dtos(xb::today() - 400), fe2 = xb::dtos(xb::today() - 1);
  std::vector<int32_t> waits;
  std::filesystem::rename(e.dir / "kstrcmpo.xls", e.dir / "kstrcmpo.xls.off");
  const auto prev = std::filesystem::current_path();
  std::filesystem::current_path(e.dir);
  for (auto _ : state) {
    int ready[2], stop[2], out[2];
    if (pipe(ready) != 0 || pipe(stop) != 0 || pipe(out) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]), close(stop[1]), close(out[0]);
      appender(e.dir, ready[1], stop[0], out[1]);
    }
    close(ready[1]), close(stop[0]), close(out[1]);
    char c = 0;
    const bool started = pid > 0 && read(ready[0], &c, 1) == 1;
    const long m = started ? runOnce(fe1, fe2) : -1;
    close(stop[1]);
    // The waits come before the appender ends: read them all, then reap it.
    std::vector<int32_t> these;
    int32_t buf[1024];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) these.insert(these.end(), buf, buf + n / sizeof(int32_t));
    close(ready[0]), close(out[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (m < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the export run or the appender failed");
      break;
    }
    waits.insert(waits.end(), these.begin(), these.end());
  }
  std::filesystem::current_path(prev);
  std::filesystem::rename(e.dir / "kstrcmpo.xls.off", e.dir / "kstrcmpo.xls");
  std::sort(waits.begin(), waits.end());
  state.counters["appends"] = static_cast<double>(waits.size());
  if (!waits.empty()) {
    state.counters["longest_wait_ms"] = waits.back() / 1000.0;
    state.counters["p99_wait_ms"] = waits[waits.size() * 99 / 100] / 1000.0;
  }
}
BENCHMARK(BM_ExportWriterWait)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
