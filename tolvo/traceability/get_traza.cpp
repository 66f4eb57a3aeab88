#include <string>
#include <string_view>

#include "tolvo/base/box.h"
#include "tolvo/base/form.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/str_0.h"
#include "tolvo/traceability/traza.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {

constexpr int kKeyGs = 29;  // the group separator a bar-code scanner sends between elements

// The region the forms save and restore whole, the box of the fields and, below it, the
// box of the hints.
constexpr Box kRegion{8, 10, 21, 70};
constexpr Box kFieldsBox{8, 10, 17, 70};
constexpr Box kHintBox{18, 10, 21, 70};
constexpr int kFieldCol = 35;  // one column after the labels of 22 that start at column 12

// The expiry may be left empty; a date must not be before the business date.
constexpr std::string_view kExpiryValid = "EMPTY(TRAZA_VE) .OR. TRAZA_VE >= DATE1()";

// Both forms open with the warning in the frame and the pack's GTIN with the product's
// description.
//
// The lot-and-expiry form, for a scan that lacked one of them: the code and the serial are
// shown, not edited.
constexpr FormItem kLotExpiryItems[] = {
    {.row = 8, .col = at(29), .label = " MUCHA ATENCION!!! ", .colour = "gr+/r"},
    {.row = 10, .col = at(12), .label = "GTIN (01) ", .colour = "bg+/r",
     .shows = "TRAZA_CB + \" - \" + PRODUCTO->DESCRIP"},
    {.row = 12, .col = at(12), .label = "C\xA2" "digo de Trazabilidad ", .colour = "r+/n",
     .shows = "ALLTRIM(TRAZA_TZ)"},
    {.row = 13, .col = at(12), .label = "N\xA3mero de Serie   (21) ", .colour = "gr+/n",
     .shows = "ALLTRIM(TRAZA_SE)"},
    {.row = 14, .col = at(12), .label = "N\xA3mero de Lote    (10)", .var = "TRAZA_LO", .fieldCol = kFieldCol},
    {.row = 15, .col = at(12), .label = "Fecha Vencimiento (17)", .var = "TRAZA_VE", .valid = kExpiryValid,
     .fieldCol = kFieldCol},
};

// The manual form: a code scanned into its first field is parsed when the field is left,
// and the parser types serial, lot and expiry into the fields that follow.
constexpr FormItem kManualItems[] = {
    {.row = 8, .col = at(29), .label = " MUCHA ATENCION!!! ", .colour = "gr+/r"},
    {.row = 10, .col = at(12), .label = "GTIN (01) ", .colour = "bg+/r",
     .shows = "TRAZA_CB + \" - \" + PRODUCTO->DESCRIP"},
    {.row = 12, .col = at(12), .label = "C\xA2" "digo de Trazabilidad", .var = "TRAZA_TZ", .picture = "@S30",
     .valid = "DESDO_TZ(TRAZA_TZ, .T.)", .when = "CARTEL4(\"1\")", .fieldCol = kFieldCol},
    {.row = 13, .col = at(12), .label = "N\xA3mero de Serie   (21)", .colour = "gr+/n", .var = "TRAZA_SE",
     .valid = "!EMPTY(TRAZA_SE)", .when = "CARTEL4(\"2\")", .fieldCol = kFieldCol},
    {.row = 14, .col = at(12), .label = "N\xA3mero de Lote    (10)", .var = "TRAZA_LO",
     .when = "CARTEL4(\"3\")", .fieldCol = kFieldCol},
    {.row = 15, .col = at(12), .label = "Fecha Vencimiento (17)", .var = "TRAZA_VE", .valid = kExpiryValid,
     .when = "CARTEL4(\"4\")", .fieldCol = kFieldCol},
};

constexpr std::string_view kFormColour = "w+/r";
constexpr Form kLotExpiryForm{.items = kLotExpiryItems, .colour = kFormColour, .saved = kRegion, .frame = kFieldsBox};
constexpr Form kManualForm{.items = kManualItems, .colour = kFormColour, .saved = kRegion, .frame = kFieldsBox};

// CARTEL4: the hint box takes the colour of the field being entered.
struct HintColour {
  const char* field;
  const char* colour;
};
constexpr HintColour kHintColours[] = {{"1", "g+/n"}, {"2", "r+/b"}, {"3", "gr+/r"}, {"4", "r+/w"}};

