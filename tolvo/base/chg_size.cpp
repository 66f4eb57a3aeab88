#include <cmath>

#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/consola.h"
#include "tolvo/base/bind/host.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
// Terminals that never refuse a font size would keep a stepping loop going: stop after
// this many steps, more than any console font range.
constexpr int kMaxFontSteps = 64;

// The console font is always half as wide as it is high.
void requestHeight(int h) { con::setFont(h, h / 2); }
}  // namespace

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

}  // namespace tolvo
