// Memory files: the engine's bytes both ways, restores that touch only what they should,
// and damaged files refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/table/table_fixture.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/memfile.h"

namespace xb::test {
namespace {

class MemFile : public TableTest {
 protected:
  std::string golden() const { return readFile(dataPath("formats/memvars.mem")); }
  // The variables the golden file was saved from.
  void setGoldenVariables() {
    Memvars& m = memvars();
    m.makePublic("DIARIA", Value::date(julianFromYmd(2024, 1, 31)));
    m.makePublic("CNAME", Value::text("Hola"));
    m.makePublic("NINT", Value::integer(42));
    m.makePublic("NDEC", Value::decimal(3.25, 2));
    m.makePublic("NNEG", Value::integer(-7));
    m.makePublic("DEMPTY", Value::date(0));
    m.makePublic("LYES", Value::logical(true));
    m.makePublic("LNO", Value::logical(false));
    m.makePublic("NVAL", Value::number(12.5, 5, 2));
  }
};

TEST_F(MemFile, ReadsTheEnginesFile) {
  std::vector<MemEntry> e = parseMemFile(golden(), "memvars.mem");
  ASSERT_EQ(e.size(), 9u);
  std::vector<std::string> names;
  for (const auto& x : e) names.push_back(x.first);
  EXPECT_EQ(names, (std::vector<std::string>{"NVAL", "NNEG", "NINT", "NDEC", "LYES", "LNO", "DIARIA",
                                             "DEMPTY", "CNAME"}));
  struct Num {
    size_t i;
    double n;
    int width, dec;
  } nums[] = {{0, 12.5, 5, 2}, {1, -7, 10, 0}, {2, 42, 10, 0}, {3, 3.25, 13, 2}};
  for (const auto& n : nums) {
    SCOPED_TRACE(e[n.i].first);
    ASSERT_TRUE(e[n.i].second.isNumber());
    EXPECT_EQ(e[n.i].second.num, n.n);
    EXPECT_EQ(e[n.i].second.width, n.width);
    EXPECT_EQ(e[n.i].second.dec, n.dec);
  }
  EXPECT_TRUE(e[4].second.isLogical() && e[4].second.log);
  EXPECT_TRUE(e[5].second.isLogical() && !e[5].second.log);
  EXPECT_TRUE(e[6].second.isDate());
  EXPECT_EQ(dtos(e[6].second.jd), "20240131");
  EXPECT_TRUE(e[7].second.isDate());
  EXPECT_EQ(e[7].second.jd, 0);
  EXPECT_EQ(e[8].second.str, "Hola");
}

TEST_F(MemFile, SavesTheEnginesBytes) {
  setGoldenVariables();
  memvars().makePublic("AVEC", Value::array({Value::integer(1)}));  // not a kind the file keeps
  saveMemvars("memvars");
  EXPECT_EQ(readFile(file("memvars.mem")), golden());
  // What is saved comes back the same.
  EXPECT_EQ(formatMemFile(parseMemFile(golden(), "x")), golden());
}

TEST_F(MemFile, RestoreReplacesAddsOrTakesOnlyTheNamedOnes) {
  writeFile(file("diaria.mem"), golden());
  Memvars& m = memvars();
  m.makePublic("OTRA", Value::text("queda"));
  m.makePublic("CNAME", Value::text("antes"));

  // Named only: DIARIA alone, nothing else touched; a name the file lacks is not restored.
  EXPECT_EQ(restoreMemvarsNamed("DIARIA", {"diaria", "NOHAY"}), std::vector<std::string>{"DIARIA"});
  ASSERT_NE(m.find("DIARIA"), nullptr);
  EXPECT_EQ(dtos(m.find("DIARIA")->jd), "20240131");
  EXPECT_EQ(m.find("CNAME")->str, "antes");
  EXPECT_EQ(m.find("NINT"), nullptr);

  // ADDITIVE: the file's variables over the existing ones, the others kept.
  restoreMemvars("Diaria.MEM", true);
  EXPECT_EQ(m.find("CNAME")->str, "Hola");
  EXPECT_EQ(m.find("OTRA")->str, "queda");
  EXPECT_EQ(m.find("NINT")->num, 42);

  // Without ADDITIVE every variable goes first; restored ones are privates of the routine.
  {
    PrivateScope routine;
    restoreMemvars("diaria", false);
    EXPECT_EQ(m.find("OTRA"), nullptr);
    EXPECT_EQ(m.find("NVAL")->width, 5);
  }
  EXPECT_EQ(m.find("NVAL"), nullptr);
}

TEST_F(MemFile, DamagedOrTruncatedFilesRestoreNothing) {
  const std::string good = golden();
  std::vector<std::pair<std::string, std::string>> bad;
  for (size_t n = 0; n < good.size(); ++n) bad.emplace_back("cut at " + std::to_string(n), good.substr(0, n));
  auto patch = [&](const char* why, size_t at, char byte) {
    std::string b = good;
    b[at] = byte;
    bad.emplace_back(why, b);
  };
  patch("unknown type", 0x0B, char(0xC1));
  patch("name with a blank", 0x01, ' ');
  patch("no name", 0x00, 0);
  patch("bytes after the name", 0x09, 'X');
  patch("text longer than the file", 0x142, 0x40);
  patch("text without its NUL", 0x142, 0x04);
  patch("logical of 2", 0xC0, 2);
  patch("date that is no day", 0x102, 1);
  patch("decimals over the width", 0x11, 9);
  bad.emplace_back("bytes after the end", good + "x");
  for (const auto& [why, bytes] : bad) {
    SCOPED_TRACE(why);
    writeFile(file("roto.mem"), bytes);
    resetRuntime();
    rt().set.defaultDir = dir_;
    memvars().makePublic("TESTIGO", Value::text("intacto"));
    try {
      restoreMemvars("roto", false);
      ADD_FAILURE() << "restored";
    } catch (const Error& e) {
      EXPECT_EQ(e.fileName, "roto.mem");
      EXPECT_EQ(e.genCode, eg::Corruption);
    }
    EXPECT_THROW(restoreMemvarsNamed("roto", {"DIARIA"}), Error);
    ASSERT_NE(memvars().find("TESTIGO"), nullptr);
    EXPECT_EQ(memvars().find("TESTIGO")->str, "intacto");
    EXPECT_EQ(memvars().find("DIARIA"), nullptr);
  }
  // A file without the type bit (written by FoxPro) reads the same.
  std::string fox = good;
  fox[0x0B] = char(0x4E);
  writeFile(file("fox.mem"), fox);
  EXPECT_EQ(restoreMemvarsNamed("fox", {"NVAL"}), std::vector<std::string>{"NVAL"});
  // A missing file names itself.
  try {
    restoreMemvars("nohay", true);
    ADD_FAILURE() << "restored";
  } catch (const Error& e) {
    EXPECT_EQ(e.fileName, "nohay.mem");
    EXPECT_EQ(e.genCode, eg::Open);
  }
}

}  // namespace
}  // namespace xb::test
