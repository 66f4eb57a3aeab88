// Bags we write and then keep changing: random inserts and erases checked against a model,
// page splits, merges and free-page reuse, unique orders, replacing, dropping and zapping tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <map>
#include <set>

#include "exp_file.h"
#include "tree_check.h"
#include "xbase/core/error.h"
#include "xbase/core/value.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/cdx/key_encoding.h"

using namespace cdxtest;
using xb::cdx::Bag;
using xb::cdx::Tag;
using xb::cdx::TagInfo;
using Entry = std::pair<std::string, uint32_t>;
using Model = std::multiset<Entry>;

namespace {

TagInfo textTag(const std::string& name, int len, bool desc = false, bool unique = false) {
  TagInfo t;
  t.name = name;
  t.keyExpr = "codigo";
  t.keyType = 'C';
  t.keyLen = uint16_t(len);
  t.descending = desc;
  t.unique = unique;
  return t;
}

TagInfo numTag(const std::string& name) {
  TagInfo t;
  t.name = name;
  t.keyExpr = "numero";
  t.keyType = 'N';
  t.keyLen = 8;
  return t;
}

std::vector<Entry> walkAll(Tag& t) {
  std::vector<Entry> out;
  for (bool ok = t.goTop(); ok; ok = t.skip(1)) out.emplace_back(std::string(t.key()), t.recno());
  return out;
}

std::vector<Entry> logical(const Model& m, bool desc) {
  std::vector<Entry> v(m.begin(), m.end());
  if (desc) std::reverse(v.begin(), v.end());
  return v;
}

// Codes with long shared prefixes, trailing blanks and many duplicates, like the suite's.
std::string randomCode(std::mt19937& rng, int len) {
  static const char* fam[] = {"ART-AA-", "ART-AB-", "ART-\xA5", "ZZ", "", "ART-AA-00"};
  std::string s = fam[rng() % 6];
  int digits = 1 + rng() % 5;
  for (int i = 0; i < digits; ++i) s += char('0' + rng() % 10);
  s.resize(len, ' ');
  return s;
}

std::string fmt_key(uint32_t n) {
  std::string s = std::to_string(n);
  return std::string(6 - s.size(), '0') + s;
}

// N records with codes of 10 characters, records 1..N.
std::vector<Entry> randomKeys(unsigned seed, uint32_t n) {
  std::mt19937 rng(seed);
  std::vector<Entry> keys;
  for (uint32_t r = 1; r <= n; ++r) keys.emplace_back(randomCode(rng, 10), r);
  return keys;
}

std::string num(double d) { return xb::cdx::encodeKey(xb::Value::number(d, 10, 0), 'N', 8); }

class RandomUpdates : public ::testing::TestWithParam<bool> {};

TEST_P(RandomUpdates, TagsFollowAModelThroughSplitsMergesAndReopening) {
  const bool shared = GetParam();
  std::mt19937 rng(4242);
  std::string path = tempDir() + "/upd.cdx";
  Model codes, nums;
  {
    auto bag = Bag::create(path, shared);
    std::vector<Entry> initial, initialNums;
    for (uint32_t r = 1; r <= 3000; ++r) {
      initial.emplace_back(randomCode(rng, 12), r);
      initialNums.emplace_back(num(double(int(rng() % 2000)) - 1000), r);
    }
    codes.insert(initial.begin(), initial.end());
    nums.insert(initialNums.begin(), initialNums.end());
    bag->createTag(textTag("CODIGO", 12), initial, 3000);
    bag->createTag(textTag("CODDESC", 12, true), initial, 3000);
    bag->createTag(numTag("NUMERO"), initialNums, 3000);
    Tag& c = *bag->findTag("codigo");
    Tag& d = *bag->findTag("CODDESC");
    Tag& n = *bag->findTag("numero");
    uint32_t nextRec = 3001;
    for (int round = 0; round < 8; ++round) {
      Bag::WriteLock wl(*bag);
      for (int op = 0; op < 2500; ++op) {
        int what = rng() % 10;
        if (what < 5 || codes.size() < 10) {
          // record numbers jump past 65535 so pages must widen their entries
          uint32_t rec = nextRec++ + (round >= 4 ? 70000 : 0);
          std::string k = randomCode(rng, 12);
          c.insert(k, rec);
          d.insert(k, rec);
          codes.insert({k, rec});
          std::string nk = num(double(int(rng() % 2000)) - 1000);
          n.insert(nk, rec);
          nums.insert({nk, rec});
        } else if (what < 9) {
          auto it = codes.begin();
          std::advance(it, rng() % codes.size());
          ASSERT_TRUE(c.erase(it->first, it->second));
          ASSERT_TRUE(d.erase(it->first, it->second));
          codes.erase(it);
          auto jt = nums.begin();
          std::advance(jt, rng() % nums.size());
          ASSERT_TRUE(n.erase(jt->first, jt->second));
          nums.erase(jt);
        } else {
          EXPECT_FALSE(c.erase(randomCode(rng, 12), 999999));
        }
      }
    }
    // Thin the tag out heavily: leaves empty out and merge, the tree gets shallower.
    {
      Bag::WriteLock wl(*bag);
      for (auto it = codes.begin(); it != codes.end();) {
        if (rng() % 10 < 9) {
          ASSERT_TRUE(c.erase(it->first, it->second));
          ASSERT_TRUE(d.erase(it->first, it->second));
          it = codes.erase(it);
        } else {
          ++it;
        }
      }
    }
    EXPECT_EQ(walkAll(c), logical(codes, false));
    EXPECT_EQ(walkAll(d), logical(codes, true));
    EXPECT_EQ(walkAll(n), logical(nums, false));
    EXPECT_EQ(c.keyCount(), codes.size());
    EXPECT_EQ(checkBag(*bag), "");
  }
  auto bag = Bag::open(path, shared);
  bag->findTag("NUMERO")->setKeyType('N');
  EXPECT_EQ(walkAll(*bag->findTag("CODIGO")), logical(codes, false));
  EXPECT_EQ(walkAll(*bag->findTag("CODDESC")), logical(codes, true));
  EXPECT_EQ(walkAll(*bag->findTag("NUMERO")), logical(nums, false));
  EXPECT_EQ(checkBag(*bag), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, RandomUpdates, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Shared" : "Exclusive"; });

// The widest keys: two per leaf, two entries per interior page, a deep tree.
TEST(Maintenance, WidestKeysSplitAndMergeSoundly) {
  std::mt19937 rng(17);
  auto bag = Bag::create(tempDir() + "/wide.cdx", false);
  Tag& t = bag->createTag(textTag("W", 240), {}, 0);
  Model m;
  for (uint32_t r = 1; r <= 600; ++r) {
    std::string k = std::to_string(rng() % 50) + std::string(rng() % 200, 'x') + char('a' + rng() % 26);
    k.resize(240, ' ');
    t.insert(k, r);
    m.insert({k, r});
    if (r % 3 == 0) {
      auto it = m.begin();
      std::advance(it, rng() % m.size());
      ASSERT_TRUE(t.erase(it->first, it->second));
      m.erase(it);
    }
  }
  EXPECT_EQ(walkAll(t), logical(m, false));
  EXPECT_EQ(checkBag(*bag), "");
}

TEST(Maintenance, EmptiedPagesGoToTheFreeListAndAreReused) {
  std::string path = tempDir() + "/free.cdx";
  auto bag = Bag::create(path, false);
  std::vector<Entry> keys = randomKeys(5, 5000);
  Tag& t = bag->createTag(textTag("T", 10), keys, 5000);
  for (auto& [k, r] : keys) ASSERT_TRUE(t.erase(k, r));
  EXPECT_FALSE(t.goTop());
  EXPECT_EQ(t.keyCount(), 0u);
  EXPECT_EQ(checkBag(*bag), "");
  bag->flush();
  const size_t size = readFile(path).size();
  // Half the keys, inserted one by one (pages split half full), fit in the freed pages.
  for (size_t i = 0; i < keys.size() / 2; ++i) t.insert(keys[i].first, keys[i].second);
  EXPECT_EQ(walkAll(t).size(), keys.size() / 2);
  bag->flush();
  EXPECT_EQ(readFile(path).size(), size) << "the file grew although freed pages were available";
  EXPECT_EQ(checkBag(*bag), "");
}

TEST(Maintenance, UniqueOrdersKeepTheFirstRecordOfEachKey) {
  auto bag = Bag::create(tempDir() + "/u.cdx", false);
  Tag& t = bag->createTag(textTag("U", 3, false, true), {{"BBB", 7}, {"AAA", 5}, {"BBB", 2}, {"AAA", 9}}, 9);
  EXPECT_EQ(walkAll(t), (std::vector<Entry>{{"AAA", 5}, {"BBB", 2}}));
  t.insert("AAA", 1);  // the key is present: nothing changes
  t.insert("CCC", 3);
  EXPECT_TRUE(t.erase("BBB", 2));  // record 7 is not brought in
  EXPECT_EQ(walkAll(t), (std::vector<Entry>{{"AAA", 5}, {"CCC", 3}}));
  Tag& d = bag->createTag(textTag("UD", 3, true, true), {{"BBB", 7}, {"AAA", 5}, {"BBB", 2}}, 9);
  EXPECT_EQ(walkAll(d), (std::vector<Entry>{{"BBB", 2}, {"AAA", 5}}));
}

TEST(Maintenance, ReplacingATagMovesItLastAndKeepsTheOthers) {
  std::string path = tempDir() + "/r.cdx";
  auto bag = Bag::create(path, false);
  std::vector<Entry> keys = randomKeys(7, 2000);
  bag->createTag(textTag("A", 10), keys, 2000);
  bag->createTag(textTag("B", 10, true), keys, 2000);
  bag->createTag(textTag("C", 10), {{"X         ", 1}}, 2000);
  auto before = walkAll(*bag->findTag("B"));
  bag->createTag(textTag("A", 10), {{"Y         ", 3}}, 2000);
  ASSERT_EQ(bag->tagCount(), 3u);
  EXPECT_EQ(bag->tag(0).info().name, "B");
  EXPECT_EQ(bag->tag(2).info().name, "A");
  EXPECT_EQ(walkAll(*bag->findTag("B")), before);
  EXPECT_EQ(walkAll(*bag->findTag("A")), (std::vector<Entry>{{"Y         ", 3}}));
  EXPECT_EQ(checkBag(*bag), "");
  bag->dropTag("b");
  EXPECT_EQ(bag->findTag("B"), nullptr);
  EXPECT_EQ(checkBag(*bag), "");
  bag.reset();
  auto again = Bag::open(path, false);
  ASSERT_EQ(again->tagCount(), 2u);
  EXPECT_EQ(again->tag(0).info().name, "C");
  EXPECT_EQ(again->tag(1).info().name, "A");
  EXPECT_EQ(checkBag(*again), "");
}

// Exclusive ZAP writes the bag anew (the same bytes as empty orders built in order); shared,
// each tree is emptied where it stands.
TEST(Maintenance, ZapLeavesEveryTagAnEmptyRootLeaf) {
  const std::string dir = tempDir();
  std::vector<Entry> keys = randomKeys(9, 3000);
  {
    auto empty = Bag::create(dir + "/empty.cdx", false);
    empty->createTag(textTag("A", 10), {}, 0);
    empty->createTag(textTag("B", 10, true), {}, 0);
  }
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    const std::string path = dir + (shared ? "/zs.cdx" : "/zx.cdx");
    auto bag = Bag::create(path, shared);
    bag->createTag(textTag("A", 10), keys, 3000);
    bag->createTag(textTag("B", 10, true), keys, 3000);
    Tag& a = bag->tag(0);
    ASSERT_TRUE(a.goTop());
    bag->zap();
    for (size_t i = 0; i < bag->tagCount(); ++i) {
      EXPECT_FALSE(bag->tag(i).goTop());
      EXPECT_EQ(bag->tag(i).keyCount(), 0u);
    }
    EXPECT_EQ(checkBag(*bag), "");
    if (!shared) {
      EXPECT_EQ(byteDiff(readFile(path), readFile(dir + "/empty.cdx")), "");
    }
    a.insert("K", 1);
    EXPECT_EQ(walkAll(a), (std::vector<Entry>{{"K         ", 1}}));
    EXPECT_EQ(checkBag(*bag), "");
  }
}

// In shared use the file cannot be written anew: REINDEX refills each tree where it stands.
TEST(Maintenance, SharedReindexRefillsTheTrees) {
  auto bag = Bag::create(tempDir() + "/ri.cdx", true);
  std::vector<Entry> keys = randomKeys(3, 2000);
  bag->createTag(textTag("A", 10), keys, 2000);
  bag->createTag(textTag("U", 10, true, true), keys, 2000);
  std::vector<Entry> fewer(keys.begin(), keys.begin() + 700);
  bag->reindex({fewer, fewer}, 2000);
  Model m(fewer.begin(), fewer.end());
  EXPECT_EQ(walkAll(bag->tag(0)), logical(m, false));
  std::map<std::string, uint32_t> firsts;
  for (auto& [k, r] : fewer) firsts.emplace(k, r);  // fewer is in record order
  EXPECT_EQ(bag->tag(1).keyCount(), firsts.size());
  EXPECT_EQ(checkBag(*bag), "");
}

// Keys sorted for another tag (another width or uniqueness) are refused as the bag's invalid
// key, naming it, and the bag keeps what it held.
TEST(Maintenance, ASorterOfAnotherTagIsAnInvalidKey) {
  const std::string path = tempDir() + "/other.cdx";
  auto bag = Bag::create(path, false);
  bag->createTag(textTag("A", 3), {{"AAA", 1}}, 1);
  auto refused = [&](auto&& call) {
    try {
      call();
    } catch (const xb::Error& e) {
      return e.subCode == 1026 && e.fileName == path;
    }
    return false;
  };
  xb::cdx::KeySorter wide = bag->sorter(textTag("B", 5));
  EXPECT_TRUE(refused([&] { bag->createTag(textTag("B", 3), wide, 1); }));
  std::vector<xb::cdx::KeySorter> unique;
  unique.push_back(bag->sorter(textTag("A", 3, false, true)));
  EXPECT_TRUE(refused([&] { bag->reindex(unique, 1); }));
  EXPECT_EQ(bag->tagCount(), 1u);
  EXPECT_EQ(walkAll(bag->tag(0)), (std::vector<Entry>{{"AAA", 1}}));
}

// Seeks on a tree of many levels and long runs of equal keys that cross leaves, against the
// same rules applied to a plain sorted list (storage order).
TEST(Maintenance, SeeksAcrossLeafBoundariesFollowTheRules) {
  std::mt19937 rng(11);
  std::vector<Entry> keys;
  for (uint32_t r = 1; r <= 6000; ++r) {
    std::string k = std::string(1, char('A' + rng() % 3)) + std::string(1, char('A' + rng() % 3));
    k.resize(8, ' ');
    keys.emplace_back(k, r);
  }
  auto bag = Bag::create(tempDir() + "/seek.cdx", false);
  std::vector<Entry> sorted(keys);
  std::sort(sorted.begin(), sorted.end());
  for (bool desc : {false, true}) {
    Tag& t = bag->createTag(textTag(desc ? "D" : "A", 8, desc), keys, 6000);
    for (std::string probe : {"", "A", "AB", "AC      ", "B", "BA", "BD", "C", "CC", "0", "Z", "AA      X"}) {
      const std::string k = probe.substr(0, 8);
      auto cmp = [&](const Entry& e) { return e.first.compare(0, k.size(), k); };
      auto lower = std::find_if(sorted.begin(), sorted.end(), [&](auto& e) { return cmp(e) >= 0; });
      auto upper = std::find_if(sorted.begin(), sorted.end(), [&](auto& e) { return cmp(e) > 0; });
      for (bool last : {false, true}) {
        SCOPED_TRACE((desc ? "descending '" : "ascending '") + probe + (last ? "' last" : "'"));
        const Entry* want = nullptr;
        bool found;
        if (desc == last) {
          found = lower != sorted.end() && cmp(*lower) == 0;
          if (lower != sorted.end()) want = &*lower;
        } else {
          const Entry* before = upper == sorted.begin() ? nullptr : &*(upper - 1);
          found = before && cmp(*before) == 0;
          want = found || !(upper == sorted.end() && !desc) ? before : nullptr;
        }
        EXPECT_EQ(t.seek(k, last), found);
        ASSERT_EQ(t.valid(), want != nullptr);
        if (want) {
          EXPECT_EQ(Entry(std::string(t.key()), t.recno()), *want);
        }
      }
    }
  }
}

// The cursor holds its place while the tree changes under it (splits, its own entry erased).
TEST(Maintenance, CursorSurvivesChangesAroundIt) {
  auto bag = Bag::create(tempDir() + "/c.cdx", false);
  std::vector<Entry> keys;
  for (uint32_t r = 1; r <= 1000; ++r) keys.emplace_back(fmt_key(r), r);
  Tag& t = bag->createTag(textTag("T", 6), keys, 1000);
  ASSERT_TRUE(t.seek(fmt_key(500)));
  for (uint32_t r = 1001; r <= 3000; ++r) t.insert(fmt_key(r % 1000), r);  // splits everywhere
  ASSERT_TRUE(t.skip(1));
  EXPECT_EQ(t.recno(), 1500u);  // the copy of key 500
  ASSERT_TRUE(t.erase(t.key(), t.recno()));
  ASSERT_TRUE(t.skip(1));
  EXPECT_EQ(t.recno(), 2500u);
  ASSERT_TRUE(t.skip(-1));
  EXPECT_EQ(t.recno(), 500u);
}

}  // namespace

namespace {

// A tag is built in (key, record) order whatever order its keys are handed over in:
// record order (an index build), any other (a rebuild from elsewhere), short keys padded,
// long ones cut, and a unique tag keeping the lowest record of each key.
TEST(TagBuild, KeysInAnyOrderGiveTheSameTree) {
  std::vector<Entry> keys = randomKeys(99, 5000);
  keys[10].first = "ART";                   // short: padded with blanks
  keys[11].first = "ART-AA-0012345678XYZ";  // long: cut to the key length
  std::vector<Entry> shuffled = keys;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
  Model model;
  for (auto [k, r] : keys) {
    k.resize(10, ' ');
    model.emplace(k, r);
  }
  for (bool unique : {false, true}) {
    std::vector<std::vector<Entry>> got;
    for (const auto* input : {&keys, &shuffled}) {
      auto bag = Bag::create(tempDir() + "/build" + std::to_string(got.size()) + ".cdx", false);
      got.push_back(walkAll(bag->createTag(textTag("CODIGO", 10, false, unique), *input, 5000)));
    }
    std::vector<Entry> want = logical(model, false);
    if (unique)
      want.erase(std::unique(want.begin(), want.end(), [](auto& a, auto& b) { return a.first == b.first; }),
                 want.end());
    EXPECT_EQ(got[0], want) << "unique " << unique;
    EXPECT_EQ(got[1], want) << "unique " << unique;
  }
}

// A new bag for use alone is built under a temporary name and takes its own once its first
// tag is whole: a program killed during the build leaves the bag that was there before (or
// none), never a file cut short. One that is never finished leaves no temporary behind.
TEST(NewBag, TakesItsNameOnlyWhenItsFirstTagIsWhole) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "alone");
    const std::string dir = tempDir();
    const std::string path = dir + "/work.cdx", temporary = path + ".xbnew";
    {
      auto old = Bag::create(path, shared);
      old->createTag(textTag("OLD", 4), {{"AAAA", 1}}, 1);
    }
    const auto before = std::filesystem::file_size(path);
    {
      auto held = Bag::open(path, true);
      EXPECT_THROW(Bag::create(path, shared), xb::Error) << "a bag in use elsewhere was replaced";
    }
    {
      auto bag = Bag::create(path, shared);
      EXPECT_TRUE(std::filesystem::exists(temporary));
      EXPECT_EQ(std::filesystem::file_size(path), before) << "the earlier bag was touched";
      bag->createTag(textTag("NEW", 4), {{"BBBB", 1}, {"CCCC", 2}}, 2);
      EXPECT_FALSE(std::filesystem::exists(temporary));
      EXPECT_EQ(checkBag(*bag), "");
    }
    EXPECT_EQ(checkBag(*Bag::open(path, false, true)), "");
    EXPECT_NE(Bag::open(path, false, true)->findTag("NEW"), nullptr);
    {
      auto unfinished = Bag::create(dir + "/never.cdx", shared);
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/never.cdx.xbnew"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/never.cdx"));  // put in place empty at its close
  }
}

}  // namespace