// Reads a form; the region comes back and the scheme's normal colour is set.
void readEachForm(const Form& form) {
  readForm(form, {"GET_TRAZA", 0});
  con::setColor(host().NORMAL.text());
}

}  // namespace

std::span<const FormEntry> traceabilityForms() {
  static const FormEntry entries[] = {
      {"GET_TRAZA lote y vencimiento", &kLotExpiryForm, nullptr},
      {"GET_TRAZA manual", &kManualForm, nullptr},
  };
  return entries;
}

bool CARTEL4(std::string CUAL) {
  XB_ROUTINE("CARTEL4");
  if (!HostVar("CARTEL_4").isTrue()) return true;
  std::string colour = con::color();
  for (const HintColour& c : kHintColours)
    if (CUAL == c.field) colour = c.colour;
  drawBox(colour, kHintBox);  // over the region the form saved
  con::say(19, 14, "SI NO POSEE LECTORA, EL UNICO DATO QUE NECESITA CARGAR");
  con::say(20, 14, "               ES EL N\xA3MERO DE SERIE");
  con::setColor(kFormColour);
  return true;
}

void GET_TRAZA(std::string LAST_COD, bool CARTEL_4) {
  XB_ROUTINE("GET_TRAZA");
  xb::PrivateScope privadas;
  // The hint box of the manual form reads the caller's switch by its name.
  xb::memvars().makePrivate("CARTEL_4", xb::Value::logical(CARTEL_4));
  const Host& h = host();
  const std::string cod = traza::oneSeparator(LAST_COD);

  // A code as the scanner delivers it, not typed: a blank or "+C1" in front leads to the
  // manual form, where the parser reads it.
  if (traza::looksGs1(cod)) {
    // A new pack: nothing of the previous one may stand in for what this code lacks.
    h.TRAZA_CB.set(xb::Value::text(std::string(kWidthCb, ' ')));
    h.TRAZA_SE.set(xb::Value::text(std::string(kWidthSe, ' ')));
    h.TRAZA_LO.set(xb::Value::text(std::string(kWidthLo, ' ')));
    h.TRAZA_VE.set(xb::Value::date(0));
    DESDO_TZ(cod, false);
    h.TRAZA_TZ.set(xb::Value::text(cod));
    const xb::Value ve = h.TRAZA_VE.get();
    if (xb::alltrimView(textOf(h.TRAZA_LO.get())).empty() || !ve.isDate() || ve.jd == 0) {
      // Both are offered from the last pack, even when the scan carried one of them. The
      // field keeps its width when no lot was remembered yet.
      h.TRAZA_LO.set(xb::Value::text(traza::pad(textOf(h.ULT_LOTE.get()), kWidthLo)));
      const xb::Value ult = h.ULT_VENC.get();
      h.TRAZA_VE.set(xb::Value::date(ult.isDate() ? ult.jd : 0));
      readEachForm(kLotExpiryForm);
      h.ULT_LOTE.set(h.TRAZA_LO.get());
      h.ULT_VENC.set(h.TRAZA_VE.get());
    }
  } else {
    h.TRAZA_TZ.set(xb::Value::text(std::string(kWidthTz, ' ')));
    h.TRAZA_CB.set(xb::Value::text(STR_0(GET_BEST_BAR(), kWidthCb)));
    h.TRAZA_SE.set(xb::Value::text(std::string(kWidthSe, ' ')));
    h.TRAZA_LO.set(xb::Value::text(std::string(kWidthLo, ' ')));
    h.TRAZA_VE.set(xb::Value::date(0));
    con::setKeyRoutine(kKeyGs, "PUT_ARROBA");
    readEachForm(kManualForm);
    // Unbound, not given back: the capture owns the separator key while it reads.
    con::setKeyRoutine(kKeyGs, "");
  }

  // Some scanners open the code with the symbology "+C1": kept without it, same width.
  const std::string tz = textOf(h.TRAZA_TZ.get());
  if (tz.rfind("+C1", 0) == 0) h.TRAZA_TZ.set(xb::Value::text(tz.substr(3) + "   "));
  if (con::lastKey() != con::key::Esc) h.TRAZA_OK.set(xb::Value::logical(true));
}

}  // namespace tolvo
