#include "tolvo/base/box.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/get_read.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/base/red.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
constexpr char kShade = '\xB0';  // the light shade the whole screen is filled with
// Nothing is saved: the program ends under the box.
constexpr Box kAlarmBox{9, 13, 16, 64};
constexpr int kTextCol = 16;
}  // namespace

void ALARMA() {
  XB_ROUTINE("ALARMA");
  const Host& h = host();
  con::setCursor(0);
  plat::deviceToScreen();
  const Box screen = wholeScreen();
  con::fill(screen.top, screen.left, screen.bottom, screen.right, kShade);
  drawBox(h.INTENSO.text(), kAlarmBox);
  con::say(11, kTextCol, "Atencion!");
  con::say(13, kTextCol, "Existen Problemas Con Los Archivos En Esta Red");
  con::say(14, kTextCol, "Llame A Urgente A Pelago");
  // Without a terminal nobody can answer the alarm: one round of tones, then the program
  // ends as if a key had been pressed, so an unattended run does not spin here.
  do {
    con::tone(300, 5);
    con::tone(700, 5);
  } while (con::interactive() && con::inkey(0) == 0);
  db::closeAll();
  db::select(1);
  gr::clearFormat();
  con::setColor(h.NORMAL.text());
  con::cls();
  con::setPos(0, 0);
  gr::clearGets();
  con::setCursor(1);
  plat::endProgram(0);
}

}  // namespace tolvo
