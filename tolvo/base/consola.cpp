#include "tolvo/base/consola.h"

#include <cmath>
#include <fstream>

#include "tolvo/base/con.h"
#include "tolvo/base/getread.h"
#include "tolvo/base/host.h"
#include "tolvo/base/plat.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
// Terminals that never refuse a font size would keep a stepping loop going: stop after
// this many steps, more than any console font range.
constexpr int kMaxFontSteps = 64;
constexpr double kSecondsPerDay = 86400;

void requestHeight(int h) { con::setFont(h, h / 2); }
}  // namespace

int PUTLOGTXT(std::string AR3, std::string LI3) {
  XB_ROUTINE("PUTLOGTXT");
  std::ofstream out(AR3, std::ios::binary | std::ios::app);
  if (out) out << "\r\n" << LI3;
  return 0;
}

bool RUN2(std::string QR) {
  XB_ROUTINE("RUN2");
  const std::string screen = con::saveAll();
  // The platform's interpreter is the one COMSPEC names ("%COMSPEC% /c QR").
  plat::run(QR);
  con::restoreAll(screen);
  return true;
}

void PAUSA(double CUANTO) {
  XB_ROUTINE("PAUSA");
  const double start = plat::secondsOfDay();
  for (;;) {
    double now = plat::secondsOfDay();
    if (now < start) now += kSecondsPerDay;  // the pause spans midnight
    const double left = CUANTO - (now - start);
    if (left < 0) return;
    plat::sleepSeconds(std::min(left + 0.001, 0.05));
  }
}

bool CHG_SIZE(int S2) {
  XB_ROUTINE("CHG_SIZE");
  const int h0 = con::fontHeight();
  int want = h0 + S2;
  requestHeight(want);
  for (int i = 0; S2 == -1 && con::fontHeight() == h0 && i < kMaxFontSteps && want > 1; ++i)
    requestHeight(--want);
  return true;
}

bool CHG_SIZEX() {
  XB_ROUTINE("CHG_SIZEX");
  return CHG_SIZE(con::lastKey() == con::key::CtrlKpMinus ? -1 : 1);
}

bool MODO_PANT(std::string TIPO2) {
  XB_ROUTINE("MODO_PANT");
  const bool exact = xb::rt().set.exact;
  const Host& h = host();
  auto is = [&](const char* mode) { return xb::textEquals(TIPO2, mode, exact); };
  const double w = h._LETRA_W.num(), s = h._LETRA_S.num();
  auto font = [](double height, double width) {
    con::setFont(static_cast<int>(std::lround(height)), static_cast<int>(std::lround(width)));
  };
  if (is("80x25")) {
    con::setMode(25, 80);
    if (con::description().find("GUI") == std::string::npos) return true;
    font(s, w);
    for (int i = 0; i < kMaxFontSteps; ++i) {
      const int before = con::fontHeight();
      CHG_SIZE(1);
      if (con::fontHeight() == before) break;
    }
    const double screenH = h.SCREENH.num();
    if (screenH < 700) CHG_SIZE(-1);
    else if (screenH >= 800) CHG_SIZE(-4);
  } else if (is("132x50")) {
    font(s / 2, w * 20 / 33);
    con::setMode(50, 132);
  } else if (is("80x50")) {
    font(s / 2, w);
    con::setMode(50, 80);
  } else if (is("80x30")) {
    font(s * 5 / 6, w);
    con::setMode(30, 80);
  }
  return true;
}

bool PUT_NADA() {
  XB_ROUTINE("PUT_NADA");
  con::clearTypeahead();
  return true;
}
bool PUT_ENTER() {
  XB_ROUTINE("PUT_ENTER");
  con::stuff({con::key::Enter});
  return true;
}
bool PUT_ARROBA() {
  XB_ROUTINE("PUT_ARROBA");
  con::stuff({'@'});
  return true;
}
bool PUT_ESCAPE() {
  XB_ROUTINE("PUT_ESCAPE");
  con::stuff({con::key::Esc});
  return true;
}
bool PUT_ABAJO() {
  XB_ROUTINE("PUT_ABAJO");
  con::stuff({con::key::Down, con::key::Down, con::key::Down});
  return true;
}
bool PUT_ARRIBA() {
  XB_ROUTINE("PUT_ARRIBA");
  con::stuff({con::key::Up, con::key::Up, con::key::Up});
  return true;
}
bool PUT_COPY() {
  XB_ROUTINE("PUT_COPY");
  const std::string var = gr::activeVar();
  // The field's variable is found by its name; a field bound to C++ storage has none.
  if (const HostVar field(var.c_str()); !var.empty() && field.exists()) {
    const xb::Value v = field.get();
    if (v.isText()) con::setClipboard(xb::alltrim(v.str));
  }
  con::tone(1000, 1);
  return true;
}
bool PUT_PASTE() {
  XB_ROUTINE("PUT_PASTE");
  con::pasteClipboard();
  con::tone(3000, 1);
  return true;
}

}  // namespace tolvo
