/*
 * Table helpers shared by the product routines: attaching an index bag and making one of its
 * orders controlling, an exact seek that ignores soft-seek, and a code written in seven
 * characters.
 */
#include "tolvo/products/tablas.h"

#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/table/path.h"
#include "tolvo/base/bind/tables.h"

namespace tolvo {

void attachControlling(std::string_view bag) {
  db::setIndex(bag);
  // The bag is known by its file name without folder and extension.
  const std::string wanted = xb::lower(xb::path::baseName(bag));
  // The controlling order is the first whose bag name matches, in any case; none raises open error
  // 1003.
  for (int n = 1; n <= db::ordCount(); ++n) {
    if (xb::lower(db::ordBagName(n)) == wanted) {
      db::setOrder(n);
      return;
    }
  }
  throw xb::openError(1003, std::string(bag) + ".cdx", 0);
}

bool seekExact(const xb::Value& key) {
  if (db::seekExact(key)) return true;
  db::goTo(db::lastRec() + 1);
  return false;
}

std::string code7(const xb::Value& field) {
  if (field.isNumber()) return xb::strNumber(field.num, 7, 0);
  if (field.isText()) {
    std::string s = field.str;
    if (s.size() < 7) s.insert(0, 7 - s.size(), ' ');
    return s;
  }
  return std::string(7, ' ');
}

}  // namespace tolvo
