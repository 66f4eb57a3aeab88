/*
 * Maps the register's order numbers 1 to 8 onto bags by looking each bag up by name in the current
 * area's order list, so a number holds whatever place the bag got. attachBags and completeBags
 * attach them, selectOrder and currentOrder translate both ways, and here, backTo and goNew save
 * and restore the position.
 */
#include "tolvo/customers/orders.h"

#include "tolvo/base/bind/tables.h"
#include "tolvo/base/red.h"
#include "xbase/core/text.h"

namespace tolvo::cli {

namespace {
// kBags are lower-case, so the attached name is lowered first and a bag matches whatever case the
// work area reports.
bool isBag(const std::string& attached, const char* bag) { return xb::lower(attached) == bag; }

// The order (1-based place in the area's list) whose bag is BAG, 0 when none.
int placeOf(const char* bag) {
  for (int n = 1; n <= db::ordCount(); ++n)
    if (isBag(db::ordBagName(n), bag)) return n;
  return 0;
}

bool wanted(int i) { return i + 1 != kCardOrder || hasCard(); }
}  // namespace

bool hasCard() { return HAY_CAMPO(kCardField); }

void attachBags() {
  db::clearIndex();
  for (int i = 0; i < kOrders; ++i)
    if (wanted(i)) db::setIndex(kBags[i]);
  db::setOrder(1);
  db::goTop();
}

void completeBags() {
  bool missing = false;
  for (int i = 0; i < kOrders; ++i)
    if (wanted(i) && placeOf(kBags[i]) == 0 && db::fileExists(std::string(kBags[i]) + ".cdx")) missing = true;
  if (!missing) return;
  const Spot s = here();
  const int controlling = db::indexOrd();
  for (int i = 0; i < kOrders; ++i)
    if (wanted(i) && placeOf(kBags[i]) == 0 && db::fileExists(std::string(kBags[i]) + ".cdx"))
      db::setIndex(kBags[i]);
  db::setOrder(controlling);
  backTo(s);
}

bool selectOrder(int n) {
  if (n < 1 || n > kOrders) return false;
  const int place = placeOf(kBags[n - 1]);
  if (place == 0) return false;
  db::setOrder(place);
  return true;
}

int currentOrder() {
  const int c = db::indexOrd();
  if (c == 0) return 0;
  const std::string bag = db::ordBagName(c);
  for (int i = 0; i < kOrders; ++i)
    if (isBag(bag, kBags[i])) return i + 1;
  return 0;
}

Spot here() { return {db::eof(), db::recno()}; }

void backTo(const Spot& s) {
  if (s.eof) goNew();
  else db::goTo(s.rec);
}

void goNew() {
  db::goBottom();
  db::skip(1);
}

}  // namespace tolvo::cli
