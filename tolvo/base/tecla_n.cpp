/*
 * TECLA_N waits with no timeout for any event. It loops past events the caller never sees and
 * serves the global hot keys. Each served key is still returned, so the caller sees both the hot
 * key and any keys it put in the buffer.
 */
#include "tolvo/base/tecla_n.h"

#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/consola.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

int TECLA_N() {
  XB_ROUTINE("TECLA_N");
  for (;;) {
    const int k = con::inkey(-1, con::kMaskAll);
    switch (k) {
      // These events restart the wait instead of returning.
      case 0:
      case con::key::ShiftF1:
      case con::key::MouseMove:
        continue;
      case con::key::CtrlKpMinus:
      case con::key::CtrlKpPlus:
        CHG_SIZEX();
        return k;
      case con::key::AltC:
        ALTC();
        return k;
      case con::key::WheelForward:
        // The wheel code is returned first; the three arrows it stuffed are read after it.
        con::stuff({con::key::Up, con::key::Up, con::key::Up});
        return k;
      case con::key::WheelBackward:
        con::stuff({con::key::Down, con::key::Down, con::key::Down});
        return k;
      case con::key::RButtonDown:
        con::stuff({con::key::Esc});
        return k;
      default:
        return k;
    }
  }
}

}  // namespace tolvo
