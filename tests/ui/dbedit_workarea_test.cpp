// DBEDIT over a real table: expression columns evaluated on the current record, the user
// function moving the record pointer (seek, GOTO onto a filtered record), and the end of file.
#include "ui_test_support.h"
#include "xbase/table/workarea.h"
#include "xbase/ui/dbedit.h"

using namespace xb;

namespace {

class DbeditOnTable : public uitest::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    dbCreate(dir_ + "/dbe", {{"CODE", 'C', 4, 0}, {"NAME", 'C', 10, 0}, {"AMT", 'N', 7, 2}});
    useArea(dir_ + "/dbe", "DBE", false);
    const char* names[] = {"alfa", "bravo", "charlie", "delta", "echo", "foxtrot"};
    for (int i = 0; i < 6; ++i) {
      area().appendBlank();
      area().put("CODE", Value::text("A0" + std::to_string(i + 1)));
      area().put("NAME", Value::text(names[i]));
      area().put("AMT", Value::number(i * 2.5, 7, 2));
    }
    area().commit();
    area().goTop();
  }
};

TEST_F(DbeditOnTable, ExpressionColumnsAndUserFunctionMoves) {
  Console& con = console();
  std::vector<std::string> calls;
  auto udf = [&](int mode, int col) {
    calls.push_back(std::to_string(mode) + ":" + std::to_string(con.lastKey()) + ":" +
                    std::to_string(area().recno()) + ":" + std::to_string(col));
    if (mode == 4 && con.lastKey() == 'g') {
      area().goTo(2);  // hidden by the filter: the browse goes on from the next visible one
      return 1;
    }
    if (mode == 4 && con.lastKey() == key::Esc) return 0;
    return 1;
  };
  area().setFilter("AMT >= 5");
  area().goTop();
  for (int k : std::initializer_list<int>{key::Down, 'g', key::Right, key::Esc}) term->type({k});
  EXPECT_TRUE(ui::dbedit(1, 0, 8, 39, {"CODE", "upper(NAME)", "AMT"}, udf, {"Cod", "", "Importe"}, {"T", 1}));
  // Headings (an empty one is the expression), separators, the visible records only.
  std::string head = uitest::rowText(1);
  EXPECT_NE(head.find("Cod"), std::string::npos);
  EXPECT_NE(head.find("upper(NAME)"), std::string::npos);
  EXPECT_NE(head.find("Importe"), std::string::npos);
  EXPECT_NE(uitest::rowText(3).find("A03"), std::string::npos);
  EXPECT_NE(uitest::rowText(3).find("CHARLIE"), std::string::npos);
  EXPECT_NE(uitest::rowText(3).find('\xB3'), std::string::npos);
  std::vector<std::string> want = {"0:0:3:1", "0:24:4:1", "4:103:4:1", "0:103:3:1", "0:4:3:2", "4:27:3:2"};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(area().recno(), 3u);
}

TEST_F(DbeditOnTable, NoTableOpenReturnsFalse) {
  area().close();
  EXPECT_FALSE(ui::dbedit(1, 0, 8, 39, {"CODE"}));
}

}  // namespace
