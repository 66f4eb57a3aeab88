/*
 * DATE1 opens the table named by ARCH_FECHA in a free area and takes FECHA from its first record,
 * or today's date when NETUSE is given up with Esc. PUT_SYS_FEC shows the result.
 */
#include "tolvo/base/fecha.h"

#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/red.h"
#include "xbase/core/date.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

xb::Value DATE1() {
  XB_ROUTINE("DATE1");
  const Host& h = host();
  const db::CallerArea caller;
  db::selectFree();
  int32_t day;
  if (NETUSE(h.ARCH_FECHA.text())) {
    db::goTop();
    const xb::Value v = db::field("FECHA");
    // A FECHA that is not a date gives day 0.
    day = v.isDate() ? v.jd : 0;
    db::close();
  } else {
    day = xb::today();
  }
  h.SYS_FEC = xb::dtoc(day, xb::rt().set);
  return xb::Value::date(day);
}

void PUT_SYS_FEC() {
  XB_ROUTINE("PUT_SYS_FEC");
  const int32_t day = DATE1().jd;
  con::say(0, 72, host().SYS_FEC.text(), day != xb::today() ? "w+*/r" : "w+/g");
}

}  // namespace tolvo
