// Bags written by the reference engine: every order walks, counts and seeks as the engine
// read it back (the .exp files beside them), and every tree passes the structural check.
#include <gtest/gtest.h>

#include <fstream>

#include "exp_file.h"
#include "tree_check.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/cdx/key_encoding.h"

using namespace cdxtest;
using xb::cdx::Bag;
using xb::cdx::Tag;

namespace {

struct Golden {
  ExpFile exp;
  std::vector<std::unique_ptr<Bag>> bags;
  std::vector<Tag*> orders;  // by order number across the bags
};

Golden openGolden(const std::string& table) {
  Golden g;
  g.exp = readExp(dataPath(table + ".exp"));
  std::vector<std::string> files;
  for (auto& t : g.exp.tags)
    if (std::find(files.begin(), files.end(), t.bagFile) == files.end()) files.push_back(t.bagFile);
  for (auto& f : files) {
    g.bags.push_back(Bag::open(dataPath(f), true, true));
    for (size_t i = 0; i < g.bags.back()->tagCount(); ++i) g.orders.push_back(&g.bags.back()->tag(i));
  }
  for (size_t i = 0; i < g.orders.size() && i < g.exp.tags.size(); ++i)
    g.orders[i]->setKeyType(g.exp.tags[i].keyType);
  return g;
}

std::vector<uint32_t> walk(Tag& t, bool down) {
  std::vector<uint32_t> out;
  for (bool ok = down ? t.goTop() : t.goBottom(); ok; ok = t.skip(down ? 1 : -1)) out.push_back(t.recno());
  if (!down) std::reverse(out.begin(), out.end());
  return out;
}

// Key bytes of a value text written in the order's own type.
std::string fullKey(const ExpTag& e, const std::string& text) {
  std::string k = keyBytes(e.keyType, text, e.keyType, e.keyLen);
  if (e.keyType == 'C') k.resize(e.keyLen, ' ');
  return k;
}

bool matches(Tag& t, const std::string& key, xb::cdx::SeekMode mode) {
  if (mode == xb::cdx::SeekMode::Day)
    return xb::cdx::decodeKey(t.key(), 'T').jd == xb::cdx::decodeKey(key, 'T').jd;
  return t.key().substr(0, key.size()) == key;
}

class GoldenBag : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenBag, OrdersMatchTheEngine) {
  Golden g = openGolden(GetParam());
  ASSERT_EQ(g.orders.size(), g.exp.tags.size());
  for (size_t i = 0; i < g.orders.size(); ++i) {
    const ExpTag& e = g.exp.tags[i];
    Tag& t = *g.orders[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(t.info().name, e.name);
    EXPECT_EQ(t.info().keyExpr, e.keyExpr);
    EXPECT_EQ(t.info().forExpr, e.forExpr);
    EXPECT_EQ(t.info().keyLen, e.keyLen);
    EXPECT_EQ(t.info().descending, e.descending);
    EXPECT_EQ(t.info().unique, e.unique);
    EXPECT_EQ(t.keyCount(), e.keyCount);
    EXPECT_EQ(walk(t, true), e.walk) << "top to bottom";
    EXPECT_EQ(walk(t, false), e.walk) << "bottom to top";
    if (!e.keys.empty()) {  // K lines: the key of each walk entry
      size_t n = 0;
      for (bool ok = t.goTop(); ok && n < e.keys.size(); ok = t.skip(1), ++n) {
        EXPECT_EQ(t.recno(), e.keys[n].first);
        EXPECT_EQ(std::string(t.key()), fullKey(e, e.keys[n].second))
            << "record " << e.keys[n].first;
      }
      EXPECT_EQ(n, e.keys.size());
    }
  }
  for (auto& b : g.bags) EXPECT_EQ(checkBag(*b), "") << b->path();
}

// The probes: the sought value is encoded for the order, sought, and with deleted records
// hidden the landing moves on past deleted ones (their flags come from the table's REC lines).
TEST_P(GoldenBag, SeeksMatchTheEngine) {
  Golden g = openGolden(GetParam());
  int checked = 0;
  for (const ExpSeek& s : g.exp.seeks) {
    SCOPED_TRACE(s.line);
    size_t o = 0;
    while (o < g.exp.tags.size() && g.exp.tags[o].name != s.tag) ++o;
    ASSERT_LT(o, g.orders.size());
    Tag& t = *g.orders[o];
    const ExpTag& e = g.exp.tags[o];
    std::string key = keyBytes(s.type, s.value, e.keyType, e.keyLen);
    bool typeOk = e.keyType == s.type || (s.type == 'D' && e.keyType == 'T') ||
                  (s.type == 'T' && e.keyType == 'D');
    bool found = false;
    bool valid = false;
    if (typeOk) {
      auto mode = (s.type == 'D' && e.keyType == 'T') ? xb::cdx::SeekMode::Day : xb::cdx::SeekMode::Prefix;
      found = t.seek(key, s.last, mode);
      valid = t.valid();
      if (s.deleted) {
        while (valid && g.exp.deleted.count(t.recno())) valid = t.skip(1);
        found = found && valid && matches(t, key, mode);
      }
      if (!found && !s.soft) valid = false;
    }
    EXPECT_EQ(found, s.found);
    EXPECT_EQ(!valid, s.eof);
    EXPECT_EQ(valid ? t.recno() : g.exp.recCount + 1, s.recno);
    if (valid && s.hasKey) {
      EXPECT_EQ(std::string(t.key()), fullKey(e, s.key));
    }
    ++checked;
  }
  EXPECT_EQ(checked, int(g.exp.seeks.size()));
}

INSTANTIATE_TEST_SUITE_P(Tables, GoldenBag, ::testing::Values("tipos", "movim", "grande", "hist", "vacia"));

// big.cdx was maintained by the engine in shared mode (uneven leaves, mixed entry widths, a
// free list); big_fresh.cdx is its fresh build. Both must walk as the engine walked them.
TEST(GoldenBigBags, WalkAsTheEngineDid) {
  for (std::string bag : {"big", "big_fresh"}) {
    auto b = Bag::open(dataPath(bag + ".cdx"), false, true);
    for (std::string tag : {"name", "id", "longk"}) {
      SCOPED_TRACE(bag + " " + tag);
      Tag* t = b->findTag(tag);
      ASSERT_NE(t, nullptr);
      if (tag == "id") t->setKeyType('N');
      std::ifstream in(dataPath(bag + "_order_" + tag + ".txt"));
      std::vector<uint32_t> want;
      for (uint32_t r; in >> r;) want.push_back(r);
      EXPECT_EQ(walk(*t, true), want);
      EXPECT_EQ(walk(*t, false), want);
    }
    EXPECT_EQ(checkBag(*b), "");
  }
}

}  // namespace
