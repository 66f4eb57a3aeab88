// CASCADA: a product's new code carried into the tables that keep it by code. Other
// workstations go on selling and buying meanwhile, so each record is locked only while its
// code is rewritten, and the rewrite goes through the work area so that every bag attached
// to the table keeps its keys.
#include <cmath>
#include <cstdio>
#include <string>

#include "tolvo/base/box.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/fecha.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/products/products.h"
#include "tolvo/products/tablas.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
constexpr Box kNotice{10, 20, 12, 60};
constexpr int kMsgRow = 11, kMsgCol = 22;
constexpr int kMonths = 6;
// A sale or purchase item that another workstation holds is tried again at once a few
// times, then every tenth of a second until it is free: the item is never skipped.
constexpr int kQuickTries = 4;
constexpr double kLockPause = 0.1;

void notice(OpenBox& box, const char* utf8) {
  box.draw(con::color());  // in the caller's colour
  con::say(kMsgRow, kMsgCol, xb::cp850(utf8));
}

void lockWaiting() {
  for (int tries = 1; !db::rlock(); ++tries)
    if (tries >= kQuickTries) plat::sleepSeconds(kLockPause);
}

// Every item of the old code gets the new one. The seek finds the next item each time
// because the rewritten one has left the old key; a bag that does not follow CODIGO would
// hand the same record back, and that is a damaged bag, not a reason to loop.
void rewriteEvery(const std::string& bag, const std::string& oldKey, const std::string& newKey) {
  long last = 0;
  while (db::seek(xb::Value::text(oldKey))) {
    if (db::recno() == last)
      throw xb::corruption(bag + ".cdx", "CODIGO");
    last = db::recno();
    lockWaiting();
    db::replace("CODIGO", xb::Value::text(newKey));
    db::unlock();
  }
}

struct Month {
  std::string table;  // MEF_mmyy.DBF
  std::string bag;    // COF_mmyy
};

// The six statistics tables of the months before the business month, newest first.
std::vector<Month> statisticMonths() {
  const xb::Ymd today = xb::ymdFromJulian(DATE1().jd);
  std::vector<Month> out;
  int y = today.y, m = today.m;
  for (int i = 1; i <= kMonths; ++i) {
    if (--m == 0) {
      m = 12;
      --y;
    }
    char mmyy[32];
    std::snprintf(mmyy, sizeof mmyy, "%02d%02d", m, ((y % 100) + 100) % 100);
    out.push_back({std::string("MEF_") + mmyy + ".DBF", std::string("COF_") + mmyy});
  }
  return out;
}
}  // namespace

namespace {
double codeNumber(const xb::Value& code) {
  return code.isNumber() ? code.num : code.isText() ? xb::valNumber(code.str) : 0;
}

// A product code is a whole number the seven-character key can hold: a longer one would be
// written as asterisks, one with decimals rounded into another product's, a negative one
// is no product's.
bool fitsKey(const xb::Value& code) {
  constexpr double kHighestCode = 9999999;
  const double n = codeNumber(code);
  return n >= 1 && n <= kHighestCode && n == std::floor(n);
}
}  // namespace

std::string codigoKey(const xb::Value& code) { return xb::strNumber(codeNumber(code), 7, 0); }

void CASCADA(xb::Value CO_VIEJO, xb::Value CO_NUEVO) {
  XB_ROUTINE("CASCADA");
  // A blank or zero code would rewrite every item without a product, a code that does not
  // fit the key would leave items no later call can carry back, a code shorter than the
  // key would be sought as the start of longer ones, and two equal codes would find the
  // rewritten items again for ever: both codes must fit and go to the key's form first.
  if (!fitsKey(CO_VIEJO) || !fitsKey(CO_NUEVO)) return;
  const std::string oldKey = codigoKey(CO_VIEJO), newKey = codigoKey(CO_NUEVO);
  if (oldKey == newKey) return;

  const std::string caller = db::alias();
  db::selectFree();
  OpenBox box(kNotice);

  notice(box, "Actualizando Compitem!!!");
  db::use("compitem");
  attachControlling("compite3");
  rewriteEvery("compite3", oldKey, newKey);

  notice(box, "Actualizando Compras!!!");
  db::use("compras");
  attachControlling("compras3");
  rewriteEvery("compras3", oldKey, newKey);

  notice(box, "Actualizando Estadística!!!");
  for (const Month& mes : statisticMonths()) {
    if (!db::fileExists(mes.table)) continue;
    db::use(mes.table);
    attachControlling(mes.bag);
    // A month's table keeps one record per product: the first one found is rewritten,
    // and a record another workstation holds keeps the old code for that month.
    if (db::seek(xb::Value::text(oldKey)) && db::rlock()) {
      db::replace("CODIGO", xb::Value::text(newKey));
      db::unlock();
    }
  }

  box.close();
  db::close();
  db::backTo(caller);
}

}  // namespace tolvo
