/*
 * TOMARSEC reads a code at LI1, CO1 of at most LA1 characters, upper-cased and echoed as stars. It
 * returns the text on Enter or the host's F1 key, and returns the initial text on the host's
 * escape key, setting TOCA1 to that key.
 */
#include "tolvo/base/acceso.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/consola.h"
#include "tolvo/base/bind/host.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
constexpr std::size_t kShownStars = 5;  // an initial value always shows in five columns
constexpr double kVisibleFor = 0.2;
}  // namespace

std::string TOMARSEC(int LI1, int CO1, int LA1, double& TOCA1, std::optional<bool> VISI,
                     std::optional<std::string> DEVO2) {
  XB_ROUTINE("TOMARSEC");
  const Host& h = host();
  const int escapar = static_cast<int>(h.ESCAPAR.num());
  const int f1 = static_cast<int>(h.F1.num());
  const int shape = con::setCursor(1);
  // The trimmed DEVO2 is both the starting text and what escape returns. It shows as stars in at
  // least five columns, so "AB" shows "**" and three blanks.
  const std::string initial = DEVO2 ? xb::alltrim(*DEVO2) : std::string();
  std::string text = initial;
  int col = CO1;
  if (DEVO2) {
    std::string stars(text.size(), '*');
    if (stars.size() < kShownStars) stars.resize(kShownStars, ' ');
    con::say(LI1, col, stars);
    col += static_cast<int>(text.size());
  }
  // TOCA1 stays 0 unless the escape key ends the read.
  TOCA1 = 0;
  for (;;) {
    con::setPos(LI1, col);
    const int k = con::inkey(-1);
    // Escape gives back the initial text, not what was typed, and restores the cursor shape.
    if (k == escapar) {
      TOCA1 = escapar;
      con::setCursor(shape);
      return initial;
    }
    if (k == con::key::Enter || k == f1) {
      con::setCursor(shape);
      return text;
    }
    // Only printable ASCII is taken; once LA1 characters are held, further characters are ignored.
    // With VISI, each character shows for 0.2 second before its star replaces it.
    if (k >= 32 && k <= 126) {
      if (static_cast<int>(text.size()) >= LA1) continue;
      const char c = xb::upperChar(static_cast<char>(k));
      text += c;
      if (VISI.value_or(false)) {
        con::say(LI1, col, std::string(1, c));
        PAUSA(kVisibleFor);
      }
      con::say(LI1, col, "*");
      ++col;
    } else if (k == con::key::BS && !text.empty()) {
      text.pop_back();
      --col;
      con::say(LI1, col, " ");
    }
  }
}

}  // namespace tolvo
