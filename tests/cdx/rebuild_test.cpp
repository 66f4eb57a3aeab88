// Orders built in one pass must come out byte for byte as the engine builds them: the keys
// of each golden bag (read back with our reader) are built again, tag by tag in order-number
// order, into a new bag, and the two files compared. Each build runs twice: with the keys
// sorted in memory and with a budget so small that they spill in many runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "exp_file.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/cdx/tag.h"

using namespace cdxtest;
using xb::cdx::Bag;
using xb::cdx::Tag;

namespace {

struct Target {
  std::string bag, table;
};

// The sorters' memory budget for one test (0: the default, nothing spills here).
class Rebuild : public ::testing::TestWithParam<std::tuple<Target, size_t>> {
 protected:
  void SetUp() override {
    if (std::get<1>(GetParam())) xb::cdx::KeySorter::defaults().budget = std::get<1>(GetParam());
  }
  void TearDown() override { xb::cdx::KeySorter::defaults() = {}; }
  const Target& target() const { return std::get<0>(GetParam()); }
};

// Only the bag is left in DIR: run files go away with their sorter.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  return names;
}

TEST_P(Rebuild, SameBytesAsTheEngine) {
  const Target& tg = target();
  ExpFile exp = readExp(dataPath(tg.table + ".exp"));
  auto golden = Bag::open(dataPath(tg.bag + ".cdx"), false, true);
  std::string out = tempDir() + "/" + tg.bag + ".cdx";
  {
    auto fresh = Bag::create(out, false);
    for (size_t i = 0; i < golden->tagCount(); ++i) {
      auto& t = dynamic_cast<xb::cdx::TagImpl&>(golden->tag(i));
      for (auto& e : exp.tags)
        if (e.name == t.info().name && e.bagFile == tg.bag + ".cdx") t.setKeyType(e.keyType);
      std::vector<std::pair<std::string, uint32_t>> keys;
      t.walk([&](std::string_view k, uint32_t r) { keys.emplace_back(std::string(k), r); });
      std::reverse(keys.begin(), keys.end());  // the builder sorts: hand it disorder
      fresh->createTag(t.info(), std::move(keys), exp.recCount);
    }
  }
  EXPECT_EQ(byteDiff(readFile(out), readFile(dataPath(tg.bag + ".cdx"))), "");
  EXPECT_EQ(filesIn(std::filesystem::path(out).parent_path()),
            std::vector<std::string>{tg.bag + ".cdx"});
}

// REINDEX of an open bag: the file is written anew and the Tag references stay usable.
TEST_P(Rebuild, ReindexInPlaceGivesTheSameBytes) {
  const Target& tg = target();
  ExpFile exp = readExp(dataPath(tg.table + ".exp"));
  std::string path = tempCopy(tg.bag + ".cdx");
  {
    auto bag = Bag::open(path, false);
    std::vector<std::vector<std::pair<std::string, uint32_t>>> keys(bag->tagCount());
    for (size_t i = 0; i < bag->tagCount(); ++i) {
      auto& t = dynamic_cast<xb::cdx::TagImpl&>(bag->tag(i));
      for (auto& e : exp.tags)
        if (e.name == t.info().name && e.bagFile == tg.bag + ".cdx") t.setKeyType(e.keyType);
      t.walk([&](std::string_view k, uint32_t r) { keys[i].emplace_back(std::string(k), r); });
    }
    Tag& first = bag->tag(0);
    const uint64_t count = first.keyCount();
    bag->reindex(keys, exp.recCount);
    EXPECT_EQ(first.keyCount(), count);
  }
  EXPECT_EQ(byteDiff(readFile(path), readFile(dataPath(tg.bag + ".cdx"))), "");
  EXPECT_EQ(filesIn(std::filesystem::path(path).parent_path()),
            std::vector<std::string>{tg.bag + ".cdx"});
}

INSTANTIATE_TEST_SUITE_P(
    Targets, Rebuild,
    ::testing::Combine(::testing::Values(Target{"tipos", "tipos"}, Target{"movim", "movim"},
                                         Target{"movim2", "movim"}, Target{"grande", "grande"},
                                         Target{"vacia", "vacia"}),
                       ::testing::Values(size_t(0), size_t(4096))),
    [](const auto& info) {
      const size_t budget = std::get<1>(info.param);
      return std::get<0>(info.param).bag + (budget ? "_spilling" : "_in_memory");
    });

}  // namespace
