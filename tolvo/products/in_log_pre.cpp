// IN_LOG_PRE: the price-change log log_pre, one record per change of price, cost, margin,
// offer or department, and the product's update date.
#include <string>

#include "tolvo/base/bind/tables.h"
#include "tolvo/base/fecha.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/base/red.h"
#include "tolvo/products/products.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
// Which pair of log fields a change fills.
struct Change {
  const char* campo;
  const char* vie;
  const char* nue;
  bool offer;  // passed as text: the offer's kind character, then its amount
};
constexpr Change kChanges[] = {
    {"VENTA", "VENTA_VIE", "VENTA_NUE", false},   {"COSTO", "COSTO_VIE", "COSTO_NUE", false},
    {"MARGEN", "MARGEN_VIE", "MARGEN_NUE", false}, {"OFERTA1", "OFE1_VIE", "OFE1_NUE", true},
    {"OFERTA2", "OFE2_VIE", "OFE2_NUE", true},     {"DEPTO", "DEPTO_VIE", "DEPTO_NUE", false}};

// Manual codes from 1 to 60000 are the drug database's products: their prices carry the
// database's date, so only the others get the date of the change.
constexpr double kDatabaseCodes = 60000;

std::string offerKind(const xb::Value& v) { return v.isText() ? v.str.substr(0, 1) : " "; }
xb::Value offerAmount(const xb::Value& v) {
  return xb::valValue(v.isText() && v.str.size() > 1 ? std::string_view(v.str).substr(1) : "");
}

void fill(const Change& c, const xb::Value& vie, const xb::Value& nue) {
  if (!c.offer) {
    db::replace(c.vie, vie);
    db::replace(c.nue, nue);
    return;
  }
  db::replace(c.vie, offerAmount(vie));
  db::replace(c.nue, offerAmount(nue));
  db::replace("DET", xb::Value::text(offerKind(vie) + offerKind(nue)));
}
}  // namespace

void IN_LOG_PRE(xb::Value COD, std::string CAMPO, xb::Value VIE, xb::Value NUE, xb::Value VENDE,
                std::optional<std::string> LISTA2) {
  XB_ROUTINE("IN_LOG_PRE");
  const std::string lista = LISTA2.value_or("");
  const db::CallerArea caller;
  const int32_t hoy = DATE1().jd;
  db::selectFree();
  if (NETUSE("log_pre")) {
    // The retrying append: a refused append lock must never leave the replaces below on
    // the record that happened to be current.
    APENDIZAR();
    const bool exact = xb::rt().set.exact;
    for (const Change& c : kChanges) {
      if (xb::textEquals(CAMPO, c.campo, exact)) {
        fill(c, VIE, NUE);
        break;
      }
    }
    db::replace("VENDEDOR", VENDE);
    db::replace("FECHA", xb::Value::date(hoy));
    db::replace("HORA", xb::Value::text(plat::timeOfDay()));
    db::replace("CODIGO", COD);
    db::replace("LISTA", xb::Value::text(lista));
    db::close();
  }
  caller.back();
  if (xb::upper(db::alias()) != "PRODUCTO") return;
  const xb::Value manual = db::field("CODIGO2");
  const double c2 = manual.isNumber() ? manual.num : 0;
  if (c2 > kDatabaseCodes || c2 == 0) db::replace("FEC_ACTU", xb::Value::date(DATE1().jd));
}

}  // namespace tolvo
