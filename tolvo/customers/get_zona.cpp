// The delivery zone of a customer's address: 90 for every address when the pharmacy does
// not deliver by streets (ENVIOS off), else the zone of the street table's row whose range
// and side hold the door number.
#include <string>

#include "tolvo/base/cartel.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/customers/customers.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {

constexpr const char* kStreets = "calles";
constexpr const char* kStreetOrder = "calles2";
constexpr double kZoneWithoutStreets = 90;

bool envOn(const char* name) { return xb::upper(plat::env(name)).starts_with("SI"); }

double num(const xb::Value& v) { return v.isNumber() ? v.num : 0; }

std::string fieldText(const char* f) { return textOf(db::field(f)); }

// Whether a street row's side takes door DOOR.
bool sideTakes(const std::string& vereda, long door) {
  const std::string v = xb::alltrim(vereda);
  if (v.starts_with("AMBAS")) return true;
  if (v.starts_with("IMPAR")) return door % 2 != 0;
  if (v.starts_with("PAR")) return door % 2 == 0;
  return false;
}

// The zone of STREET at DOOR from calles, 0 when no row holds it.
double zoneFromStreets(const std::string& street, double door) {
  const db::CallerArea caller;
  db::selectFree();
  if (!db::tryUse(kStreets)) {
    throw xb::routineOpenError("GET_ZONA", std::string(kStreets) + ".dbf");
  }
  db::setIndex(kStreetOrder);
  double zone = 0;
  const bool exact = xb::rt().set.exact;
  if (db::seek(xb::Value::text(street))) {
    for (; !db::eof() && zone == 0 && xb::textEquals(fieldText("NOM_GRABAR"), street, exact); db::skip()) {
      const double desde = num(db::field("DESDE")), hasta = num(db::field("HASTA"));
      if (door >= desde && door <= hasta && sideTakes(fieldText("VEREDA"), static_cast<long>(door)))
        zone = num(db::field("ZONA"));
    }
  }
  db::close();
  return zone;
}

}  // namespace

bool GET_ZONA() {
  XB_ROUTINE("GET_ZONA");
  if (!envOn("TILSEN")) return true;
  xb::Value& zona = HostVar("ZONA2").ref();
  if (num(zona) != 0) {
    CARTEL_1(xb::cp850("Debe Poner el Campo en Cero Para el Cálculo Automático de Zona!!!"));
    return true;
  }
  const int width = zona.isNumber() && zona.width ? zona.width : 2;
  double z = kZoneWithoutStreets;
  if (envOn("ENVIOS")) {
    z = zoneFromStreets(textOf(HostVar("CALLE2").get()), num(HostVar("PUERTA2").ref()));
  }
  HostVar("ZONA2").ref() = xb::Value::number(z, width, 0);
  if (z == 0) {
    CARTEL_1(xb::cp850("Dirección Fuera de Alcance!!!"));
  } else {
    // The calculated zone is accepted as if typed: the cursor moves on by itself.
    con::stuff({con::key::Enter});
  }
  return true;
}

}  // namespace tolvo
