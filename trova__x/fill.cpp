#include <array>
#include <string>
#include <string_view>

#include "tolvo/base/bind/tables.h"
#include "tolvo/base/str_0.h"
#include "trova__x/trova.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/stop.h"
#include "xbase/core/text.h"

namespace trova {
namespace {

// Texts of the kinds of row; rows of any other kind keep the text they have.
struct Kind {
  std::string_view tipo;
  std::string_view text;
};
constexpr std::array<Kind, 5> kKinds{{
    {"O", "OBRA SOCIAL"},
    {"E", "CTA. CTE. (Generica)"},
    {"T", "TARJETA"},
    {"C", "EFECTIVO"},
    {"U", "CUENTA CORRIENTE"},
}};

// Blanks after an insurer's four digits, so that the sought key fills ID_PELAGO's ten places.
constexpr std::string_view kAfterInsurer = "      ";

// A code is sought without its trailing blanks, so that a shorter code already in the table
// counts as present. Its leading blanks stay: the row keeps the code as stored, and a code
// sought without them would never find its own row again and be added at every fill.
std::string codeSought(const std::string& stored) { return xb::rtrim(stored); }

// Seeks KEY as a prefix of the order's keys (soft seek off) in the equivalences' area EQ;
// appends a row when none begins with it. The table keeps the row the user may have given
// another description. The source table's area stays current.
void addWhenMissing(int eq, const std::string& key, const xb::Value& tipo, const xb::Value& pelago,
                    const xb::Value& descrip) {
  xb::checkStop();  // between two rows: a signal ends the fill with the table whole
  const auto source = db::CallerArea::byNumber();
  db::select(eq);
  if (db::seekExact(xb::Value::text(key))) return;
  db::appendBlank();
  db::replace("ID_TIPO", tipo);
  db::replace("ID_PELAGO", pelago);
  db::replace("DESCRIP", descrip);
  db::commit();
}

void insurers(int eq) {
  db::useNew("entidad", db::Open::Shared);
  const xb::FieldRef id = db::fieldRef("ID"), nombre = db::fieldRef("NOMBRE");
  for (db::goTop(); !db::eof(); db::skip()) {
    const std::string code = tolvo::STR_0(id.get(), 4);
    addWhenMissing(eq, "O" + code + std::string(kAfterInsurer), xb::Value::text("O"),
                   xb::Value::text(code), nombre.get());
  }
  db::close();
}

void accounts(int eq) {
  db::useNew("cta_enc", db::Open::Shared);
  const xb::FieldRef cuentaField = db::fieldRef("CUENTA"), nombre = db::fieldRef("NOMBRE");
  for (db::goTop(); !db::eof(); db::skip()) {
    const xb::Value cuenta = cuentaField.get();
    addWhenMissing(eq, "U" + codeSought(cuenta.str), xb::Value::text("U"), cuenta, nombre.get());
  }
  db::close();
}

// Card forms, and the cash and current-account forms whatever their type; the cheque and
// any other form get no row.
void paymentForms(int eq) {
  db::useNew("fpago", db::Open::Shared);
  const xb::FieldRef tipofField = db::fieldRef("TIPOF"), fpagoField = db::fieldRef("FPAGO"),
                     descf = db::fieldRef("DESCF");
  for (db::goTop(); !db::eof(); db::skip()) {
    const xb::Value tipof = tipofField.get();
    const xb::Value fpago = fpagoField.get();
    const bool card = !tipof.str.empty() && std::string_view("T").find(tipof.str) != std::string_view::npos;
    if (!card && !xb::textEquals(fpago.str, "CC", false) && !xb::textEquals(fpago.str, "EFVO", false))
      continue;
    addWhenMissing(eq, tipof.str + codeSought(fpago.str), tipof, fpago, descf.get());
  }
  db::close();
}

// The equivalences' area is current.
void typeTexts() {
  const xb::FieldRef idTipo = db::fieldRef("ID_TIPO"), descTipo = db::fieldRef("DESC_TIPO");
  for (db::goTop(); !db::eof(); db::skip()) {
    xb::checkStop();
    const std::string tipo = idTipo.get().str;
    for (const Kind& k : kKinds) {
      if (xb::textEquals(tipo, k.tipo, false)) {
        descTipo.put(xb::Value::text(k.text));
        break;
      }
    }
  }
  db::commit();
}

}  // namespace

void FILL() {
  const int eq = db::area();
  xb::rt().set.softseek = false;
  insurers(eq);
  db::select(eq);
  accounts(eq);
  db::select(eq);
  paymentForms(eq);
  db::select(eq);
  typeTexts();
}

}  // namespace trova
