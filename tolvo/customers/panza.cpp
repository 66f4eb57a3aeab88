// The three customer forms: "0" the full form, "1" the fiscal form, "2" the short form.
// Only the full form requires a surname and shows the private phone upper-cased in 15
// places; the document type, number, CUIT, VAT position and e-mail carry the same checks
// wherever they appear.
#include "tolvo/customers/panza.h"

#include <string>

#include "tolvo/base/con.h"
#include "tolvo/base/db.h"
#include "tolvo/customers/customers.h"
#include "tolvo/customers/orders.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"
#include "xbase/table/workarea.h"
#include "xbase/ui/read.h"
#include "xbase/core/error.h"

namespace tolvo::cli {

namespace {

constexpr int kRel = -1;
constexpr const char* kLabel = "g+/b";
constexpr const char* kData = "gr+/b";
constexpr const char* kPositionHint = "I N F E M (B)";

// The checks shared by the three forms.
constexpr const char* kNotEmptyPosition = "!EMPTY(POSICION2)";
constexpr const char* kCuitValid = "VALCUIT(CUIT2)";
constexpr const char* kMailValid = "'@' $ MAIL2 .OR. EMPTY(MAIL2)";
constexpr const char* kDocTypeValid = "SACA_TDOC() .AND. TIPO_DOC2 $ 'DNI_CI _LC _LE _PAS_DEX'";
constexpr const char* kDocTypeWhen = "PONE_TDOC()";
constexpr const char* kDocValid = "OK_DOCU()";
constexpr const char* kCuitPicture = "XX-XXXXXXXX-X";

using K = Kind;

constexpr FormItem kFull[] = {
    {2, 2, 0, K::Field, "Apellido", kLabel, "NOM_AFI2", nullptr, "!EMPTY(NOM_AFI2)"},
    {2, kRel, 2, K::Field, "Nombre", kLabel, "NOM_AFI3"},
    {3, 2, 0, K::Text, "              Calle                  Número           Depto      Zona", kLabel, nullptr},
    {4, 2, 0, K::Field, "", nullptr, "CALLE2"},
    {4, kRel, 2, K::Field, "", nullptr, "PUERTA2"},
    {4, kRel, 2, K::Field, "", nullptr, "TIMBRE2"},
    {4, kRel, 2, K::Field, "", nullptr, "ZONA2", "@Z 99", nullptr, "GET_ZONA()"},
    {6, 2, 0, K::Field, "Dirección ", kLabel, "DIR2"},
    {7, 2, 0, K::Field, "Localidad ", nullptr, "LOCALIDAD2"},
    {7, kRel, 2, K::Field, "C. Postal ", nullptr, "POSTAL2"},
    {8, 2, 0, K::Field, "Tel Part", nullptr, "TEL2", "@S15!"},
    {8, kRel, 1, K::Field, "Tel Labo", nullptr, "TEL3"},
    {8, kRel, 1, K::Field, "Tel Celu", nullptr, "TEL4"},
    {9, 2, 0, K::Field, "Posicion IVA", kLabel, "POSICION2", "@!", kNotEmptyPosition},
    {9, kRel, 1, K::Text, kPositionHint, kLabel, nullptr},
    {10, 2, 0, K::Field, "CUIT      ", kLabel, "CUIT2", kCuitPicture, kCuitValid},
    {10, kRel, 3, K::Field, "Mail", nullptr, "MAIL2", nullptr, kMailValid},
    {11, 2, 0, K::Field, "Tipo Doc  ", kLabel, "TIPO_DOC2", "@K!", kDocTypeValid, kDocTypeWhen},
    {11, kRel, 2, K::Field, "Nº Doc", kLabel, "DOCUMENTO2", "@9", kDocValid},
    {11, kRel, 1, K::Field, "Edad", nullptr, "EDAD2"},
    {11, kRel, 1, K::Field, "Fec Nac", nullptr, "FEC_NAC2"},
    {11, kRel, 1, K::Field, "Sexo", nullptr, "SEXO2", "@!", "SEXO2 $ 'FM'"},
    {12, 2, 0, K::Field, "Nº I.B.", nullptr, "IBR2"},
    {12, kRel, 1, K::Field, "Alic Per. I.B.(%)", nullptr, "TAR12", "@K"},
    {12, kRel, 1, K::Field, "Base Per. I.B.($)", nullptr, "NUMTAR12", "@K"},
    {14, 2, 0, K::Field, "O.S. 1", nullptr, "OS12"},
    {14, 33, 0, K::Field, "Nº de Afiliado", nullptr, "AF_OS12"},
    {15, 2, 0, K::Field, "O.S. 2", nullptr, "OS22"},
    {15, 33, 0, K::Field, "Nº de Afiliado", nullptr, "AF_OS22"},
    {16, 2, 0, K::Field, "O.S. 3", nullptr, "OS32"},
    {16, 33, 0, K::Field, "Nº de Afiliado", nullptr, "AF_OS32", nullptr, "OK_LEGAJO()"},
    {16, kRel, 1, K::Text, "<-Legajo", "r+/gr*", nullptr},
    {17, 2, 0, K::Field, "Puntos x Peso Part.", nullptr, "TAR22P"},
    {17, kRel, 1, K::Field, "O.S.", nullptr, "TAR22O"},
    {17, kRel, 2, K::Shown, "Puntos Acumulados (F4): ", kData, "NUMTAR22"},
    {18, 2, 0, K::Field, "Observaciones", nullptr, "OBS2"},
    {18, kRel, 2, K::Field, "Tarjeta Afini.", nullptr, "TAR_AFINI2", nullptr, nullptr, nullptr, Need::Card},
    {19, 2, 0, K::Field, "Obs Interna", "r+/b", "PREPARADO2"},
    {19, kRel, 5, K::Field, "Descuento (%)", nullptr, "DESCU2", "@K"},
    {20, 2, 0, K::Field, "Ocupación", nullptr, "OCUPACION2"},
    {21, 2, 0, K::Shown, "Codigo ", kData, "CODCLI", nullptr, nullptr, nullptr, Need::Always, "6"},
    {21, kRel, 3, K::Shown, "Alta ", kData, "FEC_ALTA"},
    {21, kRel, 3, K::Shown, "Ultima Vta ", kData, "FEC_MODI"},
    {21, kRel, 3, K::Shown, "Vendedor Alta: ", kData, "VDDR2"},
    {23, 2, 0, K::Shown, "Calificación ", "bg+/b", "CALIF", nullptr, nullptr, nullptr, Need::Always, "trim"},
};

constexpr FormItem kFiscal[] = {
    {3, 2, 0, K::Field, "Apellido  ", nullptr, "NOM_AFI2"},
    {3, kRel, 2, K::Field, "Nombre ", nullptr, "NOM_AFI3"},
    {5, 2, 0, K::Field, "Dirección ", nullptr, "DIR2"},
    {7, 2, 0, K::Field, "Posicion IVA", nullptr, "POSICION2", "@!", kNotEmptyPosition},
    {7, kRel, 1, K::Text, kPositionHint, kLabel, nullptr},
    {8, 2, 0, K::Field, "Tipo Doc  ", nullptr, "TIPO_DOC2", "@K!", kDocTypeValid, kDocTypeWhen},
    {8, kRel, 2, K::Field, "Nº Doc", nullptr, "DOCUMENTO2", "@9", kDocValid},
    {9, 2, 0, K::Field, "CUIT      ", nullptr, "CUIT2", kCuitPicture, kCuitValid},
    {12, 2, 0, K::Shown, "Codigo ", kData, "CODCLI", nullptr, nullptr, nullptr, Need::Always, "6"},
    {12, kRel, 12, K::Shown, "Alta ", kData, "FEC_ALTA"},
    {12, kRel, 12, K::Shown, "Ultima Vta ", kData, "FEC_MODI"},
};

constexpr FormItem kShort[] = {
    {3, 2, 0, K::Field, "Apellido  ", nullptr, "NOM_AFI2"},
    {3, kRel, 2, K::Field, "Nombre ", nullptr, "NOM_AFI3"},
    {5, 2, 0, K::Field, "Dirección ", nullptr, "DIR2"},
    {6, 2, 0, K::Field, "Teléfono  ", nullptr, "TEL2"},
    {7, 2, 0, K::Field, "Mail      ", nullptr, "MAIL2", nullptr, kMailValid},
    {9, 2, 0, K::Field, "Posicion IVA", nullptr, "POSICION2", "@!", kNotEmptyPosition},
    {9, kRel, 1, K::Text, kPositionHint, kLabel, nullptr},
    {10, 2, 0, K::Field, "Tipo Doc  ", nullptr, "TIPO_DOC2", "@K!", kDocTypeValid, kDocTypeWhen},
    {10, kRel, 2, K::Field, "Nº Doc", nullptr, "DOCUMENTO2", "@9", kDocValid},
    {11, 2, 0, K::Field, "CUIT      ", nullptr, "CUIT2", kCuitPicture, kCuitValid},
    {13, 2, 0, K::Field, "Fec Nac   ", nullptr, "FEC_NAC2"},
    {15, 2, 0, K::Field, "Tarjeta Afinidad", kLabel, "TAR_AFINI2", nullptr, nullptr, nullptr, Need::Card},
    {18, 2, 0, K::Shown, "Codigo ", kData, "CODCLI", nullptr, nullptr, nullptr, Need::Always, "6"},
    {18, kRel, 12, K::Shown, "Alta ", kData, "FEC_ALTA"},
    {18, kRel, 12, K::Shown, "Ultima Vta ", kData, "FEC_MODI"},
    {20, 2, 0, K::Shown, "Puntos x Peso Part. ", kLabel, "TAR22P"},
    {20, kRel, 1, K::Shown, "O.S. ", kLabel, "TAR22O"},
    {20, kRel, 2, K::Shown, "Puntos Acumulados (F4): ", kLabel, "NUMTAR22"},
};

// The value of NAME read as a bare name: the field of the current record when the table has
// one (the customer number, the dates, the rating), else the variable of the edit buffer.
xb::Value valueOf(const char* name) {
  xb::WorkArea& a = xb::area();
  if (a.used() && a.fieldPos(name) > 0) return a.get(name);
  if (const xb::Value* v = xb::memvars().find(name)) return *v;
  throw xb::noVariable(name);
}

std::string shown(const FormItem& it) {
  const xb::Value v = valueOf(it.var);
  const std::string format = it.format ? it.format : "";
  if (v.isNumber()) return format.empty() ? xb::strDefault(v) : xb::strNumber(v.num, std::stoi(format), 0);
  if (v.isDate()) return xb::dtoc(v.jd, xb::rt().set);
  if (v.isText()) return format == "trim" ? xb::alltrim(v.str) : v.str;
  return {};
}

}  // namespace

std::span<const FormItem> layout(char modo) {
  switch (modo) {
    case '0': return kFull;
    case '1': return kFiscal;
    case '2': return kShort;
    default: return {};
  }
}

void drawForm(std::span<const FormItem> items) {
  const bool card = hasCard();
  int lastRow = -1, end = 0;
  for (const FormItem& it : items) {
    if (it.need == Need::Card && !card) continue;
    int col = it.col;
    if (col == kRel) col = (it.row == lastRow ? end : 0) + it.gap;
    const std::string label = xb::cp850(it.label);
    if (!label.empty()) {
      if (it.colour) con::say(it.row, col, label, it.colour);
      else con::say(it.row, col, label);
    }
    end = col + static_cast<int>(label.size());
    switch (it.kind) {
      case Kind::Text:
        break;
      case Kind::Shown: {
        const std::string value = shown(it);
        if (it.colour) con::say(it.row, end, value, it.colour);
        else con::say(it.row, end, value);
        end += static_cast<int>(value.size());
        break;
      }
      case Kind::Field: {
        const int at = label.empty() ? col : end + 1;
        xb::ui::GetPtr g = xb::ui::get(it.row, at, xb::ui::memvarRef(it.var), it.picture ? it.picture : "",
                                       xb::ui::Condition(std::string_view(it.valid ? it.valid : "")),
                                       xb::ui::Condition(std::string_view(it.when ? it.when : "")));
        end = at + g->width();
        break;
      }
    }
    lastRow = it.row;
  }
}

}  // namespace tolvo::cli

namespace tolvo {

void PANZA5() {
  XB_ROUTINE("PANZA5");
  cli::drawForm(cli::layout('0'));
}
void PANZA55() {
  XB_ROUTINE("PANZA55");
  cli::drawForm(cli::layout('1'));
}
void PANZA56() {
  XB_ROUTINE("PANZA56");
  cli::drawForm(cli::layout('2'));
}

}  // namespace tolvo
