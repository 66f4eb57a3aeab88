// The edit buffer of an entry field on its own: typing under pictures, the editing keys and
// the value read back, for cases the screen replays do not reach.
#include "ui_test_support.h"
#include "xbase/core/date.h"
#include "xbase/ui/edit_buffer.h"

using namespace xb;

namespace {

class EditBufferTest : public uitest::UiTest {};

// Keys: printable bytes are typed; these stand for the editing keys.
enum : char { kHome = 1, kEnd = 2, kLeft = 3, kRight = 4, kBs = 5, kDel = 6, kCtrlY = 7, kIns = 8, kWordR = 9,
              kWordL = 10, kDot = 11 };

std::string run(ui::EditBuffer& b, std::string_view keys) {
  bool insert = false;
  for (char k : keys) {
    switch (k) {
      case kHome: b.home(); break;
      case kEnd: b.end(); break;
      case kLeft: b.left(); break;
      case kRight: b.right(); break;
      case kBs: b.backspace(); break;
      case kDel: b.del(); break;
      case kCtrlY: b.delEnd(); break;
      case kIns: insert = !insert; break;
      case kWordR: b.wordRight(); break;
      case kWordL: b.wordLeft(); break;
      case kDot: b.toDecimalPoint(); break;
      default: b.type(k, insert); break;
    }
  }
  return b.text();
}

TEST_F(EditBufferTest, TypingAndEditingUnderPictures) {
  struct Case {
    const char* what;
    Value v;
    const char* picture;
    std::string keys;
    const char* text;
    int pos;
  };
  const Case cases[] = {
      {"insert stays inside a template section", Value::text("20-12345678-9"), "XX-XXXXXXXX-X",
       std::string{kRight, kRight, kIns, '0'}, "20-01234567-9", 4},
      {"BS on the first position does nothing", Value::text("abc"), "", std::string{kBs}, "abc", 0},
      {"word moves", Value::text("uno dos tres"), "", std::string{kWordR, kWordR, 'X', kWordL}, "uno dos Xres", 8},
      {"Ctrl+Y from the cursor", Value::text("abcdef"), "@!", std::string{kRight, kRight, kCtrlY, 'x'}, "ABX   ", 3},
      {"@9 refuses signs and points", Value::text("      "), "@9", "-1.2+3", "123   ", 3},
      {"decimals after the point", Value::number(0, 6, 2), "999.99", std::string{'1', '2', kDot, '3', '4', '5'},
       " 12.35", 5},
      {"a point without decimals lays the number out", Value::integer(0), "", std::string{'7', kDot, '1'},
       "         1", 9},
      {"logical answers", Value::logical(true), "", "xn", "F", 0},
      {"@K clears on the first letter only", Value::text("hola"), "@K", "ab", "ab  ", 2},
      {"date digits jump the slashes", Value::date(0), "", "3112", "31/12/    ", 6},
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
  run(n, std::string{'-', '4', kDot, '5'});
  Value v = n.value(Value::number(0, 6, 2));
  EXPECT_DOUBLE_EQ(v.num, -4.5);
  EXPECT_EQ(v.width, 6);
  EXPECT_EQ(v.dec, 2);

  // A template shorter than the text keeps the rest of the text.
  ui::EditBuffer t(Value::text("abcdef"), "!!!", rt().set);
  run(t, "xyz");
  EXPECT_EQ(t.value(Value::text("abcdef")).str, "XYZdef");

  // A date that is not in the calendar is refused; blank is the empty date.
  ui::EditBuffer d(Value::date(0), "", rt().set);
  run(d, "31022024");
  EXPECT_TRUE(d.badDate());
  d.home();
  d.delEnd();
  EXPECT_FALSE(d.badDate());
  EXPECT_EQ(d.value(Value::date(0)).jd, 0);
  run(d, "29022024");
  EXPECT_EQ(d.value(Value::date(0)).jd, julianFromYmd(2024, 2, 29));
}

}  // namespace
