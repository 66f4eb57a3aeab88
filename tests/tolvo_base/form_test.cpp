// Forms and pick lists declared as data: where the items land, what a read leaves behind,
// and what a pick-list case types back.
#include <gtest/gtest.h>

#include "fixture.h"
#include "tolvo/base/base.h"
#include "tolvo/base/form.h"
#include "tolvo/base/pick_list.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"
#include "xbase/ui/read.h"

namespace tolvo::test {
namespace {

using FormTest = BaseTest;

// Two labels and a value on one row after a field whose width places them, a field without
// a label, a field at a fixed column, and an item left out by its condition.
constexpr FormItem kSample[] = {
    {.row = 3, .col = at(2), .label = "Apellido", .colour = "g+/b", .var = "APE"},
    {.row = 3, .col = after(2), .label = "Nombre", .var = "NOM"},
    {.row = 3, .col = after(1), .label = "Cod ", .shows = "str(COD,6)"},
    {.row = 4, .col = at(2), .var = "CALLE"},
    {.row = 5, .col = at(12), .label = "Lote", .var = "LOTE", .fieldCol = 35},
    {.row = 5, .col = after(1), .label = "Tarjeta", .var = "TARJ", .onlyIf = "CON_TARJ"},
    {.row = 6, .col = after(3), .label = "Fin"},
};

// These values size the sample: APE is ten blanks and NOM five characters, which set where the
// next items on row 3 start, and CON_TARJ false drops the card item.
void declareSample() {
  auto& mv = xb::memvars();
  mv.makePrivate("APE", xb::Value::text(std::string(10, ' ')));
  mv.makePrivate("NOM", xb::Value::text("JUAN "));
  mv.makePrivate("COD", xb::Value::number(42, 6, 0));
  mv.makePrivate("CALLE", xb::Value::text("LOS TILOS"));
  mv.makePrivate("LOTE", xb::Value::text("L1"));
  mv.makePrivate("TARJ", xb::Value::text("T"));
  mv.makePrivate("CON_TARJ", xb::Value::logical(false));
}

// Traced on row 3: Apellido's label at 2 is 8 wide, so its field comes one blank later at 11 and
// ends at 21. after(2) puts Nombre at 23, its field at 30, end 35. after(1) puts Cod at 36, with
// its 4-character label followed directly by the 6-wide shown value, so it ends at 46, and -1
// marks no field. On row 6, after(3) counts from 0, so Fin sits at 3 and ends at 6.
TEST_F(FormTest, ItemsStandWhereTheirRowsSay) {
  xb::PrivateScope scope;
  declareSample();
  const std::vector<PlacedItem> placed = placeForm(Form{.items = kSample});
  ASSERT_EQ(placed.size(), 6u);  // the card is left out
  struct Want {
    int labelCol, fieldCol, end;
  };
  const Want want[] = {{2, 11, 21}, {23, 30, 35}, {36, -1, 46}, {2, 2, 11}, {12, 35, 37}, {3, -1, 6}};
  for (std::size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(placed[i].labelCol, want[i].labelCol);
    EXPECT_EQ(placed[i].fieldCol, want[i].fieldCol);
    EXPECT_EQ(placed[i].end, want[i].end);
  }
  EXPECT_EQ(rowText(3, 2, 9), "Apellido");
  EXPECT_EQ(attrAt(3, 2), 0x1Au);
  EXPECT_EQ(rowText(3, 30, 34), "JUAN ");
  EXPECT_EQ(rowText(3, 36, 45), "Cod     42");
  EXPECT_EQ(rowText(5, 35, 36), "L1");
  // Columns 38 to 44, where after(1) would have put Tarjeta, stay blank.
  EXPECT_EQ(rowText(5, 38, 44), std::string(7, ' '));
  // The four are APE, NOM, CALLE and LOTE; clearGets keeps them from reaching a later read.
  EXPECT_EQ(xb::ui::countGets(), 4);  // placed, not read
  xb::ui::clearGets();
}

TEST_F(FormTest, ReadPutsBackTheRegionAndTheColour) {
  static constexpr FormItem kQuestion[] = {
      {.row = 9, .col = at(12), .label = " ATENCION ", .colour = "gr+/r"},
      {.row = 10, .col = at(12), .label = "Respuesta", .var = "RESP", .picture = "@!",
       .valid = "RESP $ \"SN\""},
  };
  // The region kept reaches row 12, one row below the frame drawn on rows 9 to 11.
  static constexpr Form kBox{.items = kQuestion, .colour = "w+/r", .saved = Box{9, 10, 12, 70},
                      .frame = Box{9, 10, 11, 70}};
  xb::console().setColor("w+/b");
  xb::console().say(10, 20, "debajo");
  const std::string before = xb::console().saveScreen();
  xb::PrivateScope scope;
  xb::memvars().makePrivate("RESP", xb::Value::text(" "));
  keys->type({'x', 13, 's'});  // "X" is refused, "S" fills the field and ends the read
  EXPECT_TRUE(readForm(kBox));
  EXPECT_TRUE(keys->script.empty());
  EXPECT_EQ(xb::memvars().find("RESP")->str, "S");
  // The box is checked on the screen copied while the read waited, since it is gone once readForm
  // returns.
  const xb::term::Screen* shown = keys->seenWith(10, "Respuesta");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->at(9, 10).ch, 0xDAu);
  EXPECT_EQ(shown->at(11, 70).ch, 0xD9u);
  EXPECT_EQ(shown->at(10, 40).attr, 0x4Fu);
  EXPECT_EQ(xb::console().saveScreen().substr(200), before.substr(200));  // row 0: scoreboard
  // 0x1F is the w+/b set before the read, so the console colour is back to what the caller had.
  EXPECT_EQ(xb::console().attr(), 0x1Fu);

