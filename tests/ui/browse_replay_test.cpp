// Replays browse-steps.tsv and browse-screens.tsv: BROWSE() over a six-record table with a
// controlling tag, key by key; at each wait the record, its fields, the cursor, the status
// line and the screen rows the vector lists; afterwards the table itself, so that edits,
// appends and deletion marks are checked where they land.
#include "ui_test_support.h"
#include "xbase/table/workarea.h"
#include "xbase/ui/browse.h"

using namespace xb;

namespace {


struct Rec {
  const char *tipo, *pelago, *descrip, *desc, *kestrum;
};
const Rec kTrx[] = {{"O", "0007", "OSDE BINARIO", "OBRA SOCIAL", ""},
                    {"T", "VISA", "VISA CREDITO", "TARJETA", "K-VISA"},
                    {"U", "000123", "PEREZ JUAN", "CUENTA CORRIENTE", ""},
                    {"C", "EFVO", "EFECTIVO", "EFECTIVO", "CAJA"},
                    {"E", "CC", "CUENTA CORRIENTE", "CTA. CTE. (Generica)", ""},
                    {"O", "0012", "PAMI", "OBRA SOCIAL", ""}};

std::string fieldsText(WorkArea& a) {
  std::string s;
  for (int i = 1; i <= a.fieldCount(); ++i) s += (i > 1 ? " '" : "'") + a.get(i).str + "'";
  return s;
}


class BrowseReplay : public uitest::ScratchDirTest {
 protected:
  void openTrx(bool withRecords) {
    dbCreate(dir_ + "/trx", {{"ID_TIPO", 'C', 1, 0}, {"ID_PELAGO", 'C', 10, 0}, {"DESCRIP", 'C', 30, 0},
                             {"DESC_TIPO", 'C', 20, 0}, {"ID_KESTRUM", 'C', 15, 0}});
    useArea(dir_ + "/trx", "TRX", false);
    WorkArea& a = area();
    if (withRecords) {
      for (const Rec& r : kTrx) {
        a.appendBlank();
        a.put("ID_TIPO", Value::text(r.tipo));
        a.put("ID_PELAGO", Value::text(r.pelago));
        a.put("DESCRIP", Value::text(r.descrip));
        a.put("DESC_TIPO", Value::text(r.desc));
        a.put("ID_KESTRUM", Value::text(r.kestrum));
      }
      a.commit();
    }
    a.indexOn("id_tipo+id_pelago", "TRX");
    a.goTop();
  }
};

TEST_F(BrowseReplay, EveryWaitOfEveryScenario) {
  auto steps = uitest::readTsv("browse-steps.tsv");
  auto screens = uitest::readTsv("browse-screens.tsv");
  ASSERT_FALSE(steps.empty());
  int scenarios = 0;
  for (const auto& sc : uitest::scenarios(steps)) {
    const std::string& name = sc.name;
    const size_t i = sc.begin, j = sc.end;
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    ++scenarios;
    Console& con = console();
    con.cls();
    con.say(0, 0, "caller's row 0");
    if (name == "colour") con.setColor("W+/B,N/W");
    con.setCursor(term::CursorNormal);
    openTrx(name != "empty-table");
    WorkArea& a = area();

    std::vector<int> keys;
    size_t waitsEnd = i;
    while (waitsEnd < j && steps[waitsEnd]["step"] != "table") ++waitsEnd;
    for (size_t k = i + 1; k + 1 < waitsEnd; ++k) {
      auto ks = uitest::parseKeys(steps[k]["key_before"]);
      keys.insert(keys.end(), ks.begin(), ks.end());
    }
    if (steps[waitsEnd - 1]["key_before"].find("guard Esc used 0") != std::string::npos) keys.push_back(key::Esc);

    struct Wait { std::string rec, del, fields, cursor, status; uitest::ScreenShot screen; };
    std::vector<Wait> waits;
    auto shot = [&] {
      Wait w;
      w.rec = std::to_string(a.recno()) + "/" + std::to_string(a.lastRec());
      w.del = a.deleted() ? ".T." : ".F.";
      w.fields = fieldsText(a);
      w.cursor = std::to_string(con.cursor()) + " " + std::to_string(con.row()) + "," + std::to_string(con.col());
      w.screen = uitest::captureScreen();
      w.status = w.screen.text[2];
      waits.push_back(std::move(w));
    };
    uitest::feedAtWaits(*term, keys, shot);
    EXPECT_TRUE(ui::browse());
    term->onIdle = nullptr;
    shot();
    ASSERT_EQ(waits.size(), waitsEnd - i);
    for (size_t k = i; k < waitsEnd; ++k) {
      SCOPED_TRACE("step " + steps[k]["step"] + " " + steps[k]["key_before"]);
      const Wait& w = waits[k - i];
      EXPECT_EQ(w.rec, steps[k]["recno/lastrec"]);
      EXPECT_EQ(w.del, steps[k]["deleted"]);
      EXPECT_EQ(w.fields, steps[k]["current_record_fields"]);
      EXPECT_EQ(w.cursor, steps[k]["cursor (shape row,col)"]);
      EXPECT_EQ(w.status, steps[k]["status_row_2"]);
      uitest::expectScreenRows(screens, name, "step", steps[k]["step"], w.screen);
    }
    // The table afterwards, in record order.
    for (size_t k = waitsEnd; k < j; ++k) {
      long rec = std::stol(steps[k]["key_before"].substr(7));
      a.goTo(static_cast<uint32_t>(rec));
      EXPECT_EQ(fieldsText(a), steps[k]["current_record_fields"]) << "record " << rec;
      EXPECT_EQ(a.deleted() ? ".T." : ".F.", steps[k]["deleted"]) << "record " << rec;
    }
  }
  EXPECT_EQ(scenarios, 9);
}

// Leaving the append row of an empty table leaves nothing to show; Down opens it again and
// a typed value makes the first record.
TEST_F(BrowseReplay, EmptyTableOutsideTheAppendRow) {
  openTrx(false);
  std::vector<std::string> status;
  uitest::feedAtWaits(*term, {key::Up, key::Down, 'X', key::Esc},
                      [&] { status.push_back(console().screen().rowText(2)); });
  EXPECT_TRUE(ui::browse());
  ASSERT_GE(status.size(), 3u);
  EXPECT_NE(status[0].find("<new>"), std::string::npos) << status[0];
  EXPECT_NE(status[1].find("<none>"), std::string::npos) << status[1];
  EXPECT_NE(status[2].find("<new>"), std::string::npos) << status[2];
  EXPECT_EQ(area().lastRec(), 1u);
  area().goTo(1);
  EXPECT_EQ(area().get("ID_TIPO").str, "X");
}

}  // namespace
