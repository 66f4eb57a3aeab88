// Keys sorted in bounded memory: what comes out of a sorter that spilled many runs is what a
// plain sort gives, the bags built from it are the bytes of the in-memory build, and the run
// file never outlives its sorter, whether the build succeeds or fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "exp_file.h"
#include "xbase/core/error.h"
#include "xbase/table/cdx/bag.h"

using namespace cdxtest;
using xb::cdx::Bag;
using xb::cdx::KeySorter;
using xb::cdx::TagInfo;
using Entry = std::pair<std::string, uint32_t>;

namespace {

struct BudgetGuard {
  explicit BudgetGuard(size_t budget, std::string dir = {}) {
    KeySorter::defaults().budget = budget ? budget : KeySorter::kDefaultBudget;
    KeySorter::defaults().tempDir = std::move(dir);
  }
  ~BudgetGuard() { KeySorter::defaults() = {}; }
};

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

enum class Arrival { Rising, Falling, Shuffled };

// Codes of varying length (some shorter than the key and padded, some cut), many repeated.
std::vector<Entry> makeKeys(Arrival arrival, uint32_t n) {
  std::mt19937 rng(7);
  std::vector<Entry> keys;
  for (uint32_t r = 1; r <= n; ++r) {
    std::string k = "C" + std::to_string(rng() % 700);
    if (r % 5 == 0) k += "-LONGER-THAN-THE-KEY";
    keys.emplace_back(k, r);
  }
  if (arrival == Arrival::Falling) std::reverse(keys.begin(), keys.end());
  if (arrival == Arrival::Shuffled) std::shuffle(keys.begin(), keys.end(), rng);
  return keys;
}

// The expected stream: padded/cut keys by (key, record), the lowest record per key if unique.
std::vector<Entry> model(std::vector<Entry> keys, int len, bool unique) {
  for (auto& [k, r] : keys) k.resize(size_t(len), ' ');
  std::sort(keys.begin(), keys.end());
  if (unique)
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const Entry& a, const Entry& b) { return a.first == b.first; }),
               keys.end());
  return keys;
}

struct Case {
  const char* name;
  bool unique, descending;
  Arrival arrival;
};

class Spill : public ::testing::TestWithParam<Case> {};

TEST_P(Spill, SameStreamAndSameBagAsInMemory) {
  const Case& c = GetParam();
  const int len = 10;
  const std::vector<Entry> keys = makeKeys(c.arrival, 5000);
  TagInfo info;
  info.name = "CODIGO";
  info.keyExpr = "codigo";
  info.keyLen = uint16_t(len);
  info.unique = c.unique;
  info.descending = c.descending;

  const std::string dir = tempDir();
  KeySorter s(len, ' ', c.unique, dir, 1000);
  for (auto& [k, r] : keys) s.add(k, r);
  EXPECT_GT(s.runCount(), 20u);
  s.finish();
  std::vector<Entry> got;
  const uint8_t* k;
  uint32_t r;
  while (s.next(k, r)) got.emplace_back(std::string(reinterpret_cast<const char*>(k), len), r);
  EXPECT_EQ(got, model(keys, len, c.unique));
  EXPECT_EQ(s.maxRec(), 5000u);

  std::string bytes[2];
  for (int spill = 0; spill < 2; ++spill) {
    BudgetGuard g(spill ? 700 : 0);
    const std::string path = dir + "/b" + std::to_string(spill) + ".cdx";
    {
      auto bag = Bag::create(path, false);
      KeySorter ks = bag->sorter(info);
      for (auto& [key, rec] : keys) ks.add(key, rec);
      EXPECT_EQ(ks.runCount() > 0, spill == 1);
      bag->createTag(info, ks, 5000);
    }
    bytes[spill] = readFile(path);
  }
  EXPECT_EQ(byteDiff(bytes[1], bytes[0]), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Spill,
    ::testing::Values(Case{"plain", false, false, Arrival::Rising},
                      Case{"unique", true, false, Arrival::Rising},
                      Case{"descending", false, true, Arrival::Rising},
                      Case{"unique_descending_falling", true, true, Arrival::Falling},
                      Case{"shuffled", false, false, Arrival::Shuffled},
                      Case{"unique_shuffled", true, false, Arrival::Shuffled}),
    [](const auto& info) { return std::string(info.param.name); });

// REINDEX of a shared bag refills the trees key by key from the merged runs.
TEST(Spill, SharedReindexFromRunsGivesTheSameBytes) {
  const std::vector<Entry> keys = makeKeys(Arrival::Rising, 3000);
  std::string bytes[2];
  for (int spill = 0; spill < 2; ++spill) {
    const std::string path = tempDir() + "/sh.cdx";
    {
      auto bag = Bag::create(path, true);
      TagInfo a;
      a.name = "A";
      a.keyExpr = "codigo";
      a.keyLen = 8;
      TagInfo u = a;
      u.name = "U";
      u.unique = true;
      bag->createTag(a, {}, 0);
      bag->createTag(u, {}, 0);
      BudgetGuard g(spill ? 500 : 0);
      std::vector<KeySorter> sorters;
      for (size_t i = 0; i < bag->tagCount(); ++i) {
        sorters.push_back(bag->sorter(bag->tag(i).info()));
        for (auto& [k, r] : keys) sorters.back().add(k, r);
        EXPECT_EQ(sorters.back().runCount() > 0, spill == 1);
      }
      bag->reindex(sorters, 3000);
      EXPECT_EQ(bag->tag(1).keyCount(), model(keys, 8, true).size());
    }
    EXPECT_EQ(filesIn(std::filesystem::path(path).parent_path()), std::vector<std::string>{"sh.cdx"});
    bytes[spill] = readFile(path);
  }
  EXPECT_EQ(byteDiff(bytes[1], bytes[0]), "");
}

// The run file is nobody else's: its name goes as soon as it is made, so no other process
// opens it, and a build that fails half way (here: the caller throws while feeding) leaves
// none.
TEST(Spill, RunFileGoesWithTheSorterOnError) {
  const std::string dir = tempDir();
  try {
    KeySorter s(12, ' ', false, dir, 256);
    for (uint32_t r = 1; r <= 400; ++r) s.add("K" + std::to_string(r), r);
    ASSERT_GT(s.runCount(), 0u);
    EXPECT_TRUE(filesIn(dir).empty());
    throw std::runtime_error("key expression failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(filesIn(dir).empty());
}

// A run that cannot be written is a create error naming the file; the bag being indexed is
// not touched, since the keys are all taken before the bag changes.
TEST(Spill, UnwritableRunIsAnErrorAndTheBagIsKept) {
  const std::string path = tempCopy("tipos.cdx");
  const std::string before = readFile(path);
  const std::string missing = tempDir() + "/gone";
  auto bag = Bag::open(path, false);
  BudgetGuard g(64, missing);
  TagInfo info = bag->tag(0).info();
  try {
    KeySorter s = bag->sorter(info);
    for (uint32_t r = 1; r <= 100; ++r) s.add("K" + std::to_string(r), r);
    bag->createTag(info, s, 100);
    FAIL() << "no error";
  } catch (const xb::Error& e) {
    EXPECT_EQ(e.subsystem, "DBFCDX");
    EXPECT_EQ(e.subCode, 1004);
    EXPECT_EQ(e.fileName.rfind(missing + "/", 0), 0u) << e.fileName;
  }
  bag.reset();
  EXPECT_EQ(byteDiff(readFile(path), before), "");
}

}  // namespace
