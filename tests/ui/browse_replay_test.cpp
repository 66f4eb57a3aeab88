// Replays browse-steps.tsv and browse-screens.tsv: BROWSE() over a six-record table with a
// controlling tag, key by key; at each wait the record, its fields, the cursor, the status
// line and the screen rows the vector lists; afterwards the table itself, so that edits,
// appends and deletion marks are checked where they land.
#include <optional>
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

// The frame, its joints and the heading separator are written as box cells, which a real
// terminal shows through the box code page; the values and headings stay ordinary text.
// The bytes are the engine's either way.
TEST_F(BrowseReplay, FramePiecesAreBoxCellsAndValuesAreText) {
  openTrx(true);
  std::optional<term::Screen> shown;  // the screen while the browse waits for a key
  uitest::feedAtWaits(*term, {key::Esc}, [&] {
    if (!shown) shown = console().screen();
  });
  EXPECT_TRUE(ui::browse());
  ASSERT_TRUE(shown);
  const term::Screen& s = *shown;
  struct Case {
    int row, col;
    uint8_t ch;
    bool box;
  } cases[] = {
      {1, 0, 0xD5, true},  {1, 1, 0xCD, true},  {1, 79, 0xB8, true}, {4, 0, 0xC6, true},
      {4, 5, 0xCD, true},  {4, 79, 0xB5, true}, {24, 0, 0xD4, true}, {24, 79, 0xBE, true},
      {10, 0, 0xB3, true}, {3, 1, ' ', false},  {2, 70, ' ', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.at(c.row, c.col).ch, c.ch) << c.row << "," << c.col;
    EXPECT_EQ(s.at(c.row, c.col).box, c.box) << c.row << "," << c.col;
  }
  // A value row: the letters are text, the blank between two columns is a separator.
  const std::string row5 = s.rowText(5);
  const size_t letter = row5.find_first_not_of(" \xB3");
  ASSERT_NE(letter, std::string::npos);
  EXPECT_FALSE(s.at(5, static_cast<int>(letter)).box) << row5;
  int separators = 0;
  for (int c = 1; c < 79; ++c) separators += s.at(5, c).box;
  EXPECT_GE(separators, 3) << row5;
}

}  // namespace
