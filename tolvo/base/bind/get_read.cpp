#include "tolvo/base/bind/get_read.h"

namespace tolvo::gr {

int countGets() { return xb::ui::countGets(); }
xb::ui::GetListRef saveGets() { return xb::ui::saveGets(); }
void restGets(xb::ui::GetListRef v) { xb::ui::restGets(std::move(v)); }
void clearGets() { xb::ui::clearGets(); }
// Our runtime has no format procedures (SET FORMAT TO): there is nothing to cancel.
void clearFormat() {}
std::string activeVar() { return xb::ui::readVar(); }

}  // namespace tolvo::gr
