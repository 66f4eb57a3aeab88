// Table throughput: a sequential scan decoding every field and appends, each against
// reading the same file's bytes as cat reads them (128 KiB read() calls through the page
// cache; the ratio is the figure to watch: scan >= 0.25). The table has as many records as
// the item table of a year of a large pharmacy, so neither read fits in the processor's
// caches; XB_BENCH_RECORDS sets another size (200000 shows the figures of a table that does).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"

namespace {

const int kRecords = [] {
  const char* n = std::getenv("XB_BENCH_RECORDS");
  return n ? std::atoi(n) : 1200000;
}();

const std::string& benchDir() {
  static std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "xb_table_bench_XXXXXX").string();
    std::string d = mkdtemp(tmpl.data());
    xb::rt().set.defaultDir = d;
    xb::dbCreate("scan", {{"CODIGO", 'C', 10, 0}, {"DESCRIP", 'C', 30, 0}, {"IMPORTE", 'N', 12, 2},
                          {"CANT", 'N', 8, 0}, {"FECHA", 'D', 8, 0}, {"ACTIVO", 'L', 1, 0}});
    xb::useArea("scan", {}, false);
    xb::WorkArea& wa = xb::area();
    for (int i = 0; i < kRecords; ++i) {
      wa.appendBlank();
      wa.put(1, xb::Value::text("C" + std::to_string(i)));
      wa.put(2, xb::Value::text("descripcion del articulo"));
      wa.put(3, xb::Value::number(i * 1.25, 12, 2));
      wa.put(4, xb::Value::number(i % 1000, 8, 0));
      wa.put(5, xb::Value::date(2460000 + i % 700));
      wa.put(6, xb::Value::logical(i % 2));
    }
    // A second bag (not the production one, so USE leaves it closed) for the scan in key order.
    wa.indexOn("CODIGO", "CODIGO", "scanord");
    xb::closeAll();
    return d;
  }();
  return dir;
}

std::string scanPath() { return benchDir() + "/scan.dbf"; }

// One pass over the file's bytes as cat makes it: read() into a 128 KiB buffer to the end.
int64_t readLikeCat(const std::string& path) {
  static std::vector<char> buf(128 * 1024);
  int fd = ::open(path.c_str(), O_RDONLY);
  int64_t total = 0;
  ssize_t n;
  while ((n = ::read(fd, buf.data(), buf.size())) > 0) total += n;
  ::close(fd);
  return total;
}

// One cat-like pass timed beside each pass of the measured work (outside the benchmark's own
// clock), so that the ratio compares the two under the same conditions of a shared machine.
double rawPass(benchmark::State& state) {
  state.PauseTiming();
  auto t0 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(readLikeCat(scanPath()));
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  state.ResumeTiming();
  return secs;
}

