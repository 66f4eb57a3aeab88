/*
 * TOLVO first sets the five host colour variables for monochrome, then overwrites all five with
 * colour values when the terminal reports colour.
 */
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/fecha.h"
#include "tolvo/base/bind/host.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

void TOLVO() {
  XB_ROUTINE("TOLVO");
  const Host& h = host();
  h.REVERSO = "N/W";
  h.NORMAL = "W";
  h.SUBRAYA = "U";
  h.INTENSO = "W+";
  h.INTENSO2 = "W+*";
  if (con::isColor()) {
    h.REVERSO = "B/W";
    h.NORMAL = "W+/B";
    h.SUBRAYA = "W+/W*";
    h.INTENSO = "BG+/g";
    h.INTENSO2 = "W+/W";
  }
}

}  // namespace tolvo
