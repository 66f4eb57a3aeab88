// The look-ups that depend on the sale's plan, the customer register or the registries the
// suite unpacks under its data root: customer code, affiliate number, prescriber licence,
// clinic, the customer's perception rate and the plan.
#include <optional>
#include <string>

#include "tolvo/base/base.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/lookups/lab8.h"
#include "tolvo/lookups/lookups.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/path.h"

namespace tolvo::lab8 {

using namespace pick;

namespace {
constexpr double kToneHz = 3000;
constexpr Box kRegistryBox{4, 0, 23, 79};
constexpr const char* kPlans = "LIQUIDA";  // the plan of the sale, open in the host's area


std::string upperTrim(const std::string& s) { return xb::upper(xb::alltrim(s)); }

bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
void dropSuffix(std::string& s, std::string_view tail) {
  if (endsWith(s, tail)) s.resize(s.size() - tail.size());
}

// The text the active entry field holds now.
std::string entryValue(const Call& call) {
  return HostVar(call.name.c_str()).textOrEmpty();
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

// The plan's own lists of members and of prescribers, and the rates by CUIT. A chosen member
// or prescriber types its number over the field's old text; where the plan notes the name
// too (a mark in ANOTA) the name is typed into the next field, else it goes to the host's
// variable.
constexpr PickCase kMemberList{
    .table = "af_item", .bags = {"af_item", "af_item2"}, .order = "2",
    .filter = "liq=str(liquida->codigo,4)", .top = true, .columns = {"NUM_AFI", "NOMBRE"},
    .box = kRegistryBox, .keys = {Home, Del * 20, typed("alltrim(NUM_AFI)"), Enter}, .sets = "NOMB2 := NOMBRE"};
constexpr PickCase kMemberListNamed{
    .table = "af_item", .bags = {"af_item", "af_item2"}, .order = "2",
    .filter = "liq=str(liquida->codigo,4)", .top = true, .columns = {"NUM_AFI", "NOMBRE"},
    .box = kRegistryBox,
    .keys = {Home, Del * 20, typed("alltrim(NUM_AFI)"), Enter, Home, Del * 20, typed("alltrim(NOMBRE)"), Enter}};
constexpr PickCase kPrescriberList{
    .table = "me_item", .bags = {"me_item", "me_item2"}, .order = "2", .columns = {"NUM_MAT", "NOMBRE"},
    .box = kRegistryBox, .keys = {Home, Del * 20, typed("alltrim(NUM_MAT)"), Enter}, .sets = "NOMMED2 := NOMBRE"};
constexpr PickCase kPrescriberListNamed{
    .table = "me_item", .bags = {"me_item", "me_item2"}, .order = "2", .columns = {"NUM_MAT", "NOMBRE"},
    .box = kRegistryBox,
    .keys = {Home, Del * 20, typed("alltrim(NUM_MAT)"), Enter, Home, Del * 20, typed("alltrim(NOMBRE)"), Enter}};
// The rate, its decimal comma read as a point, over the field's old text; then the share.
constexpr TypedKey kRateKeys[] = {Home, BS * 8, typed("str(val(strtran(ALICUOTA, \",\", \".\")), 6, 2)"), Enter,
                                  typed("\"50.00\""), Enter};

bool planNotes(char mark) { return db::field(kPlans, "ANOTA").str.find(mark) != std::string::npos; }
}  // namespace

std::span<const PickCase> planLists() {
  static const PickCase lists[] = {kMemberList, kMemberListNamed, kPrescriberList, kPrescriberListNamed};
  return lists;
}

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
  std::string name = n32 ? host().COS_L_PADR.text() : upperTrim(db::field(kPlans, "PAD_AFI").str);
  dropSuffix(name, "/I");
  const std::string path = "\\plg\\afiliado\\" + name;
  const bool memberList = call.key == f3;
  if (name.empty() && !memberList) return;  // F1 is bound again by the frame
  const PickCase& list = memberList && planNotes('2') ? kMemberListNamed : kMemberList;
  if (memberList) {
    openPickTable(list);
  } else {
    if (!openRegistry(path, name)) return;
    db::goTop();
    xb::memvars().assign("CARTILLAS", xb::Value::logical(true));
  }
  for (int k : {f1, f2, f3}) bind(k, "");
  // The registry, by number (F1) or by name (F2): its number typed after the field's first
  // character, its holder's name to the host unless the field is the second member's.
  PickCase c{.from = PickTable::Current, .box = kRegistryBox, .keys = {Home, typed("NUM_AFI")}};
  if (!(call.name == "NROAFI32")) c.sets = "NOMB2 := left(NOM_AFI, 25)";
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
    const xb::Value key =
        xb::Value::text(xb::strNumber(db::field(kPlans, "CODIGO").num, 4, 0) + padTo(value, 20));
    set.softseek = false;
    if (!db::seek(key) && !value.empty()) CARTEL_1("Afiliado Inexistente!!!");
    set.softseek = true;
    set.exact = false;
    db::seek(key);
  }
  if (memberList) {
    runOpened(list);  // closed by the list
  } else {
    run(c);
    db::close();
  }
  for (int k : {f1, f2, f3}) bind(k, "LAB8");
}

// ---- case 33: the prescriber's licence
void doctorCase(const Call& call) {
  const int f1 = hostKey("F1"), f2 = hostKey("F2"), f3 = hostKey("F3");
  std::string name = upperTrim(db::field(kPlans, "PAD_MED").str);
  if (OBLI_MAT() && name.empty()) name = GET_INI("obli_matri", "0", std::string());
  dropSuffix(name, "/I");
  dropSuffix(name, "/O");
  const std::string path = "\\plg\\medicos\\" + name;
  const bool prescriberList = call.key == f3;
  if (name.empty() && !prescriberList) return;
  for (int k : {f1, f2, f3}) bind(k, "");
  PickCase c{.from = PickTable::Current, .box = kRegistryBox};
  const PickCase& list = planNotes('5') ? kPrescriberListNamed : kPrescriberList;
  bool hasClinic = false;
  if (prescriberList) {
    openPickTable(list);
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
  if (prescriberList) {
    runOpened(list);  // closed by the list
    for (int k : {f1, f2, f3}) bind(k, "LAB8");
    return;
  }
  if (run(c)) {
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
  const std::string adve = db::field(kPlans, "FAM_ADVE").str;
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
  if (!cuit.empty() && db::seek(xb::Value::text(cuit))) con::stuff(typedKeys(kRateKeys));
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
