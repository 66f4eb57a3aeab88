// Colour strings: parsing, normalised SETCOLOR() text, attribute of @ SAY, item rules.
#include <fmt/format.h>

#include "fixture.h"
#include "tsv.h"
#include "xbase/core/switches.h"

using namespace xb;
using xbtest::ConsoleTest;

namespace {

std::string hex(int a) { return fmt::format("{:02X}", a); }

class ColourTest : public ConsoleTest {};

// colors.tsv: each row ran SETCOLOR("W/N"), SETCOLOR(s), @ 0,0 SAY "x" in one program, so
// items other than the first carry over from the rows before.
TEST_F(ColourTest, ColorsVectorsInSequence) {
  for (const auto& row : xbtest::readTsv("colors.tsv")) {
    std::string s = xbtest::unescape(row.at("color_string"));
    SCOPED_TRACE("colour [" + s + "]");
    con().setColor("W/N");
    con().setColor(s);
    con().say(0, 0, "x");
    EXPECT_EQ(hex(con().screen().at(0, 0).attr), row.at("attr_hex_of_SAY"));
    EXPECT_EQ(con().setColor(), row.at("setcolor_after"));
    EXPECT_EQ(std::to_string(term::colorToN(s)), row.at("hb_ColorToN"));
  }
}

// colors-scheme.tsv: from the default colour each time; the GET colour is the enhanced item.
TEST_F(ColourTest, ScreenSchemesFromDefault) {
  for (const auto& row : xbtest::readTsv("colors-scheme.tsv")) {
    std::string s = row.at("color_string");
    SCOPED_TRACE("colour [" + s + "]");
    con().setColor("");
    con().setColor(s);
    con().say(0, 0, "x");
    EXPECT_EQ(hex(con().screen().at(0, 0).attr), row.at("attr_of_SAY"));
    EXPECT_EQ(con().setColor(), row.at("setcolor_after"));
    EXPECT_EQ(hex(con().attr(term::Enhanced)), row.at("attr_enhanced_item"));
    EXPECT_EQ(hex(con().attr(term::Unselected)), row.at("attr_of_GET_before_READ"));
  }
}

TEST_F(ColourTest, SetColorReturnsPreviousAndEmptyRestoresDefault) {
  // setcolor.tsv, as one sequence
  EXPECT_EQ(con().setColor(), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(con().setColor("gr+/bg"), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(con().setColor(), "GR+/BG,N/W,N/N,N/N,N/W");
  EXPECT_EQ(con().setColor("w+/r,b/w"), "GR+/BG,N/W,N/N,N/N,N/W");
  EXPECT_EQ(con().setColor(), "W+/R,B/W,N/N,N/N,B/W");
  con().setColor("");
  EXPECT_EQ(con().setColor(), "W/N,N/W,N/N,N/N,N/W");
}

// SET(_SET_COLOR) and SET(_SET_CURSOR) are the console's own colour and cursor shape.
TEST_F(ColourTest, ColourAndCursorAreSwitchesByNumber) {
  const xb::Value colour = xb::Value::text("W+/B");
  EXPECT_EQ(xb::setSwitch(15, &colour).str, "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(xb::setSwitch(15).str, con().setColor());
  EXPECT_EQ(con().setColor().substr(0, 5), "W+/B,");
  const xb::Value none = xb::Value::integer(0);
  EXPECT_EQ(xb::setSwitch(16, &none).num, 1);
  EXPECT_EQ(con().cursor(), 0);
  EXPECT_EQ(xb::setSwitch(16).num, 0);
}

TEST(ColourParse, ItemsAndOddInput) {
  struct Case { const char* in; int attr; };
  const Case cases[] = {
      {"GB+/RB", 0x5B},  // letters in any order
      {"  r  /  b ", 0x14},
      {"W+/B,N/W", 0x1F},  // only the first item counts
      {"BN/W", 0x70},      // N clears the letters before it
      {"W/B/R", 0x41},     // a second slash moves the background forward
      {"I+", 0x78},
      {"*X", 0x80},        // X keeps the blink bit
  };
  for (const auto& c : cases) EXPECT_EQ(term::colorToAttr(c.in), c.attr) << c.in;
  EXPECT_EQ(term::colorToAttr(""), 0x07);
  EXPECT_EQ(term::colorNToString(term::colorToN("7/U")), "W/U");
  // Nothing understood: the item is not given.
  EXPECT_EQ(term::colorToN("zz"), -1);
  EXPECT_EQ(term::colorToN("   "), -1);
}

TEST_F(ColourTest, AnItemWithoutColourKeepsTheCurrentOne) {
  con().setColor("gr+/b,w+/r");
  con().setColor("zz,  ");
  EXPECT_EQ(con().setColor(), "GR+/B,W+/R,N/N,N/N,W+/R");
  con().say(0, 0, "x", "zz");
  EXPECT_EQ(con().screen().at(0, 0).attr, 0x1E);
  con().say(0, 0, "x", "w+/bg,n/w");
  EXPECT_EQ(con().screen().at(0, 0).attr, 0x3F);
}

TEST_F(ColourTest, BlankItemsKeepTheirValueAndExtraItemsAreIgnored) {
  con().setColor("W+/B,GR+/R,B/B,G/G,R/R");
  con().setColor(",, ,,W/N,X/X,Y");
  EXPECT_EQ(con().setColor(), "W+/B,GR+/R,B/B,G/G,W/N");
}

TEST_F(ColourTest, ColorWinRecoloursAndKeepsCharacters) {
  con().say(2, 2, "abcd");
  con().colorWin(2, 3, 4, 4, "gr+/r");
  EXPECT_EQ(con().screen().rowText(2, 2, 5), "abcd");
  EXPECT_EQ(con().screen().at(2, 2).attr, 0x07);
  EXPECT_EQ(con().screen().at(2, 3).attr, 0x4E);
  EXPECT_EQ(con().screen().at(2, 4).attr, 0x4E);
  EXPECT_EQ(con().screen().at(2, 5).attr, 0x07);
  EXPECT_EQ(con().screen().at(4, 3).attr, 0x4E);
}

}  // namespace
