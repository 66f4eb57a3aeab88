// CDX tag speed: a one-pass build of 1,000,000 keys, random seeks with the pages cached, and
// a full ordered walk. Targets: build under 2 s, a seek under 2 microseconds. The build is also
// timed with a sort budget small enough to spill its keys to run files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "xbase/table/cdx/bag.h"

using xb::cdx::Bag;
using xb::cdx::Tag;
using xb::cdx::TagInfo;

namespace {

constexpr uint32_t kKeys = 1000000;

// A scratch directory, removed when the program ends.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "cdxbenchXXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
};

std::string benchDir() {
  static ScratchDir dir;
  return dir.path;
}

// Codes like the suite's: a family prefix and a number, many shared prefixes.
std::vector<std::pair<std::string, uint32_t>> makeKeys() {
  std::mt19937 rng(77);
  std::vector<std::pair<std::string, uint32_t>> keys;
  keys.reserve(kKeys);
  for (uint32_t r = 1; r <= kKeys; ++r) {
    std::string k = "ART-" + std::to_string(rng() % 100) + "-" + std::to_string(rng() % 1000000);
    k.resize(16, ' ');
    keys.emplace_back(std::move(k), r);
  }
  return keys;
}

const std::vector<std::pair<std::string, uint32_t>>& keys() {
  static auto k = makeKeys();
  return k;
}

TagInfo info() {
  TagInfo t;
  t.name = "CODIGO";
  t.keyExpr = "codigo";
  t.keyLen = 16;
  return t;
}

// A bag built from 1,000,000 keys; with a sort budget (argument, MiB) smaller than the keys,
// sorted runs are written beside the bag and merged while the tree is built.
void buildBag(benchmark::State& state, size_t budgetMiB) {
  if (budgetMiB) xb::cdx::KeySorter::defaults().budget = budgetMiB << 20;
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = keys();
    auto bag = Bag::create(benchDir() + "/build.cdx", false);
    state.ResumeTiming();
    bag->createTag(info(), std::move(copy), kKeys);
    bag->flush();
  }
  xb::cdx::KeySorter::defaults() = {};
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_Build1M(benchmark::State& state) { buildBag(state, 0); }
BENCHMARK(BM_Build1M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Build1MSpilling(benchmark::State& state) { buildBag(state, 4); }
BENCHMARK(BM_Build1MSpilling)->Unit(benchmark::kMillisecond)->Iterations(3);

Bag& builtBag() {
  static std::unique_ptr<Bag> bag = [] {
    auto b = Bag::create(benchDir() + "/seek.cdx", false);
    b->createTag(info(), keys(), kKeys);
    b->flush();
    return b;
  }();
  return *bag;
}

void BM_Seek(benchmark::State& state) {
  Tag& t = builtBag().tag(0);
  std::mt19937 rng(5);
  std::vector<std::string> probes;
  for (int i = 0; i < 1 << 16; ++i) probes.push_back(keys()[rng() % kKeys].first);
  for (auto& p : probes) t.seek(p);  // warm the page cache
  size_t i = 0, found = 0;
  for (auto _ : state) {
    found += t.seek(probes[i++ & 0xFFFF]);
  }
  if (found != size_t(state.iterations())) state.SkipWithError("a seek missed");
}
BENCHMARK(BM_Seek)->Iterations(1000000);

// The same seeks on the bag opened shared: each one takes and drops the index read lock and
// checks the change counter, as every user of a shared bag must.
void BM_SeekShared(benchmark::State& state) {
  auto bag = Bag::create(benchDir() + "/shared.cdx", true);
  Tag& t = bag->createTag(info(), keys(), kKeys);
  std::mt19937 rng(5);
  std::vector<std::string> probes;
  for (int i = 0; i < 1 << 16; ++i) probes.push_back(keys()[rng() % kKeys].first);
  for (auto& p : probes) t.seek(p);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(t.seek(probes[i++ & 0xFFFF]));
}
BENCHMARK(BM_SeekShared)->Iterations(1000000);

// Keys added one at a time to the 1,000,000-key tag at random places (commits of new
// records) in an exclusive bag.
void BM_Insert(benchmark::State& state) {
  auto bag = Bag::create(benchDir() + "/insert.cdx", false);
  Tag& t = bag->createTag(info(), keys(), kKeys);
  std::mt19937 rng(9);
  uint32_t rec = kKeys;
  for (auto _ : state) {
    std::string k = "ART-" + std::to_string(rng() % 100) + "-" + std::to_string(rng() % 1000000);
    t.insert(k, ++rec);
  }
  bag->flush();
}
BENCHMARK(BM_Insert)->Iterations(200000);

void BM_Walk(benchmark::State& state) {
  Tag& t = builtBag().tag(0);
  for (auto _ : state) {
    uint64_t n = 0;
    for (bool ok = t.goTop(); ok; ok = t.skip(1)) ++n;
    if (n != kKeys) state.SkipWithError("walk lost entries");
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
