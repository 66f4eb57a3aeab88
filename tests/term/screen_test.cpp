// Screen buffer: frames, regions, save/restore, cursor, console lines and scrolling.
#include "fixture.h"
#include "tsv.h"
#include "xbase/term/backend.h"

using namespace xb;
using xbtest::ConsoleTest;
using xbtest::unescape;

namespace {

class ScreenTest : public ConsoleTest {
 protected:
  std::string rows03(int r) { return con().screen().rowText(r, 0, 3); }
};

TEST_F(ScreenTest, BoxesAsTheEngineDrawsThem) {
  auto rows = xbtest::readTsv("boxes.tsv");
  struct Case { const char* statement; std::function<void(Console&)> draw; };
  const Case cases[] = {
      {"DispBox(0,0,2,3,B_SINGLE)", [](Console& c) { c.dispBox(0, 0, 2, 3, term::B_SINGLE); }},
      {"DispBox(0,0,2,3,B_DOUBLE)", [](Console& c) { c.dispBox(0, 0, 2, 3, term::B_DOUBLE); }},
      {"DispBox(0,0,2,3,1) (number 1)", [](Console& c) { c.dispBox(0, 0, 2, 3, 1); }},
      {"DispBox(0,0,2,3,2) (number 2)", [](Console& c) { c.dispBox(0, 0, 2, 3, 2); }},
      {"DispBox(0,0,2,3,B_SINGLE+' ') (fill)",
       [](Console& c) { c.dispBox(0, 0, 2, 3, std::string(term::B_SINGLE) + " "); }},
      {"DispBox(0,0,2,3,'12345678') (custom)", [](Console& c) { c.dispBox(0, 0, 2, 3, "12345678"); }},
      {"DispBox(0,0,2,3,B_SINGLE_DOUBLE)", [](Console& c) { c.dispBox(0, 0, 2, 3, term::B_SINGLE_DOUBLE); }},
      {"DispBox(0,0,2,3,B_DOUBLE_SINGLE)", [](Console& c) { c.dispBox(0, 0, 2, 3, term::B_DOUBLE_SINGLE); }},
      {"@ 0,0 CLEAR TO 2,3 after filling X", [](Console& c) {
         for (int r = 0; r < 3; ++r) c.say(r, 0, "XXXX");
         c.clear(0, 0, 2, 3);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    con().cls();
    c.draw(con());
    auto row = xbtest::findRow(rows, "statement", c.statement);
    EXPECT_EQ(rows03(0), unescape(row.at("row0_chars")));
    EXPECT_EQ(rows03(1), unescape(row.at("row1_chars")));
    EXPECT_EQ(rows03(2), unescape(row.at("row2_chars")));
  }
  EXPECT_EQ(std::string(term::B_SINGLE), unescape(xbtest::findRow(rows, "statement", "B_SINGLE constant").at("row0_chars")));
  EXPECT_EQ(std::string(term::B_DOUBLE), unescape(xbtest::findRow(rows, "statement", "B_DOUBLE constant").at("row0_chars")));
}

TEST_F(ScreenTest, BoxKeepsTheInsideUnlessAFillIsGivenAndUsesItsColour) {
  for (int r = 0; r < 5; ++r) con().say(r, 0, "XXXXXX");
  con().dispBox(0, 0, 4, 5, term::B_DOUBLE, "gr+/b");
  EXPECT_EQ(con().screen().rowText(2, 0, 5), "\xBAXXXX\xBA");
  EXPECT_EQ(con().screen().at(0, 0).attr, 0x1E);
  EXPECT_EQ(con().screen().at(2, 1).attr, 0x07);
  con().dispBox(0, 0, 4, 5, std::string(term::B_SINGLE) + "\xB0", "w+/r");
  EXPECT_EQ(con().screen().rowText(2, 0, 5), "\xB3\xB0\xB0\xB0\xB0\xB3");
  EXPECT_EQ(con().screen().at(2, 1).attr, 0x4F);
  EXPECT_EQ(con().row(), 1);  // the cursor waits inside the box
  EXPECT_EQ(con().col(), 1);
  // A box reaching past the screen edge draws what fits.
  con().dispBox(23, 78, 26, 82, 1);
  EXPECT_EQ(con().screen().at(23, 78).ch, 0xDA);
  EXPECT_EQ(con().screen().at(24, 78).ch, 0xB3);
  // Corners given in any order; a short frame repeats its last character; one row is a line.
  con().cls();
  con().dispBox(2, 3, 0, 0, "+-");
  EXPECT_EQ(con().screen().rowText(0, 0, 3), "+---");
  EXPECT_EQ(con().screen().rowText(1, 0, 3), "-  -");
  con().dispBox(5, 0, 5, 3, term::B_DOUBLE);
  EXPECT_EQ(con().screen().rowText(5, 0, 4), "\xCD\xCD\xCD\xCD ");
  // An empty frame blanks the whole box.
  for (int r = 6; r < 9; ++r) con().say(r, 0, "XXXXX");
  con().dispBox(6, 0, 8, 3, "");
  EXPECT_EQ(con().screen().rowText(7, 0, 4), "    X");
}

// Box routines mark the cells they write; any other write makes a cell text again. The
// marks survive SAVESCREEN/RESTSCREEN of the same bytes (a message box restoring the frame
// beneath it), though the saved bytes themselves are the engine's two per cell.
TEST_F(ScreenTest, BoxCellsAreMarkedAndComeBackWithTheirRegion) {
  const term::Screen& s = con().screen();
  con().dispBox(0, 0, 3, 9, std::string(term::B_DOUBLE_SINGLE) + " ");
  con().dispOutAtBox(2, 0, "\xC6", con().attr());
  con().say(1, 2, "\xB5ngel");  // an A-acute in a name: the byte of a frame joint in 437
  struct Case {
    int row, col;
    bool box;
  } cases[] = {{0, 0, true}, {0, 5, true}, {3, 9, true}, {2, 0, true}, {2, 4, true},
               {1, 2, false}, {1, 3, false}, {5, 5, false}};
  for (const Case& c : cases) EXPECT_EQ(s.at(c.row, c.col).box, c.box) << c.row << "," << c.col;
  EXPECT_EQ(s.at(0, 0).ch, 0xD5);  // the bytes are as written

  const std::string under = con().saveScreen(0, 0, 3, 9);
  EXPECT_EQ(under.size(), 4u * 10u * 2u);
  con().dispBox(0, 0, 3, 9, std::string(9, ' '));
  con().say(0, 0, "\xD5\xCD");  // the same bytes as text
  EXPECT_FALSE(s.at(0, 0).box);
  con().restScreen(0, 0, 3, 9, under);
  EXPECT_TRUE(s.at(0, 0).box);
  EXPECT_TRUE(s.at(2, 0).box);
  EXPECT_FALSE(s.at(1, 2).box);
  // Bytes that no save of this screen gave are text.
  con().restScreen(0, 0, 0, 1, "\xD5\x07\xCD\x07");
  EXPECT_FALSE(s.at(0, 0).box);
  con().scroll(0, 0, 3, 9, 1);  // scrolled cells keep their marks
  EXPECT_TRUE(s.at(2, 9).box);

  // Shown through code page 437 on a terminal, 850 otherwise.
  EXPECT_EQ(term::cellGlyph({0xD5, 0x07, true}), U'\u2552');
  EXPECT_EQ(term::cellGlyph({0xD5, 0x07, false}), U'\u0131');
  EXPECT_EQ(term::cellGlyph({0xB5, 0x07, true}), U'\u2561');
  EXPECT_EQ(term::cellGlyph({0xB5, 0x07, false}), U'\u00C1');
  EXPECT_EQ(term::cellGlyph({0xA4, 0x07, false}), U'\u00F1');
  EXPECT_EQ(term::cellGlyph({'A', 0x07, true}), U'A');
}

TEST_F(ScreenTest, SaveAndRestoreLayout) {
  auto rows = xbtest::readTsv("screen.tsv");
  auto expect = [&](const char* st) { return unescape(xbtest::findRow(rows, "statement", st).at("result")); };
  con().setColor("W+/B");
  con().say(1, 1, "AB");
  std::string s = con().saveScreen(1, 1, 1, 2);
  EXPECT_EQ(s, expect("@1,1 SAY 'AB' in W+/B; SAVESCREEN(1,1,1,2) bytes"));
  EXPECT_EQ(con().saveScreen(0, 0, 24, 79).size(), 4000u);
  EXPECT_EQ(con().saveScreen().size(), 4000u);
  con().setColor("");
  con().restScreen(3, 0, 3, 1, s);
  EXPECT_EQ(con().saveScreen(3, 0, 3, 2), expect("RESTSCREEN(3,0,3,1,s) then row 3 cols 0..2"));
  con().restScreen(4, 0, 5, 0, s);
  EXPECT_EQ(con().saveScreen(4, 0, 5, 0), expect("RESTSCREEN(4,0,5,0,s) (2x1 region, same bytes) rows 4..5 col 0"));
}

TEST_F(ScreenTest, RegionsAreKeptOnTheScreenAndShortStringsPadded) {
  con().say(0, 0, "abcd");
  std::string whole = con().saveScreen();
  con().restScreen(0, 0, 0, 3, std::string("Z\x4E", 2) + "Y");  // one and a half cells
  EXPECT_EQ(con().saveScreen(0, 0, 0, 3), std::string("Z\x4EY\0\0\0\0\0", 8));
  con().restScreen(whole);
  EXPECT_EQ(con().screen().rowText(0, 0, 3), "abcd");
  // Corners in any order, beyond the edges: the region is the part on the screen.
  con().say(24, 78, "XY");
  std::string corner = con().saveScreen(26, 82, 23, 78);
  EXPECT_EQ(corner.size(), 8u);
  EXPECT_EQ(corner.substr(4), "X\x07Y\x07");
  con().restScreen(0, 0, 1, 1, corner);
  EXPECT_EQ(con().screen().rowText(1, 0, 1), "XY");
}

TEST_F(ScreenTest, CursorAfterSayAndDevOut) {
  con().say(2, 5, "hello");
  EXPECT_EQ(con().row(), 2);
  EXPECT_EQ(con().col(), 10);
  con().devPos(3, 7);
  con().devOut("ab");
  EXPECT_EQ(con().row(), 3);
  EXPECT_EQ(con().col(), 9);
}

TEST_F(ScreenTest, ConsoleLinesWrapAndScroll) {
  con().cls();
  con().setPos(0, 0);
  con().qout("a");
  EXPECT_EQ(con().row(), 1);
  EXPECT_EQ(con().col(), 1);
  EXPECT_EQ(con().screen().rowText(0, 0, 2), "   ");
  con().qqout(std::vector<Value>{Value::text("b"), Value::integer(1)});
  EXPECT_EQ(con().row(), 1);
  EXPECT_EQ(con().col(), 13);
  EXPECT_EQ(con().screen().rowText(1, 0, 15), "ab          1   ");

  con().say(24, 0, "last");
  con().qout("new");
  EXPECT_EQ(con().row(), 24);
  EXPECT_EQ(con().screen().rowText(23, 0, 3), "last");
  EXPECT_EQ(con().screen().rowText(24, 0, 3), "new ");

  // A line longer than the screen continues on the next row, scrolling again.
  con().qout(std::string(85, '*'));
  EXPECT_EQ(con().screen().rowText(23), std::string(80, '*'));
  EXPECT_EQ(con().screen().rowText(24, 0, 5), "***** ");
  EXPECT_EQ(con().screen().rowText(22, 0, 3), "new ");
  // Filling the last column moves the cursor to the next row at once.
  con().cls();
  con().qqout(std::string(80, '-'));
  EXPECT_EQ(con().row(), 1);
  EXPECT_EQ(con().col(), 0);
  // CR LF is one newline; BS steps back over a cell and blanks it.
  con().qqout("ab\r\ncd\bX\rZ");
  EXPECT_EQ(con().screen().rowText(1, 0, 2), "ab ");
  EXPECT_EQ(con().screen().rowText(2, 0, 2), "ZX ");
  con().qqout("\a");
  ASSERT_EQ(head->tones.size(), 1u);
  EXPECT_EQ(head->tones[0], (term::ToneCall{700, 3}));
}

TEST_F(ScreenTest, ConsoleLineValuesInTheirDefaultText) {
  con().qout({Value::logical(true), Value::nil(), Value::date(0), Value::number(-3.5, 5, 1),
              Value::text("x")});
  EXPECT_EQ(con().screen().rowText(1, 0, 23), ".T. NIL   /  /    -3.5 x");
}

TEST_F(ScreenTest, ConsoleOffKeepsTheScreen) {
  con().setConsole(false);
  con().qout("hidden");
  EXPECT_EQ(con().screen().rowText(1, 0, 5), "      ");
  EXPECT_EQ(head->console, "");
  con().setConsole(true);
  con().qout("shown");
  EXPECT_EQ(head->console, "\nshown");
}

TEST_F(ScreenTest, CursorShapesAndModes) {
  EXPECT_EQ(con().setCursor(term::CursorNone), 1);
  EXPECT_EQ(con().cursor(), 0);
  EXPECT_EQ(con().setCursor(7), 0);  // not a shape: the normal cursor
  EXPECT_EQ(con().cursor(), 1);
  EXPECT_EQ(con().maxRow(), 24);
  EXPECT_EQ(con().maxCol(), 79);
  const std::pair<int, int> modes[] = {{30, 80}, {50, 80}, {50, 132}, {25, 80}};
  for (auto [r, c] : modes) {
    ASSERT_TRUE(con().setMode(r, c));
    EXPECT_EQ(con().maxRow(), r - 1);
    EXPECT_EQ(con().maxCol(), c - 1);
    EXPECT_EQ(con().saveScreen().size(), static_cast<size_t>(r * c * 2));
  }
  head->maxRows = 60;
  EXPECT_FALSE(con().setMode(100, 80));
  EXPECT_EQ(con().maxRow(), 24);
}

TEST_F(ScreenTest, ScrollRegionAndScreenStr) {
  for (int r = 0; r < 4; ++r) con().say(r, 0, std::string(1, static_cast<char>('a' + r)) + "123");
  con().scroll(0, 0, 3, 3, 1);
  EXPECT_EQ(con().screen().rowText(0, 0, 3), "b123");
  EXPECT_EQ(con().screen().rowText(3, 0, 3), "    ");
  con().scroll(0, 0, 3, 3, -2);
  EXPECT_EQ(con().screen().rowText(0, 0, 3), "    ");
  EXPECT_EQ(con().screen().rowText(2, 0, 3), "b123");
  con().scroll(2, 0, 2, 3, 0, 1);  // one column left
  EXPECT_EQ(con().screen().rowText(2, 0, 3), "123 ");
  con().say(24, 78, "XY");
  EXPECT_EQ(con().screenStr(24, 78), "X\x07Y\x07");
  EXPECT_EQ(con().screenStr(2, 0, 2), "1\x07" "2\x07");
}

TEST_F(ScreenTest, ScreenTextDumpsRowsWithoutTrailingBlanks) {
  con().setMode(3, 10);
  con().say(1, 2, "hi");
  EXPECT_EQ(con().screenText(), "\n  hi\n\n");
}

}  // namespace
