// The statistics screen: the annual table per branch or for the pharmacy alone, the daily
// strip with its up-to-date warning, the 30-row switch, and what diaria.mem may bring in.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "products_fixture.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/products/products.h"
#include "xbase/core/date.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/memfile.h"
#include "xbase/table/workarea.h"
#include "xbase/term/colour.h"
#include "xbase/term/console.h"

namespace tolvo::test {
namespace {

constexpr const char* kCode = "   1014";

std::vector<xb::FieldSpec> figureFields(std::vector<xb::FieldSpec> f) {
  for (int i = 1; i <= 12; ++i) f.push_back({"ANT_" + std::to_string(i), 'N', 6, 0});
  f.push_back({"VENTAS_MES", 'N', 6, 0});
  return f;
}
// ANT_1..ANT_12 and VENTAS_MES.
std::vector<xb::Value> figures(std::vector<double> months, double mes) {
  std::vector<xb::Value> v;
  months.resize(12, 0);
  for (double m : months) v.push_back(N(m));
  v.push_back(N(mes));
  return v;
}
std::vector<xb::Value> cat(std::vector<xb::Value> a, const std::vector<xb::Value>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

unsigned attr(const char* colour) { return static_cast<unsigned>(xb::term::colorToN(colour)); }

class Speed2Test : public ProductsTest {
 protected:
  void SetUp() override {
    ProductsTest::SetUp();
    unsetenv("TILSEN");
    businessDate(2025, 1, 15);
    makeTable("producto", figureFields({{"CODIGO", 'C', 7, 0}}),
              {cat({T("   1007")}, figures({1}, 1)), cat({T(kCode)}, figures({12, 0, 5}, 7))});
    makeIndex("producto", "codigo", "codigo", "producto");
    makeTable("day_stat", {{"CODIGO", 'C', 7, 0}, {"FECHA", 'D', 8, 0}, {"CANTID", 'N', 6, 0}},
              {{T(kCode), D(2025, 1, 14), N(4)}, {T(kCode), D(2024, 12, 31), N(9)},
               {T("   1007"), D(2025, 1, 13), N(50)}, {T(kCode), D(2025, 1, 15), N(70)}});
    makeIndex("day_stat", "codigo+dtos(fecha)", "day_stat", "day_stat");
    host().ID_SUC2 = 5;
    xb::useArea("producto", {}, true);
    xb::area().setIndex({"producto"});
    xb::area().seek(T(kCode));
    scope_ = std::make_unique<xb::PrivateScope>();
    xb::memvars().makePrivate("CO", T(kCode));
    xb::memvars().makePrivate("AREA_P", T("producto"));
    keys->type({27});
  }
  void TearDown() override {
    scope_.reset();
    ProductsTest::TearDown();
  }
  void branches(const std::vector<std::pair<int, std::string>>& b, const std::vector<std::string>& dirs = {}) {
    std::vector<std::vector<xb::Value>> rows;
    for (std::size_t i = 0; i < b.size(); ++i)
      rows.push_back({N(b[i].first), T(b[i].second.c_str()), T(i < dirs.size() ? dirs[i].c_str() : "")});
    makeTable("sucursal", {{"ID_SUC", 'N', 2, 0}, {"NOM_CORTO", 'C', 3, 0}, {"DIRECTORIO", 'C', 40, 0}}, rows);
    makeIndex("sucursal", "str(id_suc,2)", "sucursal", "sucursal");
  }
  void diaria(const std::vector<xb::MemEntry>& entries) {
    std::ofstream("diaria.mem", std::ios::binary) << xb::formatMemFile(entries);
  }
  // The screen while SPEED2 waited for its key.
  const xb::term::Screen& shown() {
    EXPECT_FALSE(keys->seen.empty());
    return keys->seen.back();
  }
  std::unique_ptr<xb::PrivateScope> scope_;
};

std::string line(const std::vector<std::string>& cells) {
  std::string out;
  for (const std::string& c : cells) out += c + "\xB3";
  return out;
}

TEST_F(Speed2Test, SingleRowFromTheProductTable) {
  xb::console().say(7, 3, "el panel");
  const std::string before = xb::console().saveScreen();
  SPEED2();
  const xb::term::Screen& s = shown();
  EXPECT_EQ(s.rowText(4, 30, 48), xb::cp850(" Estadística Anual "));
  EXPECT_EQ(s.at(4, 30).attr, attr("gr+/b"));
  EXPECT_EQ(s.rowText(5, 1, 70), line({"En24", "Fe24", "Ma24", "Ab24", "Ma24", "Ju24", "Ju24", "Ag24",
                                       "Se24", "Oc24", "No24", "Di24", "Prom", "Este"}));
  // Oldest month at the left, then the average and this month.
  EXPECT_EQ(s.rowText(6, 1, 70), line({"   0", "   0", "   0", "   0", "   0", "   0", "   0", "   0",
                                       "   0", "   5", "   0", "  12", "   1", "   7"}));
  EXPECT_EQ(s.rowText(6, 71, 75), "  UNI");
  EXPECT_EQ(s.at(6, 56).attr, attr("w+/b"));
  EXPECT_EQ(s.at(6, 64).attr, attr("gr+/b"));
  EXPECT_EQ(s.at(6, 69).attr, attr("g+/b"));
  EXPECT_EQ(s.at(6, 73).attr, attr("w+/b"));
  EXPECT_EQ(s.rowText(7, 1, 70), s.rowText(6, 1, 70));  // the total of one row is that row
  EXPECT_EQ(s.rowText(7, 72, 76), "TOTAL");
  EXPECT_EQ(s.at(7, 4).attr, attr("r+/w"));
  EXPECT_EQ(s.at(8, 1).ch, s.at(4, 1).ch);  // the box's bottom line under the total row
  // Daily strip: 31/12 .. 14/01, the oldest at the left; the business day itself is not shown.
  EXPECT_EQ(s.rowText(1, 2, 6), "  31\xB3");
  EXPECT_EQ(s.rowText(1, 72, 76), "  14 ");
  EXPECT_EQ(s.rowText(2, 2, 5), "   9");
  EXPECT_EQ(s.rowText(2, 72, 75), "   4");
  EXPECT_EQ(s.rowText(2, 67, 70), "   0");
  EXPECT_EQ(s.at(2, 5).attr, attr("gr+/b"));
  EXPECT_EQ(s.at(2, 6).attr, attr("w+/b"));
  // No diaria.mem: the statistics are taken as not brought up to date.
  EXPECT_EQ(s.rowText(0, 15, 66), xb::cp850(" Estadística Diaria No Actualizada,  Vea Opción 3,F "));
  EXPECT_EQ(s.at(0, 35).attr, attr("gr+*/b"));
  EXPECT_EQ(s.at(0, 37).attr, attr("gr+/b"));
  EXPECT_EQ(xb::console().saveScreen(), before);
  EXPECT_FALSE(xb::rt().set.softseek);
}

TEST_F(Speed2Test, MarchStripCrossesFebruary) {
  businessDate(2025, 3, 10);
  SPEED2();
  const xb::term::Screen& s = shown();
  EXPECT_EQ(s.rowText(1, 2, 75), line({"  23", "  24", "  25", "  26", "  27", "  28", "   1", "   2", "   3",
                                       "   4", "   5", "   6", "   7", "   8"}) + "   9");
}

TEST_F(Speed2Test, UpToDateFromDiariaOnly) {
  struct Case {
    const char* what;
    std::vector<xb::MemEntry> entries;  // empty: a damaged file
    bool upToDate;
  };
  const int32_t today = xb::julianFromYmd(2025, 1, 15);
  const Case cases[] = {
      {"today", {{"DIARIA", xb::Value::date(today)}, {"VDDR", N(99)}, {"PERFIL2", T("ZZZ")}}, true},
      {"later", {{"DIARIA", xb::Value::date(today + 3)}}, true},
      {"yesterday", {{"DIARIA", xb::Value::date(today - 1)}}, false},
      {"empty date", {{"DIARIA", xb::Value::date(0)}}, false},
      {"text", {{"DIARIA", T("15/01/2025")}}, false},
      {"no DIARIA", {{"OTRA", xb::Value::date(today)}}, false},
      {"damaged", {}, false},
  };
  host().VDDR = 7;
  host().PERFIL2 = "AB";
  for (const Case& c : cases) {
    if (c.entries.empty()) std::ofstream("DIARIA.MEM", std::ios::binary) << "DIARIA\0\0\0\0\0\xC4 cut short";
    else diaria(c.entries);
    keys->seen.clear();
    keys->type({27});
    SPEED2();
    const xb::term::Screen& s = shown();
    if (c.upToDate) EXPECT_EQ(s.rowText(0, 29, 48), xb::cp850(" Estadística Diaria ")) << c.what;
    else EXPECT_EQ(s.rowText(0, 35, 36), "No") << c.what;
    std::filesystem::remove("diaria.mem");
    std::filesystem::remove("DIARIA.MEM");
  }
  // Nothing else of the suite's file reaches the program.
  EXPECT_EQ(host().VDDR.num(), 7);
  EXPECT_EQ(host().PERFIL2.text(), "AB");
  EXPECT_EQ(xb::memvars().find("DIARIA"), nullptr);
  EXPECT_EQ(xb::memvars().find("OTRA"), nullptr);
}

// A FIFO planted as diaria.mem is refused at once: the statistics show "not up to date"
// instead of waiting for a writer for good. Run in a child whose answer comes through a
// pipe; a child that hangs is killed at a safety limit far above any healthy run.
TEST_F(Speed2Test, AFifoAsDiariaIsNoWait) {
  ASSERT_EQ(mkfifo("diaria.mem", 0600), 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(p[0]);
    keys->type({27});
    SPEED2();
    const std::string said = shown().rowText(0, 35, 36);
    _exit(write(p[1], said.data(), said.size()) == ssize_t(said.size()) ? 0 : 1);
  }
  close(p[1]);
  pollfd pf{p[0], POLLIN, 0};
  std::string said;
  if (poll(&pf, 1, 30000) > 0) {
    char buf[64];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  } else {
    kill(child, SIGKILL);
    said = "hung";
  }
  close(p[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(said, "No");
  std::filesystem::remove("diaria.mem");
}

TEST_F(Speed2Test, BranchRowsFromConsolidOrFromTheirOwnTables) {
  // Branch 5 is this workstation's: its figures come from the product table.
  branches({{1, "NOR"}, {5, "cen"}, {8, "SUR"}}, {"SUC1\\PRODUCTO", "", "..\\FUERA\\PRODUCTO"});
  makeTable("CONSOLID", figureFields({{"CODIGO", 'C', 7, 0}, {"ID_SUC", 'N', 2, 0}}),
            {cat({T(kCode), N(1)}, figures({1, 1}, 2)), cat({T(kCode), N(5)}, figures({99}, 99)),
             cat({T("   1007"), N(8)}, figures({40}, 40))});
  makeIndex("CONSOLID", "codigo+str(id_suc,2)", "consolid", "consolid");
  SPEED2();
  {
    const xb::term::Screen& s = shown();
    EXPECT_EQ(s.rowText(6, 46, 70), "   0\xB3   1\xB3   1\xB3   0\xB3   2\xB3");
    EXPECT_EQ(s.rowText(6, 71, 75), "  NOR");
    EXPECT_EQ(s.rowText(7, 56, 70), "  12\xB3   1\xB3   7\xB3");
    EXPECT_EQ(s.rowText(7, 71, 75), "  CEN");  // without its mark, in green on black
    EXPECT_EQ(s.at(7, 71).attr, attr("w+/b"));
    EXPECT_EQ(s.at(7, 73).attr, attr("g+/n"));
    EXPECT_EQ(s.rowText(8, 1, 70), line({"   0", "   0", "   0", "   0", "   0", "   0", "   0", "   0",
                                         "   0", "   0", "   0", "   0", "   0", "   0"}));
    EXPECT_EQ(s.rowText(9, 56, 70), "  13\xB3   2\xB3   9\xB3");  // 1 + 12, 1/6 + 17/12, 2 + 7
    EXPECT_EQ(s.rowText(9, 72, 76), "TOTAL");
    EXPECT_EQ(s.at(10, 1).ch, s.at(4, 1).ch);
  }
  // Without CONSOLID.DBF each branch's own table, found through its DIRECTORIO, also one
  // outside the pharmacy's folder: the branch table is the pharmacy's own setting.
  std::filesystem::remove("CONSOLID.dbf");
  std::filesystem::create_directories("suc1");
  std::filesystem::create_directories("../FUERA");
  for (const char* path : {"suc1/producto", "../FUERA/PRODUCTO"}) {
    makeTable(path, figureFields({{"CODIGO", 'C', 7, 0}}), {cat({T(kCode)}, figures({3, 3, 3, 3, 3}, 6))});
    makeIndex(path, "codigo", "codigo", path);
  }
  keys->seen.clear();
  keys->type({27});
  SPEED2();
  const xb::term::Screen& s = shown();
  EXPECT_EQ(s.rowText(6, 36, 70), "   3\xB3   3\xB3   3\xB3   3\xB3   3\xB3   1\xB3   6\xB3");
  EXPECT_EQ(s.rowText(8, 36, 70), "   3\xB3   3\xB3   3\xB3   3\xB3   3\xB3   1\xB3   6\xB3");
  std::filesystem::remove_all("../FUERA");
  EXPECT_EQ(xb::workAreas().openAreas().size(), 1u);  // only the caller's product table
}

TEST_F(Speed2Test, SingleRowWhenTilsenOrFewBranches) {
  const std::pair<const char*, std::vector<std::pair<int, std::string>>> cases[] = {
      {"si", {{1, "NOR"}, {5, "CEN"}}}, {"SI, una sola", {{1, "NOR"}, {5, "CEN"}}}, {"", {{1, "NOR"}}}, {"", {}}};
  for (const auto& [tilsen, list] : cases) {
    if (*tilsen) setenv("TILSEN", tilsen, 1);
    else unsetenv("TILSEN");
    branches(list);
    keys->seen.clear();
    keys->type({27});
    SPEED2();
    EXPECT_EQ(shown().rowText(6, 71, 75), "  UNI") << tilsen << " " << list.size();
    EXPECT_EQ(shown().rowText(7, 72, 76), "TOTAL");
  }
  unsetenv("TILSEN");
}

TEST_F(Speed2Test, WideFiguresShowAsterisks) {
  xb::area().rlock();
  xb::area().put("VENTAS_MES", N(12345));
  xb::area().unlock();
  SPEED2();
  EXPECT_EQ(shown().rowText(6, 66, 69), "****");
}

TEST_F(Speed2Test, ManyBranchesSwitchTo30RowsAndOnlyThatSwitchIsUndone) {
  std::vector<std::pair<int, std::string>> many;
  for (int i = 1; i <= 18; ++i) many.push_back({i + 10, "S" + std::to_string(i)});
  branches(many);
  SPEED2();
  EXPECT_EQ(shown().rows(), 30);
  EXPECT_EQ(shown().rowText(23, 71, 75), "  S18");
  EXPECT_EQ(shown().rowText(24, 72, 76), "TOTAL");
  EXPECT_EQ(shown().at(29, 1).ch, shown().at(4, 1).ch);
  EXPECT_EQ(xb::console().maxRow(), 24);

  // A caller already at 30 rows stays there, and the box ends below the total row (N + 7),
  // the rows under it left as they were.
  xb::console().setMode(30, 80);
  keys->seen.clear();
  keys->type({27});
  SPEED2();
  EXPECT_EQ(xb::console().maxRow(), 29);
  EXPECT_EQ(shown().rowText(24, 72, 76), "TOTAL");
  EXPECT_EQ(shown().at(25, 1).ch, shown().at(4, 1).ch);
  for (int row = 26; row <= 29; ++row) EXPECT_EQ(shown().rowText(row, 0, 79), std::string(80, ' ')) << row;

  // 17 branches fit the 25 rows: box rows 4 to 24, no switch.
  xb::console().setMode(25, 80);
  many.pop_back();
  branches(many);
  keys->seen.clear();
  keys->type({27});
  SPEED2();
  EXPECT_EQ(shown().rows(), 25);
  EXPECT_EQ(shown().rowText(23, 72, 76), "TOTAL");
  EXPECT_EQ(shown().at(24, 1).ch, shown().at(4, 1).ch);
}

}  // namespace
}  // namespace tolvo::test
