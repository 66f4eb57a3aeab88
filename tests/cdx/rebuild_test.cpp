// Orders built in one pass must come out byte for byte as the engine builds them: the keys
// of each golden bag (read back with our reader) are built again, tag by tag in order-number
// order, into a new bag, and the two files compared.
#include <gtest/gtest.h>

#include "exp_file.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/cdx/tag.h"

using namespace cdxtest;
using xb::cdx::Bag;

namespace {

struct Target {
  std::string bag, table;
};

class Rebuild : public ::testing::TestWithParam<Target> {};

TEST_P(Rebuild, SameBytesAsTheEngine) {
  const Target& tg = GetParam();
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
}

INSTANTIATE_TEST_SUITE_P(Targets, Rebuild,
                         ::testing::Values(Target{"tipos", "tipos"}, Target{"movim", "movim"},
                                           Target{"movim2", "movim"}, Target{"grande", "grande"},
                                           Target{"vacia", "vacia"}),
                         [](const auto& info) { return info.param.bag; });

}  // namespace
