// The three customer forms. Only the full form requires a surname and shows the private
// phone upper-cased in 15 places; the document type, number, CUIT, VAT position and e-mail
// carry the same checks wherever they appear. Labels are in the suite's code page.
#include "tolvo/customers/panza.h"

#include <string>

#include "tolvo/customers/customers.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"

namespace tolvo::cli {

namespace {

// Colour of the labels that stand out; kData below colours the read-only data, such as the number,
// dates and points.
constexpr std::string_view kLabel = "g+/b";
constexpr std::string_view kData = "gr+/b";
// A label only: it follows the VAT position field in all three forms and takes no entry.
constexpr std::string_view kPositionHint = "I N F E M (B)";
// The affinity card is optional: a table without the field shows neither label nor field.
constexpr std::string_view kHasCard = "HAY_CAMPO('TAR_AFINI')";

// The checks shared by the three forms.
constexpr std::string_view kNotEmptyPosition = "!EMPTY(POSICION2)";
// VALCUIT passes an empty CUIT or one whose eleventh digit matches the weighted check on the first
// ten.
constexpr std::string_view kCuitValid = "VALCUIT(CUIT2)";
// $ is a substring test: "a@b" passes, "ab" fails, and blanks pass through EMPTY.
constexpr std::string_view kMailValid = "'@' $ MAIL2 .OR. EMPTY(MAIL2)";
// SACA_TDOC runs first and always returns true, so the hint box comes down on every exit and the
// answer rests on the type test. Each type sits in a three-character slot between underscores, so
// a blank-padded value such as "CI " or "LC " is found.
constexpr std::string_view kDocTypeValid = "SACA_TDOC() .AND. TIPO_DOC2 $ 'DNI_CI _LC _LE _PAS_DEX'";
// PONE_TDOC draws the hint and returns true, so the field is always entered.
constexpr std::string_view kDocTypeWhen = "PONE_TDOC()";
// Rejects a type and number already held by another customer, and a DNI outside 1000000 to
// 99999999 unless POSICION2 is "I".
constexpr std::string_view kDocValid = "OK_DOCU()";
// Thirteen places with the dashes; VALCUIT strips them before checking.
constexpr std::string_view kCuitPicture = "XX-XXXXXXXX-X";

// Only this form requires a surname, computes the zone through GET_ZONA, checks the file number
// through OK_LEGAJO on AF_OS32, and lets TAR22P and TAR22O be typed. Items with only a label or a
// shows expression take no entry; NUMTAR22 is shown here and changed only in the F4 box.
constexpr FormItem kFull[] = {
    {.row = 2, .col = at(2), .label = "Apellido", .colour = kLabel, .var = "NOM_AFI2", .valid = "!EMPTY(NOM_AFI2)"},
    {.row = 2, .col = after(2), .label = "Nombre", .colour = kLabel, .var = "NOM_AFI3"},
    {.row = 3, .col = at(2), .label = "              Calle                  N\xA3mero           Depto      Zona",
     .colour = kLabel},
    {.row = 4, .col = at(2), .var = "CALLE2"},
    {.row = 4, .col = after(2), .var = "PUERTA2"},
    {.row = 4, .col = after(2), .var = "TIMBRE2"},
    {.row = 4, .col = after(2), .var = "ZONA2", .picture = "@Z 99", .when = "GET_ZONA()"},
    {.row = 6, .col = at(2), .label = "Direcci\xA2n ", .colour = kLabel, .var = "DIR2"},
    {.row = 7, .col = at(2), .label = "Localidad ", .var = "LOCALIDAD2"},
    {.row = 7, .col = after(2), .label = "C. Postal ", .var = "POSTAL2"},
    {.row = 8, .col = at(2), .label = "Tel Part", .var = "TEL2", .picture = "@S15!"},
    {.row = 8, .col = after(1), .label = "Tel Labo", .var = "TEL3"},
    {.row = 8, .col = after(1), .label = "Tel Celu", .var = "TEL4"},
    {.row = 9, .col = at(2), .label = "Posicion IVA", .colour = kLabel, .var = "POSICION2", .picture = "@!",
     .valid = kNotEmptyPosition},
    {.row = 9, .col = after(1), .label = kPositionHint, .colour = kLabel},
    {.row = 10, .col = at(2), .label = "CUIT      ", .colour = kLabel, .var = "CUIT2", .picture = kCuitPicture,
     .valid = kCuitValid},
    {.row = 10, .col = after(3), .label = "Mail", .var = "MAIL2", .valid = kMailValid},
    {.row = 11, .col = at(2), .label = "Tipo Doc  ", .colour = kLabel, .var = "TIPO_DOC2", .picture = "@K!",
     .valid = kDocTypeValid, .when = kDocTypeWhen},
    {.row = 11, .col = after(2), .label = "N\xA7 Doc", .colour = kLabel, .var = "DOCUMENTO2", .picture = "@9",
     .valid = kDocValid},
    {.row = 11, .col = after(1), .label = "Edad", .var = "EDAD2"},
    {.row = 11, .col = after(1), .label = "Fec Nac", .var = "FEC_NAC2"},
    {.row = 11, .col = after(1), .label = "Sexo", .var = "SEXO2", .picture = "@!", .valid = "SEXO2 $ 'FM'"},
    {.row = 12, .col = at(2), .label = "N\xA7 I.B.", .var = "IBR2"},
    {.row = 12, .col = after(1), .label = "Alic Per. I.B.(%)", .var = "TAR12", .picture = "@K"},
    {.row = 12, .col = after(1), .label = "Base Per. I.B.($)", .var = "NUMTAR12", .picture = "@K"},
    {.row = 14, .col = at(2), .label = "O.S. 1", .var = "OS12"},
    {.row = 14, .col = at(33), .label = "N\xA7 de Afiliado", .var = "AF_OS12"},
    {.row = 15, .col = at(2), .label = "O.S. 2", .var = "OS22"},
    {.row = 15, .col = at(33), .label = "N\xA7 de Afiliado", .var = "AF_OS22"},
    {.row = 16, .col = at(2), .label = "O.S. 3", .var = "OS32"},
    {.row = 16, .col = at(33), .label = "N\xA7 de Afiliado", .var = "AF_OS32", .valid = "OK_LEGAJO()"},
    {.row = 16, .col = after(1), .label = "<-Legajo", .colour = "r+/gr*"},
    {.row = 17, .col = at(2), .label = "Puntos x Peso Part.", .var = "TAR22P"},
    {.row = 17, .col = after(1), .label = "O.S.", .var = "TAR22O"},
    {.row = 17, .col = after(2), .label = "Puntos Acumulados (F4): ", .colour = kData, .shows = "NUMTAR22"},
    {.row = 18, .col = at(2), .label = "Observaciones", .var = "OBS2"},
    {.row = 18, .col = after(2), .label = "Tarjeta Afini.", .var = "TAR_AFINI2", .onlyIf = kHasCard},
    {.row = 19, .col = at(2), .label = "Obs Interna", .colour = "r+/b", .var = "PREPARADO2"},
    {.row = 19, .col = after(5), .label = "Descuento (%)", .var = "DESCU2", .picture = "@K"},
    {.row = 20, .col = at(2), .label = "Ocupaci\xA2n", .var = "OCUPACION2"},
    {.row = 21, .col = at(2), .label = "Codigo ", .colour = kData, .shows = "STR(CODCLI,6)"},
    {.row = 21, .col = after(3), .label = "Alta ", .colour = kData, .shows = "FEC_ALTA"},
    {.row = 21, .col = after(3), .label = "Ultima Vta ", .colour = kData, .shows = "FEC_MODI"},
    {.row = 21, .col = after(3), .label = "Vendedor Alta: ", .colour = kData, .shows = "VDDR2"},
    {.row = 23, .col = at(2), .label = "Calificaci\xA2n ", .colour = "bg+/b", .shows = "TRIM(CALIF)"},
};

// The name, address and tax identity fields, with the number and dates shown below them.
constexpr FormItem kFiscal[] = {
    {.row = 3, .col = at(2), .label = "Apellido  ", .var = "NOM_AFI2"},
    {.row = 3, .col = after(2), .label = "Nombre ", .var = "NOM_AFI3"},
    {.row = 5, .col = at(2), .label = "Direcci\xA2n ", .var = "DIR2"},
    {.row = 7, .col = at(2), .label = "Posicion IVA", .var = "POSICION2", .picture = "@!", .valid = kNotEmptyPosition},
    {.row = 7, .col = after(1), .label = kPositionHint, .colour = kLabel},
    {.row = 8, .col = at(2), .label = "Tipo Doc  ", .var = "TIPO_DOC2", .picture = "@K!", .valid = kDocTypeValid,
     .when = kDocTypeWhen},
    {.row = 8, .col = after(2), .label = "N\xA7 Doc", .var = "DOCUMENTO2", .picture = "@9", .valid = kDocValid},
    {.row = 9, .col = at(2), .label = "CUIT      ", .var = "CUIT2", .picture = kCuitPicture, .valid = kCuitValid},
    {.row = 12, .col = at(2), .label = "Codigo ", .colour = kData, .shows = "STR(CODCLI,6)"},
    {.row = 12, .col = after(12), .label = "Alta ", .colour = kData, .shows = "FEC_ALTA"},
    {.row = 12, .col = after(12), .label = "Ultima Vta ", .colour = kData, .shows = "FEC_MODI"},
};

// Here the points per peso and accumulated points are only shown, where the full form lets the
// first two be typed.
constexpr FormItem kShort[] = {
    {.row = 3, .col = at(2), .label = "Apellido  ", .var = "NOM_AFI2"},
    {.row = 3, .col = after(2), .label = "Nombre ", .var = "NOM_AFI3"},
    {.row = 5, .col = at(2), .label = "Direcci\xA2n ", .var = "DIR2"},
    {.row = 6, .col = at(2), .label = "Tel\x82" "fono  ", .var = "TEL2"},
    {.row = 7, .col = at(2), .label = "Mail      ", .var = "MAIL2", .valid = kMailValid},
    {.row = 9, .col = at(2), .label = "Posicion IVA", .var = "POSICION2", .picture = "@!", .valid = kNotEmptyPosition},
    {.row = 9, .col = after(1), .label = kPositionHint, .colour = kLabel},
    {.row = 10, .col = at(2), .label = "Tipo Doc  ", .var = "TIPO_DOC2", .picture = "@K!", .valid = kDocTypeValid,
     .when = kDocTypeWhen},
    {.row = 10, .col = after(2), .label = "N\xA7 Doc", .var = "DOCUMENTO2", .picture = "@9", .valid = kDocValid},
    {.row = 11, .col = at(2), .label = "CUIT      ", .var = "CUIT2", .picture = kCuitPicture, .valid = kCuitValid},
    {.row = 13, .col = at(2), .label = "Fec Nac   ", .var = "FEC_NAC2"},
    {.row = 15, .col = at(2), .label = "Tarjeta Afinidad", .colour = kLabel, .var = "TAR_AFINI2", .onlyIf = kHasCard},
    {.row = 18, .col = at(2), .label = "Codigo ", .colour = kData, .shows = "STR(CODCLI,6)"},
    {.row = 18, .col = after(12), .label = "Alta ", .colour = kData, .shows = "FEC_ALTA"},
    {.row = 18, .col = after(12), .label = "Ultima Vta ", .colour = kData, .shows = "FEC_MODI"},
    {.row = 20, .col = at(2), .label = "Puntos x Peso Part. ", .colour = kLabel, .shows = "TAR22P"},
    {.row = 20, .col = after(1), .label = "O.S. ", .colour = kLabel, .shows = "TAR22O"},
    {.row = 20, .col = after(2), .label = "Puntos Acumulados (F4): ", .colour = kLabel, .shows = "NUMTAR22"},
};

// Unlike the search and points boxes, these set no saved area or frame: showForm clears rows 2 to
// 23 before placing one.
constexpr Form kFullForm{.items = kFull};
constexpr Form kFiscalForm{.items = kFiscal};
constexpr Form kShortForm{.items = kShort};

// A blank customer, as a new record loads, for a form shown without a customer table: the
// buffer, and the record's number, dates and rating the forms show.
void declareBlankCustomer() {
  // One variable to create: its name and blank value.
  struct Blank {
    const char* name;
    xb::Value value;
  };
  // N blanks, the width the form's field shows.
  auto text = [](std::size_t n) { return xb::Value::text(std::string(n, ' ')); };
  // Widths follow the fields: CUIT2 has 13 places for the picture XX-XXXXXXXX-X, and CODCLI is six
  // wide like STR(CODCLI,6). POSICION2 starts as "F" and TIPO_DOC2 as "DNI", so both pass their
  // checks without typing.
  const Blank blanks[] = {
      {"NOM_AFI2", text(30)},   {"NOM_AFI3", text(20)},   {"CALLE2", text(35)},     {"PUERTA2", xb::Value::number(0, 5, 0)},
      {"TIMBRE2", text(19)},    {"ZONA2", xb::Value::number(0, 2, 0)},               {"DIR2", text(40)},
      {"LOCALIDAD2", text(20)}, {"POSTAL2", text(8)},     {"TEL2", text(20)},       {"TEL3", text(15)},
      {"TEL4", text(15)},       {"MAIL2", text(40)},      {"POSICION2", xb::Value::text("F")},
      {"CUIT2", text(13)},      {"TIPO_DOC2", xb::Value::text("DNI")},              {"DOCUMENTO2", text(11)},
      {"EDAD2", xb::Value::number(0, 3, 0)},              {"FEC_NAC2", xb::Value::date(0)},
      {"SEXO2", text(1)},       {"IBR2", text(15)},       {"TAR12", text(6)},       {"NUMTAR12", text(7)},
      {"DESCU2", text(6)},      {"OS12", text(20)},       {"OS22", text(20)},       {"OS32", text(20)},
      {"AF_OS12", text(15)},    {"AF_OS22", text(15)},    {"AF_OS32", text(15)},    {"TAR22P", text(5)},
      {"TAR22O", text(5)},      {"NUMTAR22", text(10)},   {"OCUPACION2", text(17)}, {"VDDR2", text(3)},
      {"OBS2", text(30)},       {"PREPARADO2", text(40)}, {"TAR_AFINI2", text(16)},
      {"CODCLI", xb::Value::number(0, 6, 0)},             {"FEC_ALTA", xb::Value::date(0)},
      {"FEC_MODI", xb::Value::date(0)},                   {"CALIF", text(10)},
  };
  // Each name is created private with its blank value.
  for (const Blank& b : blanks) xb::memvars().makePrivate(b.name, b.value);
}

}  // namespace

// The item list of a layout; any character other than '0', '1' or '2' gives an empty span, so a
// caller walking it finds no items.
std::span<const FormItem> layout(char modo) {
  switch (modo) {
    case '0': return kFull;
    case '1': return kFiscal;
    case '2': return kShort;
    default: return {};
  }
}

// Names each customer form after the routine that shows it, with the function that declares the
// variables its items read when it is shown without the register. The points box reuses the blank
// customer, which declares NUMTAR22; the search box declares only QUE_BUSCA.
std::span<const FormEntry> customerForms() {
  // Static, so the returned span still points at live entries after the function returns.
  static const FormEntry entries[] = {
      {"PANZA5", &kFullForm, declareBlankCustomer},
      {"PANZA55", &kFiscalForm, declareBlankCustomer},
      {"PANZA56", &kShortForm, declareBlankCustomer},
      {"MO_PU", &kPuntajeForm, declareBlankCustomer},
      {"BUSCA23", &kSearchForm, declareSearch},
  };
  return entries;
}

}  // namespace tolvo::cli

namespace tolvo {

// Layout "0", the one MODICLI uses when no MODO is passed.
void PANZA5() {
  XB_ROUTINE("PANZA5");
  placeForm(cli::kFullForm);
}
// Layout "1", the fiscal form.
void PANZA55() {
  XB_ROUTINE("PANZA55");
  placeForm(cli::kFiscalForm);
}
// Layout "2", the short form.
void PANZA56() {
  XB_ROUTINE("PANZA56");
  placeForm(cli::kShortForm);
}

}  // namespace tolvo
