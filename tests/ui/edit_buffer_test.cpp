// The edit buffer of an entry field on its own: typing under pictures, the editing keys and
// the value read back, for cases the screen replays do not reach.
#include "ui_test_support.h"
#include "xbase/core/date.h"
#include "xbase/ui/edit_buffer.h"

using namespace xb;

namespace {

class EditBufferTest : public uitest::UiTest {};

// Keys as READ hands them over: editing keys by code, "." in a number to the decimals,
// Ins toggling insert mode, anything else typed.
std::string run(ui::EditBuffer& b, const std::vector<int>& keys) {
  bool insert = false;
  for (int k : keys) {
    if (k == key::Ins) insert = !insert;
    else if (b.editKey(k)) continue;
    else if (b.type() == 'N' && k == '.') b.toDecimalPoint();
    else b.type(static_cast<char>(k), insert);
  }
  return b.text();
}

std::vector<int> typed(std::string_view s) { return std::vector<int>(s.begin(), s.end()); }

TEST_F(EditBufferTest, TypingAndEditingUnderPictures) {
  struct Case {
    const char* what;
    Value v;
    const char* picture;
    std::vector<int> keys;
    const char* text;
    int pos;
  };
  const Case cases[] = {
      {"insert stays inside a template section", Value::text("20-12345678-9"), "XX-XXXXXXXX-X",
       {key::Right, key::Right, key::Ins, '0'}, "20-01234567-9", 4},
      {"BS on the first position does nothing", Value::text("abc"), "", {key::BS}, "abc", 0},
      {"word moves", Value::text("uno dos tres"), "", {key::CtrlRight, key::CtrlRight, 'X', key::CtrlLeft}, "uno dos Xres", 8},
      {"Ctrl+Y from the cursor", Value::text("abcdef"), "@!", {key::Right, key::Right, key::CtrlY, 'x'}, "ABX   ", 3},
      {"@9 refuses signs and points", Value::text("      "), "@9", typed("-1.2+3"), "123   ", 3},
      {"decimals after the point", Value::number(0, 6, 2), "999.99", typed("12.345"),
       " 12.35", 5},
      {"a point without decimals lays the number out", Value::integer(0), "", typed("7.1"),
       "         1", 9},
      {"logical answers", Value::logical(true), "", typed("xn"), "F", 0},
      {"@K clears on the first letter only", Value::text("hola"), "@K", typed("ab"), "ab  ", 2},
      {"date digits jump the slashes", Value::date(0), "", typed("3112"), "31/12/    ", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::EditBuffer b(c.v, c.picture, rt().set);
    EXPECT_EQ(run(b, c.keys), c.text);
    EXPECT_EQ(b.pos(), c.pos);
  }
}

TEST_F(EditBufferTest, ValuesReadBack) {
  ui::EditBuffer n(Value::number(0, 6, 2), "999.99", rt().set);
  run(n, typed("-4.5"));
  Value v = n.value(Value::number(0, 6, 2));
  EXPECT_DOUBLE_EQ(v.num, -4.5);
  EXPECT_EQ(v.width, 6);
  EXPECT_EQ(v.dec, 2);

  // A template shorter than the text keeps the rest of the text.
  ui::EditBuffer t(Value::text("abcdef"), "!!!", rt().set);
  run(t, typed("xyz"));
  EXPECT_EQ(t.value(Value::text("abcdef")).str, "XYZdef");

  // A date that is not in the calendar is refused; blank is the empty date.
  ui::EditBuffer d(Value::date(0), "", rt().set);
  run(d, typed("31022024"));
  EXPECT_TRUE(d.badDate());
  d.home();
  d.delEnd();
  EXPECT_FALSE(d.badDate());
  EXPECT_EQ(d.value(Value::date(0)).jd, 0);
  run(d, typed("29022024"));
  EXPECT_EQ(d.value(Value::date(0)).jd, julianFromYmd(2024, 2, 29));
}

}  // namespace
