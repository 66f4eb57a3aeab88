// Business date, status line and colour scheme.
#include <gtest/gtest.h>

#include "fixture.h"
#include "tolvo/base/base.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace tolvo::test {
namespace {

// Every test here reads dates in the British order and names fecha as the business-date table, so
// DATE1 and the status line look in fecha.dbf in the test's directory.
class FechaTest : public BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    xb::rt().set.dateFormat = xb::DateFormat::British;
    host().ARCH_FECHA = "fecha";
  }
  // Removes the old file first, so a test can set a second date partway through, as the colour
  // check at the end of BusinessDateFromItsTable does; the table holds one record with that day.
  void businessDate(int32_t jd) {
    std::filesystem::remove("fecha.dbf");
    makeTable("fecha", {{"FECHA", 'D', 8, 0}}, {{xb::Value::date(jd)}});
  }
};

TEST_F(FechaTest, BusinessDateFromItsTable) {
  const int32_t yesterday = xb::today() - 1;
  businessDate(yesterday);
  makeTable("otra", {{"X", 'C', 1, 0}}, {{T("a")}});
  xb::select(2);
  xb::useArea("otra", {}, true, false);
  EXPECT_EQ(DATE1().jd, yesterday);
  EXPECT_EQ(host().SYS_FEC.text(), xb::dtoc(yesterday, xb::rt().set));
  // DATE1 leaves the caller's area 2 current, and no area with the fecha alias stays open behind
  // it.
  EXPECT_EQ(xb::workAreas().currentNumber(), 2);
  EXPECT_EQ(xb::workAreas().selectNumber("fecha"), 0);

  PUT_SYS_FEC();
  EXPECT_EQ(rowText(0, 72, 79), xb::dtoc(yesterday, xb::rt().set));
  EXPECT_EQ(attrAt(0, 72), 0xCFu);  // blinking white on red: not today

  businessDate(xb::today());
  PUT_SYS_FEC();
  EXPECT_EQ(attrAt(0, 79), 0x2Fu);  // white on green
}

// With no record, the day is 0 and SYS_FEC holds only the date's separators.
TEST_F(FechaTest, EmptyTableGivesAnEmptyDate) {
  makeTable("fecha", {{"FECHA", 'D', 8, 0}}, {});
  EXPECT_EQ(DATE1().jd, 0);
  EXPECT_EQ(host().SYS_FEC.text(), "  /  /  ");
}

TEST_F(FechaTest, MissingTableIsARuntimeError) {
  EXPECT_THROW(DATE1(), xb::Error);
}

TEST_F(FechaTest, StatusLine) {
  businessDate(xb::today());
  const Host& h = host();
  h.VDDR = 7;
  h.PERFIL2 = "AB";
  h.NORMAL = "W+/B";
  // OLIN 31 gets the same attribute as 3, and an empty or unknown value gets the same as 1.
  struct Case {
    const char* olin;
    unsigned attr;
  } cases[] = {{"1", 0x79}, {"2", 0x4F}, {"3", 0x2F}, {"4", 0x6F}, {"", 0x79}, {"9", 0x79}, {"31", 0x2F}};
  keys->keepAll = true;
  for (const Case& c : cases) {
    h.OLIN = c.olin;
    keys->seen.clear();
    SYS_R();
    // The row of blanks: the last screen drawn before the texts cover it.
    const xb::term::Screen* blanks = nullptr;
    // Keeps the newest all-blank screen and stops at the first drawn screen after one, so the pick
    // is the last blank screen before any text appears.
    for (const xb::term::Screen& s : keys->seen) {
      if (s.rowText(0).find_first_not_of(' ') == std::string::npos) blanks = &s;
      else if (blanks) break;
    }
    ASSERT_NE(blanks, nullptr) << c.olin;
    EXPECT_EQ(blanks->at(0, 40).attr, c.attr) << "OLIN " << c.olin;
  }
  keys->keepAll = false;
  EXPECT_EQ(rowText(0, 0, 9), " <Pelago> ");
  EXPECT_EQ(attrAt(0, 0), 0x3Fu);
  EXPECT_EQ(rowText(0, 10, 10), "(");
  EXPECT_EQ(attrAt(0, 10), 0x08u);
  EXPECT_EQ(rowText(0, 52, 62), "(V 7[P AB])");
  EXPECT_EQ(attrAt(0, 52), 0x0Eu);
  EXPECT_EQ(rowText(0, 72, 79), h.SYS_FEC.text());
  EXPECT_EQ(xb::console().attr(), 0x1Fu);  // NORMAL is current afterwards
}

// The same call gives colour pairs on the default display and plain monochrome ones once the
// backend describes itself as mono.
TEST_F(FechaTest, ColourSchemeFollowsTheDisplay) {
  TOLVO();
  EXPECT_EQ(host().NORMAL.text(), "W+/B");
  EXPECT_EQ(host().INTENSO.text(), "BG+/g");
  EXPECT_EQ(host().REVERSO.text(), "B/W");
  keys->desc = "headless mono";
  TOLVO();
  EXPECT_EQ(host().NORMAL.text(), "W");
  EXPECT_EQ(host().REVERSO.text(), "N/W");
  EXPECT_EQ(host().INTENSO2.text(), "W+*");
}

}  // namespace
}  // namespace tolvo::test
