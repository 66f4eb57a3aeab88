#include "tolvo/base/bind/get_read.h"

namespace tolvo::gr {

void readOne(int row, int col, std::string_view var, std::string_view picture,
             std::string_view valid) {
  xb::ui::get(row, col, xb::ui::memvarRef(var), picture, xb::ui::Condition(valid));
  xb::ui::read();
}

void readNumber(int row, int col, double& n, int width, std::string_view picture,
                std::function<bool()> valid) {
  xb::ui::get(row, col, xb::ui::numberRef(n, width, 0, "NUMERO"), picture,
              xb::ui::Condition(std::move(valid)));
  xb::ui::read();
}

int countGets() { return xb::ui::countGets(); }
xb::ui::GetListRef saveGets() { return xb::ui::saveGets(); }
void restGets(xb::ui::GetListRef v) { xb::ui::restGets(std::move(v)); }
void clearGets() { xb::ui::clearGets(); }
// Our runtime has no format procedures (SET FORMAT TO): there is nothing to cancel.
void clearFormat() {}
std::string activeVar() { return xb::ui::readVar(); }

}  // namespace tolvo::gr
