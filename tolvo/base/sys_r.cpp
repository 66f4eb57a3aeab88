/*
 * Paints status row 0 across 80 columns. The row is first blanked in the OLIN colour. It then
 * shows the program tag, the program file's path, date and time, VDDR and PERFIL2, and the
 * business date from PUT_SYS_FEC. The colour is left at NORMAL.
 */
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/fecha.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/bind/platform.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
// Status-line colour by OLIN; anything else is the first one.
const char* olinColour(const std::string& olin) {
  const bool exact = xb::rt().set.exact;
  // OLIN "1" to "4" picks the matching entry; any other value, blank included, gets "b+/w".
  static constexpr const char* kColours[] = {"b+/w", "w+/r", "w+/g", "w+/gr"};
  for (int i = 0; i < 4; ++i)
    if (xb::textEquals(olin, std::to_string(i + 1), exact)) return kColours[i];
  return kColours[0];
}
}  // namespace

void SYS_R() {
  XB_ROUTINE("SYS_R");
  const Host& h = host();
  con::setColor(olinColour(h.OLIN.text()));
  con::say(0, 0, std::string(80, ' '));
  con::say(0, 0, " <Pelago> ", "w+/bg");
  const plat::ProgramFile prog = plat::programFile();
  // Only the first five characters of the file time are shown, hours and minutes.
  con::say(0, 10, "(" + prog.path + " " + xb::dtoc(prog.date, xb::rt().set) + " " +
                      prog.time.substr(0, 5) + ")",
           "n+/n");
  con::say(0, 52, "(V " + xb::numberText(h.VDDR.get()) + "[P " + h.PERFIL2.text() + "])", "gr+/n");
  PUT_SYS_FEC();
  con::setColor(h.NORMAL.text());
}

}  // namespace tolvo
