#include <array>
#include <string>
#include <string_view>

#include "tolvo/base/str_0.h"
#include "trova__x/trova.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/stop.h"
#include "xbase/core/text.h"
#include "xbase/table/workarea.h"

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

xb::WorkArea& openSuite(std::string_view table) {
  return xb::openArea(table, {}, true, true);
}

// Seeks KEY as a prefix of the order's keys (soft seek off); appends a row when none begins
// with it. The table keeps the row the user may have given another description.
void addWhenMissing(xb::WorkArea& eq, const std::string& key, const xb::Value& tipo,
                    const xb::Value& pelago, const xb::Value& descrip) {
  xb::checkStop();  // between two rows: a signal ends the fill with the table whole
  if (eq.seek(xb::Value::text(key), false)) return;
  eq.appendBlank();
  eq.put("ID_TIPO", tipo);
  eq.put("ID_PELAGO", pelago);
  eq.put("DESCRIP", descrip);
  eq.commit();
}

void insurers(xb::WorkArea& eq) {
  xb::WorkArea& ent = openSuite("entidad");
  for (ent.goTop(); !ent.eof(); ent.skip()) {
    const std::string code = tolvo::STR_0(ent.get("ID"), 4);
    addWhenMissing(eq, "O" + code + std::string(kAfterInsurer), xb::Value::text("O"),
                   xb::Value::text(code), ent.get("NOMBRE"));
  }
  ent.close();
}

void accounts(xb::WorkArea& eq) {
  xb::WorkArea& cta = openSuite("cta_enc");
  for (cta.goTop(); !cta.eof(); cta.skip()) {
    const xb::Value cuenta = cta.get("CUENTA");
    addWhenMissing(eq, "U" + codeSought(cuenta.str), xb::Value::text("U"), cuenta,
                   cta.get("NOMBRE"));
  }
  cta.close();
}

// Card forms, and the cash and current-account forms whatever their type; the cheque and
// any other form get no row.
void paymentForms(xb::WorkArea& eq) {
  xb::WorkArea& fp = openSuite("fpago");
  for (fp.goTop(); !fp.eof(); fp.skip()) {
    const xb::Value tipof = fp.get("TIPOF");
    const xb::Value fpago = fp.get("FPAGO");
    const bool card = !tipof.str.empty() && std::string_view("T").find(tipof.str) != std::string_view::npos;
    if (!card && !xb::textEquals(fpago.str, "CC", false) && !xb::textEquals(fpago.str, "EFVO", false))
      continue;
    addWhenMissing(eq, tipof.str + codeSought(fpago.str), tipof, fpago, fp.get("DESCF"));
  }
  fp.close();
}

void typeTexts(xb::WorkArea& eq) {
  for (eq.goTop(); !eq.eof(); eq.skip()) {
    xb::checkStop();
    const std::string tipo = eq.get("ID_TIPO").str;
    for (const Kind& k : kKinds) {
      if (xb::textEquals(tipo, k.tipo, false)) {
        eq.put("DESC_TIPO", xb::Value::text(k.text));
        break;
      }
    }
  }
  eq.commit();
}

}  // namespace

void FILL() {
  xb::WorkArea& eq = xb::area();
  const int eqArea = eq.number();
  xb::rt().set.softseek = false;
  insurers(eq);
  xb::select(eqArea);
  accounts(eq);
  xb::select(eqArea);
  paymentForms(eq);
  xb::select(eqArea);
  typeTexts(eq);
}

}  // namespace trova
