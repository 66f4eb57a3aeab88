/*
 * Handles a request to end the program: after a confirmation box and, when a salesperson is logged
 * in, the permission check for task 120, it appends an entry line and the caller chain to
 * log_altc.txt, then clears the screen, closes every table, releases memory variables and ends the
 * program. altcEntryLine and altcStackText build the two log texts. The call stack is taken before
 * the box is shown, so it describes the waiting screen, not the box.
 */
#include "tolvo/base/acceso.h"
#include "tolvo/base/cartel.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/consola.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/fecha.h"
#include "tolvo/base/bind/get_read.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/base/tecla_n.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
constexpr const char* kAltcLog = "log_altc.txt";
constexpr const char* kAltcHeader = "Fecha | Hora | Vddr | PtoVta";
constexpr int kAltcTask = 120;
// Routine names are padded or cut to this width so the line numbers in the log line up.
constexpr int kStackNameWidth = 15;
}  // namespace

std::string altcStackText(const xb::CallStack& frames) {
  std::string out;
  for (const xb::CallFrame& f : frames) {
    if (f.line == 0) continue;  // runtime routines carry no line
    std::string name = xb::alltrim(f.routine);
    name.resize(kStackNameWidth, ' ');
    out += "Llamada desde: " + name + "(" + xb::strNumber(f.line, 6, 0) + ")  \r\n";
  }
  return out;
}

std::string altcEntryLine(const std::string& date, const std::string& time, double vddr,
                          const std::string& maquina) {
  // Vddr 7 and maquina "3" give "...|  7| 3": both right-aligned, 3 and 2 wide.
  return date + "|" + time + "|" + xb::strNumber(vddr, 3, 0) + "|" +
         xb::strNumber(xb::valNumber(maquina), 2, 0);
}

void ALTC() {
  XB_ROUTINE("ALTC");
  // The frames above ALTC and the key reader: the screen that was waiting and its callers.
  const xb::CallStack stack = plat::callStack(2);
  // Declining leaves the program running with nothing logged.
  if (!CARTEL_1G("Cierra Pelago???", {}, {}, {}, {}, true, "w+/r*").log) return;

  const Host& h = host();
  // The export program keeps no operator context: there the shutdown is the user's own
  // and is logged under salesperson 0 and the computer's date.
  const bool operatorContext = h.VDDR.exists();
  if (operatorContext && !PUEDE(kAltcTask)) return;

  // The header and a blank line are written only when the log is new.
  if (!db::fileExists(kAltcLog)) {
    PUTLOGTXT(kAltcLog, kAltcHeader);
    PUTLOGTXT(kAltcLog, "");
  }
  // The business date only when the host keeps one; otherwise the computer's date.
  const int32_t day = operatorContext && h.ARCH_FECHA.exists() ? DATE1().jd : xb::today();
  const double vddr = operatorContext ? h.VDDR.num() : 0;
  const std::string maquina = h.MAQUINA.exists() && h.MAQUINA.get().isText() ? h.MAQUINA.text() : "";
  PUTLOGTXT(kAltcLog, altcEntryLine(xb::dtoc(day, xb::rt().set), plat::timeOfDay(), vddr, maquina));
  PUTLOGTXT(kAltcLog, altcStackText(stack));

  con::setCursor(1);
  con::setColor("");
  con::cls();
  con::setPos(0, 0);
  db::closeAll();
  gr::clearFormat();
  xb::memvars().releaseAll();
  gr::clearGets();
  plat::closeAlternate();
  db::closeAll();
  db::select(1);
  gr::clearFormat();
  plat::endProgram(0);
}

}  // namespace tolvo
