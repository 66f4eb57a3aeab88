#include <string>
#include <string_view>

#include "tolvo/base/box.h"
#include "tolvo/base/con.h"
#include "tolvo/base/fecha.h"
#include "tolvo/base/host.h"
#include "tolvo/base/str_0.h"
#include "tolvo/traceability/traza.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"
#include "xbase/table/workarea.h"
#include "xbase/ui/read.h"

namespace tolvo {

namespace {

constexpr std::string_view kColorForm = "w+/r";
constexpr int kKeyGs = 29;  // the group separator a bar-code scanner sends between elements

// The region the forms take (saved and restored whole), the box of the fields and the
// box of the hints below it.
constexpr Box kRegion{8, 10, 21, 70};
constexpr Box kCajaForm{8, 10, 17, 70};
constexpr Box kCajaPista{18, 10, 21, 70};
constexpr int kLabelCol = 12, kFieldCol = 35;

// One line of a form: a label (and the text after it) in its colour, and the field at
// column 35 when the line has one. A null colour is the form colour.
struct LineaForm {
  int row;
  const char* label;
  const char* color;
  const char* var;      // host variable the field edits; null: a line without a field
  const char* picture;
  enum Check { Ninguno, Vence, NoVacio, Desdo } valid;
  const char* when;     // CARTEL4's field number, null: none
};

// The lot-and-expiry form, for a scan that lacked one of them. Rows 12 and 13 carry the
// scanned code and serial after their labels.
constexpr LineaForm kFormLoteVence[] = {
    {12, "C\xA2" "digo de Trazabilidad ", "r+/n", nullptr, nullptr, LineaForm::Ninguno, nullptr},
    {13, "N\xA3mero de Serie   (21) ", "gr+/n", nullptr, nullptr, LineaForm::Ninguno, nullptr},
    {14, "N\xA3mero de Lote    (10)", nullptr, "TRAZA_LO", "", LineaForm::Ninguno, nullptr},
    {15, "Fecha Vencimiento (17)", nullptr, "TRAZA_VE", "", LineaForm::Vence, nullptr},
};

// The manual form: the code scanned into its first field fills the other three.
constexpr LineaForm kFormManual[] = {
    {12, "C\xA2" "digo de Trazabilidad", nullptr, "TRAZA_TZ", "@S30", LineaForm::Desdo, "1"},
    {13, "N\xA3mero de Serie   (21)", "gr+/n", "TRAZA_SE", "", LineaForm::NoVacio, "2"},
    {14, "N\xA3mero de Lote    (10)", nullptr, "TRAZA_LO", "", LineaForm::Ninguno, "3"},
    {15, "Fecha Vencimiento (17)", nullptr, "TRAZA_VE", "", LineaForm::Vence, "4"},
};

// CARTEL4: the hint box takes the colour of the field being entered.
struct ColorPista {
  const char* cual;
  const char* color;
};
constexpr ColorPista kColoresPista[] = {{"1", "g+/n"}, {"2", "r+/b"}, {"3", "gr+/r"}, {"4", "r+/w"}};

std::string textoDe(const HostVar& v) {
  const xb::Value x = v.get();
  return x.isText() ? x.str : std::string();
}

// The expiry may be left empty; a date must not be past the business date.
bool venceValido() {
  const xb::Value ve = host().TRAZA_VE.get();
  if (!ve.isDate() || ve.jd == 0) return true;
  return ve.jd >= DATE1().jd;
}

xb::ui::Condition validDe(LineaForm::Check c) {
  switch (c) {
    case LineaForm::Vence:
      return xb::ui::Condition([] { return venceValido(); });
    case LineaForm::NoVacio:
      return xb::ui::Condition([] { return !xb::alltrimView(textoDe(host().TRAZA_SE)).empty(); });
    case LineaForm::Desdo:
      // The parser types the rest of the form; the field accepts whatever was entered.
      return xb::ui::Condition([] { return DESDO_TZ(textoDe(host().TRAZA_TZ), true); });
    case LineaForm::Ninguno:
      break;
  }
  return {};
}

// Draws a form in the saved region, reads its fields, restores the region and sets the
// colour scheme's normal colour again.
template <std::size_t N>
void leerForm(const LineaForm (&lineas)[N], bool conTextoTras) {
  const Host& h = host();
  OpenBox caja(kRegion);
  caja.setColourBack(h.NORMAL.text());
  caja.draw(kColorForm, kCajaForm);
  con::say(8, 29, " MUCHA ATENCION!!! ", "gr+/r");
  const xb::Value descrip = xb::area("PRODUCTO").get("DESCRIP");
  con::say(10, kLabelCol, "GTIN (01) " + textoDe(h.TRAZA_CB) + " - " + (descrip.isText() ? descrip.str : ""),
           "bg+/r");
  for (const LineaForm& l : lineas) {
    std::string texto = l.label;
    if (conTextoTras && !l.var) {
      // The scanned code and serial are shown, not edited.
      texto += xb::alltrim(textoDe(l.row == 12 ? h.TRAZA_TZ : h.TRAZA_SE));
    }
    if (l.color) con::say(l.row, kLabelCol, texto, l.color);
    else con::say(l.row, kLabelCol, texto);
    if (!l.var) continue;
    xb::ui::Condition when;
    if (l.when) {
      const std::string cual = l.when;
      when = xb::ui::Condition([cual] { return CARTEL4(cual); });
    }
    xb::ui::get(l.row, kFieldCol, xb::ui::memvarRef(l.var), l.picture, validDe(l.valid), std::move(when));
  }
  xb::ui::read();
}

}  // namespace

bool CARTEL4(std::string CUAL) {
  XB_ROUTINE("CARTEL4");
  const xb::Value* sw = xb::memvars().find("CARTEL_4");
  if (!sw || !sw->isLogical() || !sw->log) return true;
  for (const ColorPista& c : kColoresPista)
    if (CUAL == c.cual) con::setColor(c.color);
  con::clear(kCajaPista.top, kCajaPista.left, kCajaPista.bottom, kCajaPista.right);
  con::frame(kCajaPista.top, kCajaPista.left, kCajaPista.bottom, kCajaPista.right);
  con::say(19, 14, "SI NO POSEE LECTORA, EL UNICO DATO QUE NECESITA CARGAR");
  con::say(20, 14, "               ES EL N\xA3MERO DE SERIE");
  con::setColor(kColorForm);
  return true;
}

void GET_TRAZA(std::string LAST_COD, bool CARTEL_4) {
  XB_ROUTINE("GET_TRAZA");
  xb::PrivateScope privadas;
  // The hint box of the manual form reads the caller's switch by its name.
  xb::memvars().makePrivate("CARTEL_4", xb::Value::logical(CARTEL_4));
  const Host& h = host();
  const std::string cod = traza::unSeparador(LAST_COD);

  // A code as the scanner delivers it, not typed: a blank or "+C1" in front leads to the
  // manual form, where the parser reads it.
  if (traza::pareceGs1(cod)) {
    // A new pack: nothing of the previous one may stand in for what this code lacks.
    h.TRAZA_CB.set(xb::Value::text(std::string(kAnchoCb, ' ')));
    h.TRAZA_SE.set(xb::Value::text(std::string(kAnchoSe, ' ')));
    h.TRAZA_LO.set(xb::Value::text(std::string(kAnchoLo, ' ')));
    h.TRAZA_VE.set(xb::Value::date(0));
    DESDO_TZ(cod, false);
    h.TRAZA_TZ.set(xb::Value::text(cod));
    const xb::Value ve = h.TRAZA_VE.get();
    if (xb::alltrimView(textoDe(h.TRAZA_LO)).empty() || !ve.isDate() || ve.jd == 0) {
      // Both are offered from the last pack, even when the scan carried one of them. The
      // field keeps its width when no lot was remembered yet.
      h.TRAZA_LO.set(xb::Value::text(traza::pad(textoDe(h.ULT_LOTE), kAnchoLo)));
      const xb::Value ult = h.ULT_VENC.get();
      h.TRAZA_VE.set(xb::Value::date(ult.isDate() ? ult.jd : 0));
      leerForm(kFormLoteVence, true);
      h.ULT_LOTE.set(h.TRAZA_LO.get());
      h.ULT_VENC.set(h.TRAZA_VE.get());
    }
  } else {
    h.TRAZA_TZ.set(xb::Value::text(std::string(kAnchoTz, ' ')));
    h.TRAZA_CB.set(xb::Value::text(STR_0(GET_BEST_BAR(), kAnchoCb)));
    h.TRAZA_SE.set(xb::Value::text(std::string(kAnchoSe, ' ')));
    h.TRAZA_LO.set(xb::Value::text(std::string(kAnchoLo, ' ')));
    h.TRAZA_VE.set(xb::Value::date(0));
    con::setKeyRoutine(kKeyGs, "PUT_ARROBA");
    leerForm(kFormManual, false);
    // Unbound, not given back: the capture owns the separator key while it reads.
    con::setKeyRoutine(kKeyGs, "");
  }

  // Some scanners open the code with the symbology "+C1": kept without it, same width.
  const std::string tz = textoDe(h.TRAZA_TZ);
  if (tz.rfind("+C1", 0) == 0) h.TRAZA_TZ.set(xb::Value::text(tz.substr(3) + "   "));
  if (con::lastKey() != con::key::Esc) h.TRAZA_OK.set(xb::Value::logical(true));
}

}  // namespace tolvo
