// The look-ups that depend on the sale's plan, the customer register or the registries the
// suite unpacks under its data root: customer code, affiliate number, prescriber licence,
// clinic, the customer's perception rate and the plan.
#include <optional>
#include <string>

#include "tolvo/base/base.h"
#include "tolvo/base/con.h"
#include "tolvo/base/db.h"
#include "tolvo/lookups/lab8.h"
#include "tolvo/lookups/lookups.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/path.h"
#include "xbase/table/workarea.h"

namespace tolvo::lab8 {

using namespace pick;

namespace {
constexpr double kToneHz = 3000;
constexpr Box kRegistryBox{4, 0, 23, 79};

xb::WorkArea& liquida() { return xb::area("LIQUIDA"); }

std::string upperTrim(const std::string& s) { return xb::upper(xb::alltrim(s)); }

bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
void dropSuffix(std::string& s, std::string_view tail) {
  if (endsWith(s, tail)) s.resize(s.size() - tail.size());
}

// The text the active entry field holds now.
std::string entryValue(const Call& call) {
  const xb::Value* v = xb::memvars().find(call.name);
  return v && v->isText() ? v->str : std::string();
}

std::string padTo(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Opens the registry PATH (the suite's "\plg\..." name built with NAME read from the plan)
// in a free work area under ALIAS (its file name when empty), with its bag. A registry that
// is missing, that the name would take out of its folder, that holds wildcards, or whose
// alias another work area already uses, is not opened: the message names the path.
bool openRegistry(const std::string& path, const std::string& name, std::string alias = {}) {
  std::optional<std::string> file;
  if (name.find_first_of("\\/:") == std::string::npos) file = xb::path::dataFile(path, ".dbf");
  if (alias.empty()) alias = xb::upper(name);
  if (!file || !xb::path::exists(*file) || db::areaOf(alias) != 0) {
    CARTEL_1("Imposible Abrir el Archivo " + path);
    return false;
  }
  db::selectFree();
  db::use(*file, alias);
  db::setIndex(xb::path::replaceExtension(*file, ".cdx"));
  return true;
}

std::vector<int> textKeys(std::string_view t) {
  std::vector<int> k;
  for (char c : t) k.push_back(static_cast<unsigned char>(c));
  return k;
}
void add(std::vector<int>& keys, int code, int times = 1) { keys.insert(keys.end(), times, code); }
void add(std::vector<int>& keys, std::string_view text) {
  const std::vector<int> t = textKeys(text);
  keys.insert(keys.end(), t.begin(), t.end());
}
}  // namespace

// ---- case 2: the customer code
void customerCase(const Call& call) {
  struct Layout {
    const char* key;
    const char* order;
    std::array<std::string_view, 13> columns;
  };
  static constexpr Layout kLayouts[] = {
      {"F1", "1", {"NOMBRE", "DIR", "OS1", "TEL", "CODCLI"}},
      {"F2", "3", {"DIR", "NOMBRE", "OS1", "TEL", "CODCLI"}},
      {"F3", "4", {"TEL", "NOMBRE", "DIR", "OS1", "CODCLI"}},
      {"F5", "7", {"TAR_AFINI", "NOMBRE", "DIR", "OS1", "CODCLI"}},
      {"F6", "5", {"AF_OS3", "NOMBRE", "DIR", "OS1", "CODCLI"}},
      {"F7", "8", {"DOCUMENTO", "TIPO_DOC", "NOMBRE", "DIR", "CODCLI"}},
  };
  db::selectAlias("REG_AFI");
  for (const char* f : {"F1", "F2", "F3", "F4", "F5", "F6", "F7"}) bind(hostKey(f), "");
  const Layout* layout = nullptr;
  for (const Layout& l : kLayouts)
    if (call.key == hostKey(l.key)) layout = &l;
  if (layout) {
    PickCase c{.from = PickTable::Current, .order = layout->order, .top = true,
               .columns = layout->columns, .box = {9, 0, 21, 79},
               .keys = {typed("str(CODCLI,7)"), Enter}, .orderAfter = "2"};
    run(c);
  } else {
    db::setOrder("2");
  }
  for (const char* f : {"F1", "F2", "F3", "F5", "F6", "F7"}) bind(hostKey(f), "LAB8");
  for (const char* f : {"F4", "F8", "F9"}) bind(hostKey(f), "MODICLI2");
}

// ---- case 32: the affiliate number
void affiliateCase(const Call& call) {
  const int f1 = hostKey("F1"), f2 = hostKey("F2"), f3 = hostKey("F3");
  const bool n32 = same(call.name, "NROAFI32");
  std::string name = n32 ? host().COS_L_PADR.text() : upperTrim(liquida().get("PAD_AFI").str);
  dropSuffix(name, "/I");
  const std::string path = "\\plg\\afiliado\\" + name;
  const bool memberList = call.key == f3;
  if (name.empty() && !memberList) return;  // F1 is bound again by the frame
  if (memberList) {
    db::selectFree();
    db::use("af_item");
    db::setIndex("af_item");
    db::setIndex("af_item2");
    db::setOrder("2");
  } else {
    if (!openRegistry(path, name)) return;
    db::goTop();
    xb::memvars().assign("CARTILLAS", xb::Value::logical(true));
  }
  for (int k : {f1, f2, f3}) bind(k, "");
  PickCase c{.from = PickTable::Current, .box = kRegistryBox};
  if (call.key == f1) {
    db::setOrder("num_afi");
    c.columns = {"NUM_AFI", "NOM_AFI"};
  } else if (call.key == f2) {
    db::setOrder("nom_afi");
    c.columns = {"NOM_AFI", "NUM_AFI"};
  } else {
    c.columns = {"NUM_AFI", "NOMBRE"};
  }
  xb::Settings& set = xb::rt().set;
  const std::string value = xb::alltrim(entryValue(call));
  if (memberList) {
    db::setFilter("liq=str(liquida->codigo,4)");
    db::goTop();
    const xb::Value key =
        xb::Value::text(xb::strNumber(liquida().get("CODIGO").num, 4, 0) + padTo(value, 20));
    set.softseek = false;
    if (!db::seek(key) && !value.empty()) CARTEL_1("Afiliado Inexistente!!!");
    set.softseek = true;
    set.exact = false;
    db::seek(key);
  }
  const bool chosen = run(c);
  if (chosen) {
    std::vector<int> keys;
    if (memberList) {
      const std::string num = xb::alltrim(db::field("NUM_AFI").str);
      const std::string nom = xb::alltrim(db::field("NOMBRE").str);
      add(keys, 1);
      add(keys, 7, 20);
      add(keys, num);
      add(keys, con::key::Enter);
      if (liquida().get("ANOTA").str.find('2') != std::string::npos) {
        add(keys, 1);
        add(keys, 7, 20);
        add(keys, nom);
        add(keys, con::key::Enter);
      } else {
        host().NOMB2 = db::field("NOMBRE").str;
      }
    } else {
      add(keys, 1);
      add(keys, db::field("NUM_AFI").str);
      if (!(call.name == "NROAFI32")) host().NOMB2 = db::field("NOM_AFI").str.substr(0, 25);
    }
    con::stuff(keys);
  }
  db::close();
  for (int k : {f1, f2, f3}) bind(k, "LAB8");
}

// ---- case 33: the prescriber's licence
void doctorCase(const Call& call) {
  const int f1 = hostKey("F1"), f2 = hostKey("F2"), f3 = hostKey("F3");
  std::string name = upperTrim(liquida().get("PAD_MED").str);
  if (OBLI_MAT() && name.empty()) name = GET_INI("obli_matri", "0", std::string());
  dropSuffix(name, "/I");
  dropSuffix(name, "/O");
  const std::string path = "\\plg\\medicos\\" + name;
  const bool prescriberList = call.key == f3;
  if (name.empty() && !prescriberList) return;
  for (int k : {f1, f2, f3}) bind(k, "");
  PickCase c{.from = PickTable::Current, .box = kRegistryBox};
  bool hasClinic = false;
  if (prescriberList) {
    db::selectFree();
    db::use("me_item");
    db::setIndex("me_item");
    db::setIndex("me_item2");
    db::setOrder("2");
    c.columns = {"NUM_MAT", "NOMBRE"};
  } else {
    if (!openRegistry(path, name, "medi")) return;  // F2 and F3 stay released
    db::setOrder("nombre");
    db::goTop();
    xb::memvars().assign("CARTILLAS", xb::Value::logical(true));
    hasClinic = HAY_CAMPO("CODIGO", "medi");
    if (hasClinic) c.columns = {"NOMBRE", "CODIGO", "MAT_N", "MAT_P"};
    else c.columns = {"NOMBRE", "MAT_N", "MAT_P"};
  }
  xb::Settings& set = xb::rt().set;
  if (prescriberList) {
    const std::string value = xb::alltrim(entryValue(call));
    std::string key;
    if (!value.empty()) {
      key = padTo(value, 10);
      db::setOrder("1");
    }
    set.softseek = false;
    if (!db::seek(xb::Value::text(key)) && !value.empty())
      CARTEL_1(xb::cp850("Matrícula Inexistente!!!"));
    set.softseek = true;
    set.exact = false;
    db::seek(xb::Value::text(key));
  }
  const bool chosen = run(c);
  if (chosen && prescriberList) {
    std::vector<int> keys;
    add(keys, 1);
    add(keys, 7, 20);
    add(keys, xb::alltrim(db::field("NUM_MAT").str));
    add(keys, con::key::Enter);
    if (liquida().get("ANOTA").str.find('5') != std::string::npos) {
      add(keys, 1);
      add(keys, 7, 20);
      add(keys, xb::alltrim(db::field("NOMBRE").str));
      add(keys, con::key::Enter);
    } else {
      host().NOMMED2 = db::field("NOMBRE").str;
    }
    con::stuff(keys);
  } else if (chosen) {
    const std::string matN = db::field("MAT_N").str, matP = db::field("MAT_P").str;
    const Host& h = host();
    if (matN != "9999999999" && xb::alltrim(h.MATRIC2.text()).empty()) {
      auto present = [](const std::string& m) {
        return !xb::alltrim(m).empty() && xb::valNumber(m) != 0;
      };
      if (present(matN)) h.MATRIC2 = GET_MAT(1) + matN;
      else if (present(matP)) h.MATRIC2 = GET_MAT(2) + matP;
      else h.MATRIC2 = GET_MAT(1) + "0       ";
      h.NOMMED2 = db::field("NOMBRE").str.substr(0, 25);
      if (hasClinic) h.CLIN2 = padTo(xb::alltrim(db::field("CODIGO").str), 6);
    }
  }
  db::close();
  for (int k : {f1, f2, f3}) bind(k, "LAB8");
}

// ---- case 34: the clinic
void clinicCase(const Call&) {
  const std::string adve = liquida().get("FAM_ADVE").str;
  const std::string name = upperTrim(adve.size() > 10 ? adve.substr(adve.size() - 10) : adve);
  if (name.empty()) return;
  const std::string path = "\\plg\\clinicas\\" + name;
  if (!openRegistry(path, name)) return;
  db::setOrder("nombre");
  db::goTop();
  PickCase c{.from = PickTable::Current, .columns = {"NOMBRE", "COD_CLI"}, .box = {9, 2, 21, 77},
             .keys = {Home, typed("right(COD_CLI,6)")}};
  run(c);
  db::close();
}

// ---- case 40: the customer's perception rate (no list)
void rateCase(const Call&) {
  db::selectFree();
  db::use("cuites");
  db::setIndex("cuites");
  db::setOrder("cuit");
  std::string cuit = host().CUIT2.text();
  cuit.erase(std::remove(cuit.begin(), cuit.end(), '-'), cuit.end());
  cuit = xb::alltrim(cuit);
  // An empty CUIT is no customer's: sought, it would find the first rate of the table.
  if (!cuit.empty() && db::seek(xb::Value::text(cuit))) {
    std::string rate = db::field("ALICUOTA").str;
    for (char& ch : rate)
      if (ch == ',') ch = '.';
    std::vector<int> keys;
    add(keys, 1);
    add(keys, con::key::BS, 8);
    add(keys, xb::strNumber(xb::valNumber(rate), 6, 2));
    add(keys, con::key::Enter);
    add(keys, "50.00");
    add(keys, con::key::Enter);
    con::stuff(keys);
  }
  db::close();
  con::tone(kToneHz, 2);
}

// ---- case 44: the plan
void planCase(const Call& call) {
  db::selectAlias("LIQUIDA");
  const bool liquid = same(call.name, "LIQUID");
  const bool liq = !liquid && same(call.name, "LIQ");
  db::setOrder(liquid || (liq && call.key == hostKey("F2")) ? "3" : "2");
  db::goTop();
  if (call.name == "LIQ" || same(call.name, "AHORA")) host().SUSU = "00";
  PickCase c{.from = PickTable::Current,
             .columns = {"descrip", "mandataria",
                         "iif(SUS_LIQ(.F.) .or. (!(SUSU = \"00\") .and. !(SUSU $ left(FAM_RECH,100))"
                         " .and. !empty(left(FAM_RECH,100))), \"Suspendida\", \"Ok\" + space(8))",
                         "codigo"},
             .box = {3, 1, 16, 78}, .orderAfter = "1"};
  static const std::string kHeadings[] = {xb::cp850("Liquidación"), "Mandataria", "Estado",
                                          xb::cp850("Código")};
  c.headings = {kHeadings[0], kHeadings[1], kHeadings[2], kHeadings[3]};
  if (liquid) c.keys = {Home, Del * 6, typed("alltrim(str(CODIGO,4))"), Enter};
  else c.keys = {typed("STR_0(CODIGO,4) + \" \"")};
  run(c);
}

}  // namespace tolvo::lab8
