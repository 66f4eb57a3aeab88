/*
 * Checks two table-layer paths against plain reads: SmallTable lookups must answer as a seek on
 * the same tag does, and appendFrom with a FOR condition must copy the same records in the same
 * order with ahead false or true. Each test works in its own empty temporary directory, with the
 * runtime reset and the table layer set up first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pel2tro2/referencia.h"
#include "xbase/core/runtime.h"
#include "xbase/table/commands.h"
#include "xbase/table/dbf.h"
#include "xbase/table/workarea.h"

namespace {

namespace fs = std::filesystem;

class Dir : public ::testing::Test {
 protected:
  void SetUp() override {
    prev_ = fs::current_path();
    // Process id plus test name keeps runs and tests from sharing files; remove_all clears
    // anything a crashed earlier run left.
    dir_ = fs::temp_directory_path() /
           ("referencia_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    xb::resetRuntime();
    xb::initTableLayer();
  }
  void TearDown() override {
    // Tables close before the directory is left and removed.
    xb::closeAll();
    fs::current_path(prev_);
    fs::remove_all(dir_);
  }
  fs::path prev_, dir_;
};

// Zero-padded six-digit code from i*7919 mod 100000, e.g. i=3 gives 23757, written "023757"; i=0
// gives "000000".
std::string codigo(int i) {
  std::string s = std::to_string(i * 7919 % 100000);
  return std::string(6 - s.size(), '0') + s;
}

// Products in an order other than their keys', some codes twice and one short code: every
// lookup answers what a seek on the same tag finds (prefixes, repeated keys, misses).
TEST_F(Dir, FindAnswersAsASeekOnTheBag) {
  xb::DbfTable::create("prod.dbf", {{"CODIGO", 'C', 6, 0}, {"CODVAR", 'C', 8, 0}});
  {
    const int n = xb::useArea("prod", {}, false, true);
    auto& a = xb::area(n);
    for (int i = 0; i < 3000; ++i) {
      a.appendBlank();
      // Each i with i%500==7 repeats the previous code, giving duplicate keys, and the last record
      // gets the short code "12".
      a.put("CODIGO", xb::Value::text(i % 500 == 7 ? codigo(i - 1) : i == 2999 ? "12" : codigo(i)));
      a.put("CODVAR", xb::Value::text("V" + std::to_string(i)));
    }
    a.indexOn("CODIGO", "codigo", "prod");
    a.close();
  }
  pel2tro2::SmallTable ref("prod", "prod", "codigo", {"CODVAR"});

  const int n = xb::useArea("prod", {}, false, true);
  auto& a = xb::area(n);
  a.ordListAdd("prod");
  a.setOrder("codigo");
  // Empty key, a prefix, the short code bare and padded, misses past every digit key and past the
  // letters, and a key longer than the field.
  std::vector<std::string> preguntas = {"", "0", "12", "12    ", "99999 ", "999999", "ZZZZZZ", "1234567"};
  // Runs past the 3000 records, and codes replaced by duplicates are asked too, so these include
  // misses.
  for (int i = 0; i < 3100; i += 3) preguntas.push_back(codigo(i));
  for (int i = 0; i < 50; ++i) preguntas.push_back(codigo(i).substr(0, 3));
  for (const auto& q : preguntas) {
    SCOPED_TRACE("key '" + q + "'");
    const bool hallado = a.seek(xb::Value::text(q), false);
    const auto& r = ref.find(q);
    ASSERT_EQ(r.size(), 1u);
    // A miss must read as CODVAR's width in blanks, 8 spaces.
    EXPECT_EQ(r[0].str, hallado ? a.get("CODVAR").str : std::string(8, ' '));
    EXPECT_EQ(ref.find(xb::Value::text(q))[0].str, r[0].str);
  }
}

// APPEND FROM through the window over more records than one window holds, with a FOR
// condition: the same records, in the same order, as reading one record at a time.
TEST_F(Dir, AppendFromThroughTheWindowCopiesTheSameRecords) {
  xb::DbfTable::create("src.dbf", {{"COMPTE", 'C', 5, 0}, {"NUM", 'N', 8, 0}, {"TXT", 'C', 40, 0}});
  {
    const int n = xb::useArea("src", {}, false, true);
    auto& a = xb::area(n);
    for (int i = 1; i <= 9000; ++i) {
      a.appendBlank();
      a.put("COMPTE", xb::Value::text(i % 3 ? "TK_N1" : "FA_A"));
      a.put("NUM", xb::Value::number(i, 8, 0));
      a.put("TXT", xb::Value::text(std::string(i % 40, 'x')));
    }
    a.close();
  }
  xb::DbfTable::create("uno.dbf", {{"COMPTE", 'C', 5, 0}, {"NUM", 'N', 8, 0}, {"TXT", 'C', 40, 0}});
  xb::DbfTable::create("dos.dbf", {{"NUM", 'N', 8, 0}, {"COMPTE", 'C', 5, 0}});
  for (bool ahead : {false, true}) {
    for (const char* t : {"uno", "dos"}) {
      SCOPED_TRACE(std::string(t) + (ahead ? " ahead" : ""));
      const int n = xb::useArea(t, {}, false, true);
      auto& d = xb::area(n);
      // Emptied so the second pass, with ahead, starts from no records.
      d.zap();
      // Only records with i%3 nonzero hold "TK_N1", 6000 of 9000; dos lacks TXT and orders its
      // fields differently.
      EXPECT_EQ(xb::appendFrom(d, "src", "compte $ \"TK_N1\"", ahead), 6000);
      ASSERT_EQ(d.lastRec(), 6000u);
      int esperado = 1;
      for (d.goTop(); !d.eof(); d.skip(1)) {
        // Multiples of 3 were FA_A and skipped, so NUM runs 1, 2, 4, 5, 7...
        if (esperado % 3 == 0) ++esperado;
        ASSERT_EQ(d.get("NUM").num, esperado);
        ++esperado;
      }
      d.close();
    }
  }
}

}  // namespace
