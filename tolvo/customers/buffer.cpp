// The edit buffer: one memory variable per edited field of reg_afi. Most are plain copies of
// their field; the name, the occupation with its creator, the rate, base and discount, and
// the points per peso are pieces of fields the suite packs together.
#include <string>

#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/ini.h"
#include "tolvo/base/str_0.h"
#include "tolvo/customers/customers.h"
#include "tolvo/customers/orders.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {

// The buffer's pairs (variable, field): CARGA_CL loads each variable as its field holds it
// and REEMPLA_CL saves it back, as it is (Same), the CUIT blank while it holds only the
// picture's dashes (Cuit), the address line made of street, door and bell when it is left
// blank under a typed street (Address). The packed fields (name, occupation, rate, base and
// discount, points, card) are loaded and saved by rules of their own.
struct BufferCopy {
  enum Save { Same, Cuit, Address };
  const char* var;
  const char* field;
  Save save = Same;
};

// The pairs both directions walk: a pair added here is loaded and saved.
constexpr BufferCopy kCopies[] = {
    {"CALLE2", "CALLE"},
    {"PUERTA2", "PUERTA"},
    {"TIMBRE2", "TIMBRE"},
    {"ZONA2", "ZONA"},
    {"DIR2", "DIR", BufferCopy::Address},
    {"LOCALIDAD2", "LOCALIDAD"},
    {"POSTAL2", "POSTAL"},
    {"TEL2", "TEL"},
    {"TEL3", "TEL_L"},
    {"TEL4", "TEL_C"},
    {"MAIL2", "MAIL"},
    {"POSICION2", "POSICION"},
    {"CUIT2", "CUIT", BufferCopy::Cuit},
    {"TIPO_DOC2", "TIPO_DOC"},
    {"DOCUMENTO2", "DOCUMENTO"},
    {"EDAD2", "EDAD"},
    {"FEC_NAC2", "FEC_NAC"},
    {"SEXO2", "SEXO"},
    {"IBR2", "IBR"},
    {"OS12", "OS1"},
    {"OS22", "OS2"},
    {"OS32", "OS3"},
    {"AF_OS12", "AF_OS1"},
    {"AF_OS22", "AF_OS2"},
    {"AF_OS32", "AF_OS3"},
    {"NUMTAR22", "NUMTAR2"},
    {"VENTAR12", "VENTAR1"},
    {"CODTAR12", "CODTAR1"},
    {"VENTAR22", "VENTAR2"},
    {"CODTAR22", "CODTAR2"},
    {"OBS2", "OBS"},
    {"PREPARADO2", "PREPARADO"},
};

constexpr int kSurname = 30, kFirstName = 20;
constexpr int kOccupation = 17, kCreator = 3;
constexpr int kRate = 6, kBase = 7, kDiscount = 6, kPoints = 5;
constexpr const char* kDocumentTypeDefault = "DNI";
constexpr const char* kPositionDefault = "F";

void setVar(const char* name, xb::Value v) { HostVar(name).set(std::move(v)); }
void setText(const char* name, std::string s) { setVar(name, xb::Value::text(std::move(s))); }

std::string varText(const char* name) { return textOf(HostVar(name).get()); }
std::string fieldText(const char* field) { return textOf(db::field(field)); }

std::string fit(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}
std::string piece(const std::string& s, std::size_t from, std::size_t n) {
  return fit(from < s.size() ? s.substr(from, n) : std::string(), n);
}
std::string right(const std::string& s, std::size_t n) { return s.size() <= n ? fit(s, n) : s.substr(s.size() - n); }

