// Console utilities: text log, command line, pause, font steps, screen modes, key stuffers.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "fixture.h"
#include "tolvo/base/base.h"
#include "tolvo/base/bind/terminal.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/platform.h"
#include "xbase/term/console.h"
#include "xbase/ui/read.h"

namespace tolvo::test {
namespace {

using ConsolaTest = BaseTest;

std::string slurp(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(ConsolaTest, LogLinesStartWithTheirLineEnd) {
  EXPECT_EQ(PUTLOGTXT("log.txt", "abc"), 0);
  EXPECT_EQ(slurp("log.txt"), "\r\nabc");
  PUTLOGTXT("log.txt", "");
  EXPECT_EQ(slurp("log.txt"), "\r\nabc\r\n");
  EXPECT_EQ(PUTLOGTXT("no/such/dir/log.txt", "x"), 0);  // skipped silently
}

TEST_F(ConsolaTest, CommandLineKeepsTheScreen) {
  xb::console().say(3, 3, "antes");
  const std::string before = xb::console().saveScreen();
  EXPECT_TRUE(RUN2("7z x alt.zip"));
  ASSERT_EQ(rec->commands.size(), 1u);
  EXPECT_EQ(rec->commands[0], "7z x alt.zip");
  EXPECT_EQ(xb::console().saveScreen(), before);
  // A program that failed is reported; the suite's own lines run as argument lists.
  rec->exitCodes = {1};
  EXPECT_FALSE(RUN2("plancon x"));
  rec->programExits = {-1};
  std::ofstream("ALT.ZIP") << "PK";
  EXPECT_FALSE(RUN2("7z e ALT.ZIP -y > nul"));
  ASSERT_EQ(rec->programs.size(), 1u);
  EXPECT_EQ(rec->programs[0][0], "7z");
  EXPECT_TRUE(RUN2("start http://intranet:8080/x?cod=1&s="));
  EXPECT_EQ(rec->opens, std::vector<std::string>{"http://intranet:8080/x?cod=1&s="});
  EXPECT_EQ(rec->commands.size(), 2u);
  EXPECT_EQ(xb::console().saveScreen(), before);
}

// PAUSA waits by the time of day until the time asked has passed, and no longer than one
// short step beyond it, across midnight too; a key typed meanwhile neither ends it nor is
// taken. The clock double moves only by the pauses taken.
TEST_F(ConsolaTest, PauseWaitsItsTimeByTheClockAndLeavesKeys) {
  struct Case {
    const char* name;
    double start;  // seconds since midnight
    double pause;
  };
  const Case cases[] = {{"morning", 36000, 0.2},
                        {"across midnight", 86399.95, 0.2},
                        {"several seconds", 100, 3},
                        {"none", 100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto clock = std::make_shared<xb::sys::ManualClock>(c.start);
    xb::platform().setClock(clock);
    xb::console().keyboard("k");
    PAUSA(c.pause);
    double slept = 0;
    for (double s : clock->sleeps) slept += s;
    EXPECT_GE(slept, c.pause);
    EXPECT_LE(slept, c.pause + 0.06);
    EXPECT_EQ(xb::console().keys().pending(), 1u);
    xb::console().inkey();
  }
}

TEST_F(ConsolaTest, FontSteps) {
  rec->gui = true;
  rec->font = {8, 16};
  xb::console().keyPut(398);
  xb::console().inkey();
  EXPECT_TRUE(CHG_SIZEX());
  EXPECT_EQ(rec->font.height, 15);
  EXPECT_EQ(rec->font.width, 7);
  xb::console().keyPut(400);
  xb::console().inkey();
  CHG_SIZEX();
  EXPECT_EQ(rec->font.height, 16);

  // A terminal that refuses heights: a step down keeps asking smaller until accepted.
  rec->minHeight = 12;
  rec->font = {6, 13};
  CHG_SIZE(-1);
  EXPECT_EQ(rec->font.height, 12);
  CHG_SIZE(-1);  // nothing smaller exists: the loop still ends
  EXPECT_EQ(rec->font.height, 12);
  CHG_SIZE(-4);  // asked once
  EXPECT_EQ(rec->font.height, 12);
}

TEST_F(ConsolaTest, ScreenModes) {
  MODO_PANT("80x30");
  EXPECT_EQ(xb::console().maxRow(), 29);
  ASSERT_FALSE(rec->fontSets.empty());
  EXPECT_EQ(rec->fontSets.back().width, 8);
  EXPECT_EQ(rec->fontSets.back().height, 13);  // 16 x 5/6

  rec->fontSets.clear();
  MODO_PANT("80x25");  // not a GUI terminal: the mode only
  EXPECT_EQ(xb::console().maxRow(), 24);
  EXPECT_TRUE(rec->fontSets.empty());

  rec->gui = true;
  keys->desc = "GUI headless";
  MODO_PANT("80x25");
  EXPECT_EQ(rec->font.height, rec->maxHeight);  // grown until refused; 768 needs no step
  host().SCREENH = 600;
  MODO_PANT("80x25");
  EXPECT_EQ(rec->font.height, rec->maxHeight - 1);

  MODO_PANT("132x50");
  EXPECT_EQ(xb::console().maxCol(), 131);
  EXPECT_EQ(xb::console().maxRow(), 49);
  MODO_PANT("90x10");  // unknown: nothing
  EXPECT_EQ(xb::console().maxCol(), 131);
}

TEST_F(ConsolaTest, StuffersReplacePendingKeys) {
  xb::console().keyboard("xy");
  PUT_ABAJO();
  EXPECT_EQ(xb::console().keys().pending(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(xb::console().inkey(), 24);
  PUT_ARRIBA();
  EXPECT_EQ(xb::console().inkey(), 5);
  PUT_NADA();
  EXPECT_EQ(xb::console().keys().pending(), 0u);
  PUT_ESCAPE();
  EXPECT_EQ(xb::console().inkey(), 27);
  PUT_ARROBA();
  EXPECT_EQ(xb::console().inkey(), '@');
}

TEST_F(ConsolaTest, AScannedCodeTypesItsGroupSeparatorThroughTheKeyBoundByName) {
  // The capture binds key 29 (the scanner's group separator) to PUT_ARROBA by name; the
  // scanner's code arrives in one burst, and the "@" the routine stuffs lands between the
  // element it ends and the rest of the code, which stays pending.
  xb::memvars().makePublic("CODIGO", T(std::string(20, ' ').c_str()));
  con::setKeyRoutine(29, "put_arroba");
  EXPECT_EQ(con::keyRoutine(29), "PUT_ARROBA");
  xb::ui::get(5, 5, xb::ui::memvarRef("CODIGO"));
  keys->type({'1', '0', 'A', 'B', 29, '1', '7', 13});
  xb::ui::read();
  EXPECT_EQ(xb::memvars().find("CODIGO")->str, "10AB@17             ");

  // A screen that rebinds keys gives the caller's set back as it was.
  const con::SavedKeys saved = con::saveKeys();
  con::setKeyRoutine(29, "");
  con::setKeyRoutine(28, "LAB8");
  EXPECT_EQ(con::keyRoutine(29), "");
  con::restoreKeys(saved);
  EXPECT_EQ(con::keyRoutine(29), "PUT_ARROBA");
  EXPECT_EQ(con::keyRoutine(28), "");
}

TEST_F(ConsolaTest, CopyAndPasteThroughTheClipboard) {
  xb::memvars().makePublic("CAMPO", T(" abc  "));
  xb::console().keys().setKey(-1, [](const std::string&, int, const std::string&) { PUT_COPY(); });
  xb::ui::get(5, 5, xb::ui::memvarRef("CAMPO"));
  keys->type({-1, 13});
  xb::ui::read();
  EXPECT_EQ(rec->clip, "abc");
  ASSERT_FALSE(keys->tones.empty());
  EXPECT_EQ(keys->tones.back().freq, 1000);

  // Pasted text is typed as it is: a semicolon is no Enter, an accented letter no F-key.
  rec->clip = "1;\xD7";
  xb::console().keyboard("z");
  PUT_PASTE();
  EXPECT_EQ(xb::console().inkey(), '1');
  EXPECT_EQ(xb::console().inkey(), ';');
  EXPECT_EQ(xb::console().inkey(), 0xD7);
  EXPECT_EQ(keys->tones.back().freq, 3000);
}

}  // namespace
}  // namespace tolvo::test
