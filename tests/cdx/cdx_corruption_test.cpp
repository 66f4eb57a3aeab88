// Damaged bags: each kind of damage gives the bag's corruption error naming the file (and the
// tag when one is involved); truncated and byte-flipped copies of real bags fail cleanly or
// read something, never crash and never walk forever.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "exp_file.h"
#include "xbase/core/error.h"
#include "xbase/table/cdx/bag.h"
#include "xbase/table/cdx/format.h"
#include "xbase/table/cdx/tag.h"

using namespace cdxtest;
using xb::cdx::Bag;
namespace fmt = xb::cdx::fmt;

namespace {

// Offsets in movim2.cdx (one tag MOVIM2: header 0x600, root interior 0xE00, leaves from 0xA00).
constexpr uint32_t kTagHeader = 0x600, kRoot = 0xE00, kFirstLeaf = 0xA00;

// Writes V into the copy at byte offset OFF with the format's own 32-bit writer, so the damage
// lands in the same layout the engine reads.
void patch32(std::string& b, uint32_t off, uint32_t v) { fmt::put32(reinterpret_cast<uint8_t*>(&b[off]), v); }
void patch16(std::string& b, uint32_t off, uint16_t v) { fmt::put16(reinterpret_cast<uint8_t*>(&b[off]), v); }

// Opens the damaged copy and walks its order both ways.
void openAndWalk(const std::string& path) {
  // Opening alone only reads the headers; walking every tag top to bottom and back is what reaches
  // damage in interior and leaf pages.
  auto bag = Bag::open(path, false, true);
  for (size_t i = 0; i < bag->tagCount(); ++i) {
    auto& t = bag->tag(i);
    for (bool ok = t.goTop(); ok; ok = t.skip(1)) {}
    for (bool ok = t.goBottom(); ok; ok = t.skip(-1)) {}
  }
}

// One kind of damage: a label for the trace, an edit applied to a good copy, and the text expected
// in Error::operation.
struct Damage {
  const char* what;
  std::function<void(std::string&)> apply;
  // Empty for damage to the bag header or directory, which is found before any tag is being read.
  const char* tag;  // operation named in the error
};

TEST(CdxCorruption, EachDamageGivesTheCorruptionError) {
  // The two child-pointer cases patch the same interior-entry offset with put32be rather than
  // patch32, once to a far offset and once back to the root itself.
  const Damage cases[] = {
      {"bad signature", [](std::string& b) { b[fmt::kHdrSignature] = 0x21; }, ""},
      {"truncated below the header", [](std::string& b) { b.resize(700); }, ""},
      {"directory root beyond the file", [](std::string& b) { patch32(b, 0, 0x100000); }, ""},
      {"tag root beyond the file", [](std::string& b) { patch32(b, kTagHeader, 0x7FFFFE00); }, "MOVIM2"},
      {"tag root not on a page boundary", [](std::string& b) { patch32(b, kTagHeader, kRoot + 3); }, "MOVIM2"},
      {"key length zero", [](std::string& b) { patch16(b, kTagHeader + fmt::kHdrKeyLen, 0); }, "MOVIM2"},
      {"key expression past the pool", [](std::string& b) { patch16(b, kTagHeader + fmt::kHdrKeyLenExpr, 600); }, "MOVIM2"},
      {"key expression length zero", [](std::string& b) { patch16(b, kTagHeader + fmt::kHdrKeyLenExpr, 0); }, "MOVIM2"},
      {"leaf key count beyond the page", [](std::string& b) { patch16(b, kFirstLeaf + fmt::kNodeCount, 400); }, "MOVIM2"},
      {"interior key count beyond the page", [](std::string& b) { patch16(b, kRoot + fmt::kNodeCount, 200); }, "MOVIM2"},
      {"child beyond the file", [](std::string& b) { fmt::put32be(reinterpret_cast<uint8_t*>(&b[kRoot + 12 + 8 + 4]), 0x7FFF0000); }, "MOVIM2"},
      {"leaf chain looping to itself", [](std::string& b) { patch32(b, kFirstLeaf + fmt::kNodeRight, kFirstLeaf); }, "MOVIM2"},
      {"leaf chain looping back", [](std::string& b) { patch32(b, kFirstLeaf + 0x200 + fmt::kNodeRight, kFirstLeaf); }, "MOVIM2"},
      {"interior page where a leaf should be", [](std::string& b) { patch32(b, kFirstLeaf + fmt::kNodeRight, kRoot); }, "MOVIM2"},
      {"root pointing at itself", [](std::string& b) { fmt::put32be(reinterpret_cast<uint8_t*>(&b[kRoot + 12 + 8 + 4]), kRoot); }, "MOVIM2"},
  };
  // Every case starts from a fresh copy of the good bytes, so damage never piles up across cases.
  const std::string good = readFile(dataPath("movim2.cdx"));
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::string bytes = good;
    d.apply(bytes);
    // tempDir() makes a new directory on each pass, so each case has its own path and the check on
    // fileName tells them apart.
    std::string path = tempDir() + "/movim2.cdx";
    writeFile(path, bytes);
    try {
      openAndWalk(path);
      // Reached only when the open and both walks finished without throwing, which counts as a
      // failure.
      ADD_FAILURE() << "no error";
    } catch (const xb::Error& e) {
      EXPECT_EQ(e.subsystem, "DBFCDX");
      EXPECT_EQ(e.genCode, xb::eg::Corruption);
      EXPECT_EQ(e.subCode, 1012);
      EXPECT_EQ(e.description, "Corruption detected");
      EXPECT_EQ(e.fileName, path);
      EXPECT_EQ(e.operation, d.tag);
    }
  }
}