  // Esc makes readForm return false and still leaves the screen as it was before.
  keys->type({27});
  EXPECT_FALSE(readForm(kBox));
  EXPECT_EQ(xb::console().saveScreen().substr(200), before.substr(200));
}

class PickTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    makeTable("deptos", {{"DESDEPTO", 'C', 20, 0}, {"CODEPTO", 'N', 4, 0}, {"IVA", 'N', 5, 2}},
              {{T("PERFUMERIA"), N(7), N(21)}, {T("FARMACIA"), N(1), N(0)},
               {T("ACCESORIOS"), N(12), N(21)}});
    makeIndex("deptos", "DESDEPTO", "DESDEPTO", "desdepto");
    xb::memvars().makePublic("ELEGIDO", N(0));
  }
  // The ends of a pick list as the look-ups' browse function handles them.
  static PickOptions options() {
    PickOptions o;
    o.colour = "w+/b,n/w";
    // The udf returns 0 for an empty list, for Esc and for Enter, setting NADA true in the first
    // two cases, and returns 1 for every other call.
    o.udf = [](int mode, int) {
      const int k = xb::console().lastKey();
      if (mode == xb::ui::DeEmpty || (mode == xb::ui::DeException && k == 27)) {
        xb::memvars().assign("NADA", xb::Value::logical(true));
        return 0;
      }
      return mode == xb::ui::DeException && k == 13 ? 0 : 1;
    };
    return o;
  }
  // Stops at the first 0 that inkey gives.
  static std::vector<int> typedBack() {
    std::vector<int> out;
    while (int k = xb::console().inkey(std::nullopt)) out.push_back(k);
    return out;
  }
};

using namespace pick;
// Traced at the end of a choice: Left*3 and Del*3 come back as 19 19 19 and 7 7 7, and
// str(CODEPTO,4) for FARMACIA's 1 types three blanks and then '1'.
constexpr PickCase kDepto{.fields = "DEPTO2,DEP1,DEP2", .table = "deptos", .bags = {"desdepto"},
                          .columns = {"DESDEPTO", "CODEPTO", "IVA"}, .box = {9, 19, 21, 61},
                          .keys = {Left * 3, Del * 3, typed("str(CODEPTO,4)")},
                          .sets = "ELEGIDO := CODEPTO", .tone = true};

