// A data-entry form the way the application declares one: fields bound to C++ variables
// under the pictures the screens use, with VALID/WHEN callbacks and expression texts, typed
// ahead keys, and a hot key that asks a question in a READ of its own.
#include "ui_test_support.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/expr/memvar.h"
#include "xbase/ui/read.h"

using namespace xb;

namespace {

class GetForm : public uitest::UiTest {
 protected:
  void type(std::string_view text) {
    for (unsigned char c : text) console().keyPut(c);
  }
  void key(int k) { console().keyPut(k); }
};

TEST_F(GetForm, EveryPictureOfTheScreensOnCppVariables) {
  Console& con = console();
  rt().set.confirm = true;
  con.setColor("W+/B,N/W,N,N,W/B");
  con.cls();
  std::string apellido(10, ' '), tipoDoc = "DNI", tel(30, ' '), cuit(13, ' '), doc(8, ' ');
  int zona = 7, vendedor = 0;
  int32_t fecha = 0;
  bool activo = false;
  int validDocCalls = 0;
  ui::get(2, 2, ui::textRef(apellido, "apellido2"), "", [&] { return apellido != std::string(10, ' '); });
  ui::get(2, 20, ui::intRef(zona, 2, "zona2"), "@Z 99", {}, [] { return false; });  // never entered
  ui::get(3, 2, ui::textRef(tel, "tel2"), "@S15!");
  ui::get(4, 2, ui::textRef(cuit, "cuit2"), "XX-XXXXXXXX-X");
  ui::get(5, 2, ui::textRef(tipoDoc, "tipo_doc2"), "@K!");
  ui::get(5, 10, ui::textRef(doc, "documento2"), "@9", [&] { ++validDocCalls; return doc[0] != ' '; });
  ui::get(6, 2, ui::intRef(vendedor, 3, "vendedor"), "@Z 999");
  ui::get(7, 2, ui::dateRef(fecha, "fecha"));
  ui::get(8, 2, ui::logicalRef(activo, "activo"));
  // Before READ every field shows in the unselected colour (W/B = 17), @Z hides the zero.
  EXPECT_EQ(uitest::rowText(2), "  " + std::string(10, ' ') + std::string(8, ' ') + " 7");
  EXPECT_EQ(uitest::rowAttrs(2, 2, 11), "17:10");
  EXPECT_EQ(uitest::rowText(4), "    -        -");
  EXPECT_EQ(uitest::rowText(6), "");

  key(key::Enter);             // empty surname: VALID refuses, the cursor stays
  type("perez");
  key(key::Enter);             // zona is skipped by its WHEN
  type("12345678901234567890");
  key(key::Enter);
  type("20123456789");         // the dashes are jumped over and kept
  key(key::Enter);
  type("le ");                 // @K clears "DNI" at the first letter, @! upper-cases
  key(key::Enter);
  key(key::Enter);             // doc empty: VALID refuses
  type("1a2b3");               // @9: the letters are refused
  key(key::Enter);
  type("42");
  key(key::Enter);
  type("05032024");
  key(key::Enter);
  type("y");
  key(key::Enter);
  bool changed = ui::read({"FORM", 10});

  EXPECT_TRUE(changed);
  EXPECT_EQ(apellido, "perez     ");
  EXPECT_EQ(zona, 7);
  EXPECT_EQ(tel, "12345678901234567890          ");
  EXPECT_EQ(cuit, "20-12345678-9");
  EXPECT_EQ(tipoDoc, "LE ");
  EXPECT_EQ(doc, "123     ");
  EXPECT_EQ(validDocCalls, 2);
  EXPECT_EQ(vendedor, 42);
  EXPECT_EQ(fecha, julianFromYmd(2024, 3, 5));
  EXPECT_TRUE(activo);
  // After READ the fields show their pictures again: @S15 from the start, upper-cased.
  EXPECT_EQ(uitest::rowText(3), "  123456789012345");
  EXPECT_EQ(uitest::rowText(6), "   42");
  EXPECT_EQ(uitest::rowText(7), "  05/03/2024");
  EXPECT_EQ(uitest::rowText(8), "  T");
  EXPECT_EQ(uitest::rowAttrs(8, 2, 2), "17:1");
  EXPECT_EQ(con.row(), 23);
  EXPECT_EQ(ui::countGets(), 0);
}

TEST_F(GetForm, EscKeepsEarlierFieldsAndDropsTheCurrentEdit) {
  std::string a = "uno ", b = "dos ";
  ui::get(2, 2, ui::textRef(a, "a"));
  ui::get(3, 2, ui::textRef(b, "b"));
  for (int k : std::initializer_list<int>{'x', key::Enter, 'y', key::Esc}) console().keyPut(k);
  EXPECT_TRUE(ui::read());
  EXPECT_EQ(a, "xno ");
  EXPECT_EQ(b, "dos ");
  EXPECT_EQ(uitest::rowText(3), "  dos");
}

// The question box of the tools module in miniature: a hot key in a form opens it, the
// form's list is set aside and given back, and the form goes on in the same field.
TEST_F(GetForm, HotKeyAsksInANestedReadAndTheFormGoesOn) {
  Console& con = console();
  rt().set.confirm = true;
  memvars().makePublic("ES_OK", Value::text(" "));
  std::string nombre(6, ' '), calle(6, ' ');
  std::string seenVar;
  int outerCount = -1;
  con.keys().setKey(key::F2, [&](const std::string&, int, const std::string& var) {
    seenVar = var;
    ui::GetListRef aside;
    if (ui::countGets() > 0) aside = ui::saveGets();
    outerCount = static_cast<int>(aside ? aside->size() : 0);
    int r = con.row(), c = con.col();
    memvars().assign("ES_OK", Value::text(" "));
    ui::get(12, 12, ui::memvarRef("es_ok"), "@!", "es_ok $ 'SN'");
    ui::read();
    ui::restGets(aside);
    con.setPos(r, c);
    if (memvars().find("ES_OK")->str == "S") nombre = "HOTKEY";  // the form shows it on return
  });
  ui::get(2, 2, ui::textRef(nombre, "nombre"));
  ui::get(3, 2, ui::textRef(calle, "calle"));
  // 'ab', then F2; in the box 'x' is refused by the VALID, 's' accepted; back in the form the
  // cursor is where it was and the typed keys go on in the same field.
  for (int k : std::initializer_list<int>{'a', 'b', key::F2, 'x', key::Enter, key::BS, 's', key::Enter, key::End, '!', key::Enter, 'c',
                key::Enter})
    con.keyPut(k);
  EXPECT_TRUE(ui::read());
  EXPECT_EQ(seenVar, "NOMBRE");
  EXPECT_EQ(outerCount, 2);
  EXPECT_EQ(memvars().find("ES_OK")->str, "S");
  // The routine's value is shown and edited on: End on a full field is its last position.
  EXPECT_EQ(nombre, "HOTKE!");
  EXPECT_EQ(calle, "c     ");
}

TEST_F(GetForm, StuffedKeysFromAWhenAreTypedIntoTheField) {
  std::string zona = "  ", otra = "  ";
  ui::get(2, 2, ui::textRef(zona, "zona"), "", {}, [] {
    console().keyboard("07\r");  // the calculated zone is typed for the user
    return true;
  });
  ui::get(3, 2, ui::textRef(otra, "otra"));
  console().keyPut(key::Enter);  // replaced by the WHEN's keys
  console().keyPut(key::Esc);
  EXPECT_TRUE(ui::read());  // Esc in the second field; the first one was assigned
  EXPECT_EQ(zona, "07");
  EXPECT_EQ(otra, "  ");
}

// A question that refuses Esc, asked with no terminal (a scheduled run): the READ ends
// instead of waiting for ever.
TEST_F(GetForm, UnattendedRunDoesNotWaitForEverWithEscapeOff) {
  std::FILE* out = std::tmpfile();
  rt().console = std::make_shared<Console>(std::make_unique<term::StreamBackend>(out));
  rt().set.escape = false;
  std::string answer = " ";
  ui::get(12, 40, ui::textRef(answer, "es_ok"), "@!", [&] { return answer == "S" || answer == "N"; });
  EXPECT_FALSE(ui::read());
  EXPECT_EQ(answer, " ");
  rt().console.reset();
  std::fclose(out);
}

TEST_F(GetForm, AFieldOnAMissingVariableIsAnError) {
  try {
    ui::get(2, 2, ui::memvarRef("NO_EXISTE"));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.subsystem, "BASE");
    EXPECT_EQ(e.subCode, 1003);
  }
  EXPECT_EQ(ui::countGets(), 0);
}

TEST_F(GetForm, EmptyTextFieldAndReadWithoutFields) {
  std::string nada;
  ui::get(2, 2, ui::textRef(nada, "nada"));
  for (int k : std::initializer_list<int>{'a', key::BS, key::Del, key::End, key::Left, key::Enter}) console().keyPut(k);
  EXPECT_FALSE(ui::read());
  EXPECT_EQ(nada, "");
  EXPECT_FALSE(ui::read());  // nothing pending: returns at once
}

}  // namespace
