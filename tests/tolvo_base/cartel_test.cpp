// Message boxes: where they stand, their colours, tones, waits and what they leave behind.
#include <gtest/gtest.h>

#include "fixture.h"
#include "tolvo/base/base.h"
#include "xbase/core/runtime.h"
#include "xbase/expr/functions.h"
#include "xbase/expr/memvar.h"
#include "xbase/term/console.h"
#include "xbase/ui/read.h"

namespace tolvo::test {
namespace {

constexpr unsigned kGrOnBlue = 0x1E, kGrOnRed = 0x4E;
constexpr unsigned kTopLeft = 0xDA, kHorizontal = 0xC4;

using CartelTest = BaseTest;

// The screen without the READ scoreboard (row 0, columns 60 to 62), which every READ
// writes as the engine does.
std::string outsideScoreboard(std::string bytes) {
  return bytes.erase(2 * 60, 2 * 3);
}

TEST_F(CartelTest, NoticeLeftStandingAndRemoved) {
  xb::console().say(22, 10, "debajo");
  const std::string before = xb::console().saveScreen();
  CARTEL_1("abc", true, "3");
  EXPECT_EQ(host().TEL_1_FILA.num(), 22);
  EXPECT_EQ(charAt(21, 5), kTopLeft);
  EXPECT_EQ(charAt(21, 6), kHorizontal);
  EXPECT_EQ(attrAt(21, 5), kGrOnBlue);
  EXPECT_EQ(attrAt(23, 74), kGrOnBlue);
  EXPECT_EQ(attrAt(22, 75), 0x07u);  // column 75 is outside the box
  EXPECT_EQ(rowText(22, 38, 40), "abc");  // MEDIO on 34 from column 6
  EXPECT_EQ(keys->tones.size(), 1u);
  CARTEL_12();
  EXPECT_EQ(xb::console().saveScreen(), before);
}

TEST_F(CartelTest, NoticeWaitsForAKeyOnly) {
  keys->type({1001, 1004, 'x', 'y'});  // mouse events do not close it
  const std::string before = xb::console().saveScreen();
  CARTEL_1("hola");
  EXPECT_EQ(keys->tones.size(), 3u);
  EXPECT_EQ(xb::console().inkey(1.0), 'y');  // 'x' closed it and was consumed
  EXPECT_EQ(xb::console().saveScreen(), before);
  EXPECT_EQ(xb::rt().set.eventmask, 255);
  const xb::term::Screen* box = keys->seenWith(12, "hola");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->at(12, 5).attr, kGrOnBlue);

  keys->tones.clear();
  CARTEL_1("sin ruido", false, "1", false);
  EXPECT_EQ(keys->tones.size(), 2u);
  EXPECT_EQ(host().TEL_1_FILA.num(), 2);
  CARTEL_1("fila", true, "12");  // exact comparison off: "12" begins with "1"
  EXPECT_EQ(host().TEL_1_FILA.num(), 2);
  CARTEL_1("fila", true, "7");  // any other value keeps the row
  EXPECT_EQ(host().TEL_1_FILA.num(), 2);
}

TEST_F(CartelTest, FlashNoticeLeavesTheNormalColour) {
  host().NORMAL = "W+/B";
  const std::string before = xb::console().saveScreen();
  CARTEL_0("guardado");
  const xb::term::Screen* box = keys->seenWith(12, "guardado");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->at(11, 5).attr, kGrOnRed);
  EXPECT_EQ(box->at(13, 74).attr, kGrOnRed);
  EXPECT_EQ(xb::console().saveScreen(), before);
  EXPECT_EQ(xb::console().attr(), 0x1Fu);
  ASSERT_EQ(keys->tones.size(), 2u);
  EXPECT_EQ(keys->tones[1].freq, 500);
}

TEST_F(CartelTest, CentredPrintCutsTo78) {
  EXPECT_EQ(MEDIO_1(std::string(100, 'x'), 40, 5, "gr+/r"), 0);
  EXPECT_EQ(rowText(5), " " + std::string(78, 'x') + " ");
  EXPECT_EQ(attrAt(5, 1), kGrOnRed);
}