// A bag file that does not exist must give an open error from the same subsystem, not a corruption
// error.
TEST(CdxCorruption, MissingBagIsAnOpenError) {
  try {
    Bag::open(tempDir() + "/none.cdx", true);
    ADD_FAILURE() << "no error";
  } catch (const xb::Error& e) {
    EXPECT_EQ(e.subsystem, "DBFCDX");
    EXPECT_EQ(e.subCode, 1003);
    EXPECT_EQ(e.osCode, 2);
  }
}

// Truncated and byte-flipped copies: every operation either works or throws xb::Error, and
// walks end (bounded here far above any honest walk).
TEST(CdxCorruption, DamagedCopiesFailCleanly) {
  // The fixed seed makes the damaged copies the same on every run, so a failing round can be
  // reproduced by its number.
  std::mt19937 rng(1234);
  int errors = 0, survived = 0;
  for (std::string name : {"movim2.cdx", "tipos.cdx", "sample.cdx", "big.cdx"}) {
    const std::string good = readFile(dataPath(name));
    const std::string dir = tempDir();
    for (int round = 0; round < 150; ++round) {
      std::string bytes = good;
      // Every fifth round truncates to a random length from 0 to one byte short of the original;
      // the other rounds overwrite 1 to 8 bytes.
      if (round % 5 == 0) {
        bytes.resize(rng() % bytes.size());
      } else {
        int flips = 1 + int(rng() % 8);
        for (int f = 0; f < flips; ++f) {
          // mostly inside node and header fields, where damage matters
          size_t page = rng() % (bytes.size() / 512), in = rng() % 2 ? rng() % 24 : rng() % 512;
          bytes[page * 512 + in] = char(rng());
        }
      }
      std::string path = dir + "/" + name;
      writeFile(path, bytes);
      try {
        auto bag = Bag::open(path, false);
        // A walk cannot honestly yield more entries than the file has bytes, so this serves as the
        // cap that reveals a cycle.
        const size_t bound = bytes.size();  // more entries than bytes means a loop
        for (size_t i = 0; i < bag->tagCount(); ++i) {
          auto& t = bag->tag(i);
          size_t n = 0;
          // The loop stops once n passes the bound, so a looping chain ends the test with a
          // message instead of hanging it.
          for (bool ok = t.goTop(); ok && n <= bound; ok = t.skip(1)) ++n;
          ASSERT_LE(n, bound) << "endless walk in " << name << " round " << round;
          n = 0;
          for (bool ok = t.goBottom(); ok && n <= bound; ok = t.skip(-1)) ++n;
          ASSERT_LE(n, bound) << "endless walk back in " << name << " round " << round;
          // The seeks, the count and the insert then erase of the same all-'Q' key for record 77
          // reach code that walking does not; their results are ignored and only whether they
          // throw matters.
          t.seek("A");
          t.seek("");
          t.keyCount();
          t.insert(std::string(t.info().keyLen, 'Q'), 77);
          t.erase(std::string(t.info().keyLen, 'Q'), 77);
        }
        // The flush writes back what the insert and erase changed, so damage met while writing is
        // covered as well.
        bag->flush();
        ++survived;
      } catch (const xb::Error& e) {
        EXPECT_EQ(e.subsystem, "DBFCDX");
        ++errors;
      }
    }
  }
  // Both outcomes must occur across the rounds, which shows the damage sometimes triggers the
  // error and sometimes leaves a readable bag.
  EXPECT_GT(errors, 0);
  EXPECT_GT(survived, 0);
}

}  // namespace