void BM_RawRead(benchmark::State& state) {
  const std::string path = scanPath();  // the table is made before the clock runs
  readLikeCat(path);
  int64_t bytes = 0;
  for (auto _ : state) bytes += readLikeCat(path);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

// Walks the table in the area's order once per iteration, calling RECORD on each record,
// each pass paired with a cat-like read; reports the pass's speed and its ratio to the read.
template <typename Record>
void scanPasses(benchmark::State& state, xb::WorkArea& wa, Record record) {
  double raw = 0, spent = 0;
  for (auto _ : state) {
    raw += rawPass(state);
    auto t0 = std::chrono::steady_clock::now();
    for (wa.goTop(); !wa.eof(); wa.skip()) record();
    spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double records = double(kRecords) * double(state.iterations());
  state.SetBytesProcessed(int64_t(std::filesystem::file_size(scanPath())) * state.iterations());
  state.counters["records_per_s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
  state.counters["ns_per_record"] = spent * 1e9 / records;
  state.counters["raw_read_s"] = raw / double(state.iterations());
  state.counters["ratio_to_raw"] = raw / spent;  // scan speed / raw read speed
}

// Opens the scan table (exclusive, read-only unless asked) with its page cache warm.
xb::WorkArea& openScan(bool shared = false, bool readonly = true) {
  xb::rt().set.defaultDir = benchDir();
  readLikeCat(scanPath());
  xb::useArea("scan", {}, shared, true, readonly);
  return xb::area();
}

// Every field decoded and used, in record order or (ORDERED) in key order through a CDX tag.
void scanDecode(benchmark::State& state, bool ordered) {
  xb::WorkArea& wa = openScan();
  if (ordered) wa.setIndex({"scanord"});
  xb::Value v;
  double sum = 0;
  scanPasses(state, wa, [&] {
    for (int i = 1; i <= 6; ++i) {
      wa.get(i, v);
      sum += v.num + v.str.size() + v.jd;
    }
  });
  benchmark::DoNotOptimize(sum);
  xb::closeAll();
}

void BM_ScanDecode(benchmark::State& state) { scanDecode(state, false); }
BENCHMARK(BM_ScanDecode)->Unit(benchmark::kMillisecond);

// The scan with the lightest consumer: each decoded value is only kept from being optimised
// away, so the figure is the walk and the decoding alone.
void BM_ScanDecodeOnly(benchmark::State& state) {
  xb::WorkArea& wa = openScan();
  xb::Value v;
  scanPasses(state, wa, [&] {
    for (int i = 1; i <= 6; ++i) {
      wa.get(i, v);
      benchmark::DoNotOptimize(v);
    }
  });
  xb::closeAll();
}
BENCHMARK(BM_ScanDecodeOnly)->Unit(benchmark::kMillisecond);

// The scan in shared use: without our file lock each record is read from the file when
// the pointer reaches it (others may have changed it); under FLOCK the read-ahead is used.
void BM_ScanDecodeShared(benchmark::State& state) {
  xb::WorkArea& wa = openScan(true, /*readonly=*/state.range(0) == 0);  // locks need write access
  if (state.range(0) && !wa.flock()) state.SkipWithError("no file lock");
  xb::Value v;
  scanPasses(state, wa, [&] {
    for (int i = 1; i <= 6; ++i) {
      wa.get(i, v);
      benchmark::DoNotOptimize(v);
    }
  });
  xb::closeAll();
}
BENCHMARK(BM_ScanDecodeShared)->Arg(0)->Arg(1)->ArgName("flock")->Unit(benchmark::kMillisecond);

void BM_ScanOrderDecode(benchmark::State& state) { scanDecode(state, true); }
BENCHMARK(BM_ScanOrderDecode)->Unit(benchmark::kMillisecond);

// The walk alone (no field read): what moving to the next record costs.
void BM_ScanSkipOnly(benchmark::State& state) {
  xb::WorkArea& wa = openScan();
  uint64_t n = 0;
  scanPasses(state, wa, [&] { ++n; });
  benchmark::DoNotOptimize(n);
  xb::closeAll();
}
BENCHMARK(BM_ScanSkipOnly)->Unit(benchmark::kMillisecond);

void BM_Append(benchmark::State& state) {
  xb::rt().set.defaultDir = benchDir();
  readLikeCat(scanPath());
  double raw = 0;
  const int n = 50000;
  double spent = 0;
  for (auto _ : state) {
    raw += rawPass(state);
    state.PauseTiming();
    xb::dbCreate("app", {{"CODIGO", 'C', 10, 0}, {"DESCRIP", 'C', 30, 0}, {"IMPORTE", 'N', 12, 2},
                         {"CANT", 'N', 8, 0}, {"FECHA", 'D', 8, 0}, {"ACTIVO", 'L', 1, 0}});
    xb::useArea("app", {}, false);
    xb::WorkArea& wa = xb::area();
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      wa.appendBlank();
      wa.put(1, xb::Value::text("C"));
      wa.put(2, xb::Value::text("descripcion del articulo"));
      wa.put(3, xb::Value::number(i * 1.25, 12, 2));
      wa.put(4, xb::Value::number(i % 1000, 8, 0));
      wa.put(5, xb::Value::date(2460000));
      wa.put(6, xb::Value::logical(true));
    }
    xb::closeAll();
    spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  // Appended bytes per second against the raw read of the scan table.
  double recBytes = double(std::filesystem::file_size(scanPath())) / kRecords;
  state.SetBytesProcessed(int64_t(recBytes * n) * state.iterations());
  state.counters["records_per_s"] = benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["ratio_to_raw"] = raw * n / kRecords / spent;
}
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