TEST_F(CartelTest, YesNoQuestionAcceptsOnlySOrN) {
  xb::console().setPos(3, 4);
  const std::string before = xb::console().saveScreen();
  keys->type({27, 13, 's'});  // Esc ignored, Enter on the blank refused
  EXPECT_TRUE(CARTEL_1G("Seguro?").log);
  EXPECT_EQ(keys->scriptPos, keys->script.size());
  EXPECT_EQ(outsideScoreboard(xb::console().saveScreen()), outsideScoreboard(before));
  EXPECT_EQ(xb::console().row(), 3);
  EXPECT_EQ(xb::console().col(), 4);
  EXPECT_TRUE(xb::rt().set.escape);
  EXPECT_EQ(xb::memvars().find("ES_OK"), nullptr);

  keys->type({'n'});
  EXPECT_FALSE(CARTEL_1G("Seguro?").log);
  const xb::term::Screen* box = keys->seenWith(12, "Seguro?");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->at(11, 0).ch, kTopLeft);
  EXPECT_EQ(box->at(13, 79).attr, kGrOnRed);
}

TEST_F(CartelTest, InputBoxRunsItsValidOnTheTypedAnswer) {
  std::vector<double> checked;
  std::vector<std::string> row12;
  xb::registerFunction("CHEQUEA", [&](std::span<xb::Value> a) {
    checked.push_back(a[0].num);
    row12.push_back(xb::console().screen().rowText(12));
    return xb::Value::logical(a[0].num == 5);
  });
  keys->type({'7', 13, '5', 13});
  const xb::Value got = CARTEL_1G("Vendedor:", N(0), "12", "@Z 999", "chequea(es_ok)");
  EXPECT_EQ(got.num, 5);
  ASSERT_EQ(checked.size(), 2u);  // 7 refused, 5 accepted
  EXPECT_EQ(checked[0], 7);
  EXPECT_NE(row12[0].find("Vendedor:"), std::string::npos);

  checked.clear();
  keys->type({'3', 27});  // Esc: no check, the initial answer comes back
  EXPECT_EQ(CARTEL_1G("Vendedor:", N(0), "12", "@Z 999", "chequea(es_ok)").num, 0);
  EXPECT_TRUE(checked.empty());
  EXPECT_TRUE(xb::rt().set.escape);
}

TEST_F(CartelTest, QuestionFromAHotKeyKeepsTheRunningEntry) {
  xb::memvars().makePublic("UNO", T("   "));
  xb::memvars().makePublic("DOS", T("   "));
  bool answer = false;
  int pendingInside = -1;
  xb::console().keys().setKey(-1, [&](const std::string&, int, const std::string&) {
    answer = CARTEL_1G("Seguro?").log;
    pendingInside = xb::ui::countGets();
  });
  xb::ui::get(5, 5, xb::ui::memvarRef("UNO"));
  xb::ui::get(6, 5, xb::ui::memvarRef("DOS"));
  keys->type({'a', 'b', 'c', -1, 's', 'x', 'y', 'z'});
  xb::ui::read();
  EXPECT_TRUE(answer);
  EXPECT_EQ(pendingInside, 2);  // the outer list is back
  EXPECT_EQ(xb::memvars().find("UNO")->str, "abc");
  EXPECT_EQ(xb::memvars().find("DOS")->str, "xyz");
}

// A box that an error leaves is closed on the way out: the colour and the cells under it come
// back, so the error report does not stand over a dead box.
TEST_F(CartelTest, ErrorInsideABoxLeavesNothingBehind) {
  xb::console().setColor("w+/b");
  xb::console().say(12, 30, "debajo");
  const std::string before = xb::console().saveScreen();
  keys->type({'7', 13});
  EXPECT_THROW(CARTEL_1G("Vendedor:", N(0), "12", "@Z 999", "no_existe(es_ok)"), xb::Error);
  EXPECT_NE(keys->seenWith(12, "Vendedor:"), nullptr);
  EXPECT_EQ(outsideScoreboard(xb::console().saveScreen()), outsideScoreboard(before));
  EXPECT_EQ(xb::console().attr(), 0x1Fu);

  host().NORMAL.set(N(7));  // not a colour: the flash notice fails after drawing its box
  EXPECT_THROW(CARTEL_0("guardado"), xb::Error);
  EXPECT_EQ(outsideScoreboard(xb::console().saveScreen()), outsideScoreboard(before));
  EXPECT_EQ(xb::console().attr(), 0x1Fu);
}

}  // namespace
}  // namespace tolvo::test
