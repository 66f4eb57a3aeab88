// Leaf pages byte by byte: entry bit fields, duplicate and trailing compression, the exact
// free-bytes word and the growth of the entry width.
#include <gtest/gtest.h>

#include <cstring>

#include "exp_file.h"
#include "xbase/table/cdx/leaf_codec.h"

using namespace xb::cdx;
using cdxtest::dataPath;
using cdxtest::readFile;

namespace {

Node leafOf(int keyLen, std::vector<std::pair<std::string, uint32_t>> entries) {
  Node n;
  n.keyLen = keyLen;
  n.root = true;
  for (auto& [k, r] : entries) {
    n.keys += k;
    n.recs.push_back(r);
  }
  return n;
}

uint32_t entryAt(const uint8_t* page, int i) {
  int N = page[fmt::kLeafEntryBytes];
  uint32_t v = 0;
  for (int b = N - 1; b >= 0; --b) v = (v << 8) | page[fmt::kLeafEntries + i * N + b];
  return v;
}

// The engine's own leaf (tag CODE of sample.cdx): decoded as documented, encoded back to the
// same 512 bytes.
TEST(LeafLayout, EngineLeafDecodesAndEncodesBackIdentically) {
  std::string file = readFile(dataPath("sample.cdx"));
  const uint8_t* page = reinterpret_cast<const uint8_t*>(file.data()) + 0xA00;
  Node n;
  ASSERT_TRUE(leaf::decode(page, KeyGeom{6, ' '}, n));
  ASSERT_EQ(n.count(), 8u);
  EXPECT_EQ(n.key(0), "      ");
  EXPECT_EQ(n.recs[0], 6u);
  EXPECT_EQ(n.key(1), "A001  ");
  EXPECT_EQ(n.key(2), "A001  ");
  EXPECT_EQ(n.recs[2], 4u);
  EXPECT_EQ(n.key(3), "B002  ");
  uint8_t again[512];
  leaf::encode(n, KeyGeom{6, ' '}, again);
  EXPECT_EQ(std::memcmp(again, page, 512), 0);
  EXPECT_EQ(fmt::get16(again + fmt::kLeafFree), 440);
}

TEST(LeafLayout, DuplicateCountIsCappedByTrailingBlanks) {
  // K=10: 4 bits each for dup and trl, 16 for the record.
  Node n = leafOf(10, {{"AB        ", 1}, {"AB        ", 2}, {"ABC       ", 3}, {"          ", 4}, {"ZZZZZZZZZZ", 5}});
  uint8_t page[512];
  leaf::encode(n, KeyGeom{10, ' '}, page);
  auto fields = [&](int i) {
    uint32_t v = entryAt(page, i);
    return std::tuple<uint32_t, uint32_t, uint32_t>(v & 0xFFFF, (v >> 16) & 15, (v >> 20) & 15);
  };
  EXPECT_EQ(fields(0), std::make_tuple(1u, 0u, 8u));   // first of the page: no dup
  EXPECT_EQ(fields(1), std::make_tuple(2u, 2u, 8u));   // dup capped at K - trl = 2
  EXPECT_EQ(fields(2), std::make_tuple(3u, 2u, 7u));   // stores "C"
  EXPECT_EQ(fields(3), std::make_tuple(4u, 0u, 10u));  // all blanks: nothing stored
  EXPECT_EQ(fields(4), std::make_tuple(5u, 0u, 0u));
  // key bytes from the end: "AB", "C", "ZZZZZZZZZZ"
  EXPECT_EQ(std::string(reinterpret_cast<char*>(page) + 512 - 13, 13), "ZZZZZZZZZZCAB");
  EXPECT_EQ(fmt::get16(page + fmt::kLeafFree), 488 - 5 * 3 - 13);
  Node back;
  ASSERT_TRUE(leaf::decode(page, KeyGeom{10, ' '}, back));
  EXPECT_EQ(back.keys, n.keys);
  EXPECT_EQ(back.recs, n.recs);
}

TEST(LeafLayout, EntryWidthGrowsWithTheRecordNumber) {
  struct Case {
    int keyLen;
    uint32_t rec;
    int bytes, recBits;
  } cases[] = {{10, 65535, 3, 16}, {10, 65536, 4, 24}, {1, 4194303, 3, 22}, {100, 1023, 3, 10},
               {100, 3300, 4, 18}, {240, 256, 4, 16}, {10, 0x1000000, 5, 32}};
  for (auto& c : cases) {
    Node n = leafOf(c.keyLen, {{std::string(c.keyLen, 'x'), c.rec}});
    uint8_t page[512];
    leaf::encode(n, KeyGeom{c.keyLen, ' '}, page);
    EXPECT_EQ(page[fmt::kLeafEntryBytes], c.bytes) << c.keyLen << "/" << c.rec;
    EXPECT_EQ(page[fmt::kLeafRecBits], c.recBits) << c.keyLen << "/" << c.rec;
    Node back;
    ASSERT_TRUE(leaf::decode(page, KeyGeom{c.keyLen, ' '}, back));
    EXPECT_EQ(back.recs[0], c.rec);
  }
}

TEST(LeafLayout, NumericKeysCompressTrailingZeros) {
  std::string k1("\xBF\xF0\0\0\0\0\0\0", 8), k2("\xBF\xF8\0\0\0\0\0\0", 8);
  Node n = leafOf(8, {{k1, 1}, {k2, 2}});
  uint8_t page[512];
  leaf::encode(n, KeyGeom{8, 0}, page);
  EXPECT_EQ((entryAt(page, 0) >> 16) & 15, 0u);
  EXPECT_EQ((entryAt(page, 0) >> 20) & 15, 6u);
  EXPECT_EQ((entryAt(page, 1) >> 16) & 15, 1u);
  EXPECT_EQ(fmt::get16(page + fmt::kLeafFree), 488 - 6 - 2 - 1);
}

}  // namespace
