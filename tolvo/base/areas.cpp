#include "tolvo/base/bind/tables.h"
#include "tolvo/base/red.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

void REFRESCA() {
  XB_ROUTINE("REFRESCA");
  const long rec = db::recno();
  db::skip(1);
  db::goTo(rec);
}

bool HAY_CAMPO(std::string CUAL, std::optional<std::string> DONDE) {
  XB_ROUTINE("HAY_CAMPO");
  // Without DONDE the caller's area is the one looked at: there is nothing to go back to.
  const db::CallerArea caller;
  if (DONDE) db::selectAlias(*DONDE);
  const std::string wanted = xb::upper(CUAL);
  bool found = false;
  for (const db::FieldInfo& f : db::fields()) {
    if (xb::upper(f.name) == wanted) {
      found = true;
      break;
    }
  }
  return found;
}

}  // namespace tolvo
