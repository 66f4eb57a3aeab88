/*
 * Key stuffers and clipboard routines for hot keys. Each one names itself with XB_ROUTINE and
 * returns true, and most only put key codes in the keyboard buffer for the next read.
 */
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/consola.h"
#include "tolvo/base/bind/get_read.h"
#include "tolvo/base/bind/host.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

bool PUT_NADA() {
  XB_ROUTINE("PUT_NADA");
  // Empties the keyboard buffer rather than adding a key.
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
  // Only a text value is copied, trimmed; numbers, dates and fields without a named variable copy
  // nothing. The 1000 Hz tone sounds in every case.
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
  // Pasting is followed by a 3000 Hz tone, so copy and paste sound different.
  con::pasteClipboard();
  con::tone(3000, 1);
  return true;
}

}  // namespace tolvo