TEST_F(PickTest, ChoiceTypesItsKeysAndClosesItsTable) {
  xb::console().setColor("gr+/b");
  const std::string before = xb::console().saveScreen();
  keys->type({24, 13});  // in name order: ACCESORIOS, FARMACIA
  EXPECT_TRUE(pickList(kDepto, options()));
  EXPECT_EQ(typedBack(), (std::vector<int>{19, 19, 19, 7, 7, 7, ' ', ' ', ' ', '1'}));
  EXPECT_EQ(xb::memvars().find("ELEGIDO")->num, 1);
  EXPECT_EQ(xb::workAreas().selectNumber("DEPTOS"), 0);  // closed
  ASSERT_EQ(keys->tones.size(), 1u);
  const xb::term::Screen* list = keys->seenWith(13, "FARMACIA");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->at(9, 19).ch, 0xC9u);  // double frame
  EXPECT_EQ(xb::console().saveScreen(), before);
  // 0x1E is the gr+/b set at the start, back in force after the list.
  EXPECT_EQ(xb::console().attr(), 0x1Eu);

  keys->type({27});  // Esc: nothing typed, nothing set
  xb::memvars().assign("ELEGIDO", N(0));
  EXPECT_FALSE(pickList(kDepto, options()));
  EXPECT_TRUE(typedBack().empty());
  EXPECT_EQ(xb::memvars().find("ELEGIDO")->num, 0);
}

// The host case uses the table already open in area 3 instead of opening its own. It sets order 1
// for the list and goes to the top, and with evenOnEsc it types Home (1) and the name of the first
// record in name order even after Esc. orderAfter sets order 0 again, and area 3 is current
// afterwards although area 1 was selected before.
TEST_F(PickTest, HostTableStaysOpenAndTypesAlsoAfterEsc) {
  xb::select(3);
  xb::useArea("deptos", "DEPTOS", false, /*newArea=*/false);
  xb::area().ordListAdd("desdepto");
  xb::area().setOrder(0);
  xb::select(1);
  PickCase host{.tag = "depto", .table = "DEPTOS", .from = PickTable::Host, .order = "1",
                .top = true, .columns = {"DESDEPTO"}, .box = {9, 30, 21, 50}, .singleFrame = true,
                .keys = {Home, typed("alltrim(DESDEPTO)")}, .evenOnEsc = true, .orderAfter = "0"};
  keys->type({27});
  EXPECT_FALSE(pickList(host, options()));

  EXPECT_EQ(typedBack(), (std::vector<int>{1, 'A', 'C', 'C', 'E', 'S', 'O', 'R', 'I', 'O', 'S'}));
  EXPECT_EQ(xb::workAreas().currentNumber(), 3);
  EXPECT_TRUE(xb::area().used());
  EXPECT_EQ(xb::area().indexOrd(), 0);
  EXPECT_EQ(keys->seenWith(12, "ACCESORIOS")->at(9, 30).ch, 0xDAu);  // single frame
}

TEST_F(PickTest, CasesChosenByFieldOrTag) {
  constexpr PickCase kFiltro{.fields = "FILTRO", .tag = "verfa"};
  struct Row {
    const char* name;
    const char* tag;
    bool exact;
    bool matches;
  };
  // A field name matches kDepto only when it is one of its listed fields, so DEPTO fails. FILTRO3
  // matches FILTRO as a prefix only while SET EXACT is off, and the tag verfa matches while verla
  // does not.
  const Row rows[] = {{"DEP1", "", false, true},     {"DEPTO2", "", false, true},
                      {"DEPTO", "", false, false},   {"", "", false, false},
                      {"FILTRO3", "", false, true},  {"FILTRO3", "", true, false},
                      {"", "verfa", false, true},    {"CODIGO2", "verla", false, false}};
  for (const Row& r : rows) {
    xb::rt().set.exact = r.exact;
    // Names beginning with DEP are checked against kDepto; all others, the empty name included,
    // are checked against kFiltro.
    const PickCase& c = std::string_view(r.name).starts_with("DEP") ? kDepto : kFiltro;
    EXPECT_EQ(pickCaseMatches(c, r.name, r.tag), r.matches) << r.name << " " << r.tag;
  }
}

}  // namespace
}  // namespace tolvo::test