bool blank(const std::string& s) { return xb::alltrimView(s).empty(); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A blank value keeps its field's width, so the entry field is as wide as the data.
std::string orDefault(const std::string& stored, const char* dflt) {
  if (!blank(stored)) return stored;
  return stored.size() > std::string(dflt).size() ? fit(dflt, stored.size()) : std::string(dflt);
}

void loadName() {
  const std::string nombre = fieldText("NOMBRE");
  const std::size_t comma = nombre.find(',');
  if (comma == std::string::npos) {
    // Without a comma the whole name is the surname, at the field's own width.
    setText("NOM_AFI2", nombre);
    setText("NOM_AFI3", std::string(kFirstName, ' '));
    return;
  }
  setText("NOM_AFI2", fit(xb::alltrim(nombre.substr(0, comma)), kSurname));
  setText("NOM_AFI3", fit(xb::alltrim(nombre.substr(comma + 1)), kFirstName));
}

// The suite keeps exactly one comma in a name: the one between surname and first name.
std::string withoutCommas(const char* name) {
  std::string s = varText(name);
  for (char& c : s)
    if (c == ',') c = ' ';
  setText(name, s);
  return s;
}

// The points per peso of the pharmacy, in five places.
std::string pointsSetting(const char* name) { return fit(GET_INI(name, "0", "     "), kPoints); }

// What pair C's variable writes back into its field.
xb::Value savedValue(const BufferCopy& c) {
  switch (c.save) {
    case BufferCopy::Cuit: {
      // An untouched CUIT field holds only the picture's dashes: stored blank.
      const std::string cuit = varText(c.var);
      return xb::Value::text(!cuit.empty() && isDigit(cuit.front()) && isDigit(cuit.back()) ? cuit : std::string());
    }
    case BufferCopy::Address: {
      // Without an address line, one is made of the street, door and bell typed.
      const std::string calle = varText("CALLE2");
      if (blank(calle) || !blank(varText(c.var))) break;
      const xb::Value puerta = HostVar("PUERTA2").get();
      const std::string door = xb::alltrim(xb::strNumber(puerta.isNumber() ? puerta.num : 0, 5, 0));
      return xb::Value::text(xb::alltrim(calle) + " " + door + " " + xb::alltrim(varText("TIMBRE2")));
    }
    case BufferCopy::Same:
      break;
  }
  return HostVar(c.var).get();
}

}  // namespace

bool CARGA_CL() {
  XB_ROUTINE("CARGA_CL");
  loadName();
  for (const BufferCopy& c : kCopies) setVar(c.var, db::field(c.field));
  const std::string ocupacion = fieldText("OCUPACION");
  setText("OCUPACION2", piece(ocupacion, 0, kOccupation));
  setText("VDDR2", right(ocupacion, kCreator));
  setText("TAR12", piece(fieldText("TAR1"), 0, kRate));
  const std::string numtar1 = fieldText("NUMTAR1");
  setText("NUMTAR12", piece(numtar1, 0, kBase));
  setText("DESCU2", piece(numtar1, kBase, kDiscount));
  const std::string tar2 = fieldText("TAR2");
  setText("TAR22P", piece(tar2, 0, kPoints));
  setText("TAR22O", right(tar2, kPoints));
  setText("POSICION2", orDefault(fieldText("POSICION"), kPositionDefault));
  setText("TIPO_DOC2", orDefault(fieldText("TIPO_DOC"), kDocumentTypeDefault));
  if (cli::hasCard()) setVar("TAR_AFINI2", db::field(cli::kCardField));
  return true;
}

void REEMPLA_CL() {
  XB_ROUTINE("REEMPLA_CL");
  cli::completeBags();
  auto putText = [](const char* field, const std::string& s) { db::replace(field, xb::Value::text(s)); };

  const std::string surname = withoutCommas("NOM_AFI2");
  const std::string first = withoutCommas("NOM_AFI3");
  putText("NOMBRE", xb::alltrim(surname) + ", " + xb::alltrim(first));
  for (const BufferCopy& c : kCopies) db::replace(c.field, savedValue(c));
  putText("OCUPACION", varText("OCUPACION2") + STR_0(HostVar("VDDR2").get(), kCreator));
  db::replace("TAR1", HostVar("TAR12").get());
  putText("NUMTAR1", varText("NUMTAR12") + varText("DESCU2"));
  putText("TAR2", varText("TAR22P") + varText("TAR22O"));
  if (cli::hasCard()) {
    db::replace(cli::kCardField, HostVar("TAR_AFINI2").get());
    // A card customer earns the pharmacy's points of the moment, whatever was typed.
    if (!blank(varText("TAR_AFINI2")))
      putText("TAR2", pointsSetting("punt_pe_part") + pointsSetting("punt_pe_os"));
  }
}

}  // namespace tolvo
