// The customer register: one customer of reg_afi at a time in one of the three forms, paged
// along one of the eight orders, searched, created, edited, deleted and recalled.
//
// The register is a guest wherever it runs: a menu calls it, or the customer field of a sale
// screen reaches it through a hot key while the sale's entry is running. So it takes a free
// work area for the table when it opens it, closes only what it opened, runs its own list of
// entry fields, and gives the caller back its hot keys, colour, cursor, list of entry fields
// and screen as it found them. The switches are the suite's rule, not the caller's: the
// register ends with deleted records hidden, soft seek off when it opened the table itself,
// and what its checks did to exact comparison and soft seek lasting.
#include <string>

#include "tolvo/base/acceso.h"
#include "tolvo/base/cartel.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/fecha.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/numeros.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/base/red.h"
#include "tolvo/base/tecla_n.h"
#include "tolvo/customers/customers.h"
#include "tolvo/customers/orders.h"
#include "tolvo/customers/panza.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/functions.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"
#include "xbase/ui/read.h"
#include "xbase/core/error.h"

namespace tolvo {

namespace {

constexpr int kRegisterTask = 17, kDeleteTask = 77;
constexpr const char* kCustomerCounter = "CL";
constexpr const char* kTouchMark = "NOTOCAR";
constexpr const char* kHintColour = "gr+/b";
constexpr int kF1Code = 28;  // F1 as the pick-lists know it
constexpr const char* kPickLists = "LAB8";

// Row 1, the register's header.
constexpr int kHeaderRow = 1, kEditCol = 15, kDeletedCol = 25, kNewCol = 35, kHintCol = 47;
// The orders F3 walks through: 6 is the suite's own and never shown.
constexpr int kCycle[] = {1, 2, 3, 4, 5, 7, 8};
constexpr const char* kHints[cli::kOrders] = {
    "F3=Nombre          F2=Busca", "F3=Nº Cliente      F2=Busca", "F3=Dirección       F2=Busca",
    "F3=Teléfono        F2=Busca", "F3=Nº Af_OS3       F2=Busca", "",
    "F3=Tar. Afinidad   F2=Busca", "F3=Tipo + Docu.    F2=Busca"};
constexpr int kHintWidth = 27;

// The register's own variables; the edit buffer is created with them so that the forms,
// the checks, the points box and the pick-lists see the register's copies, not a host's.
constexpr const char* kBufferVars[] = {
    "NOM_AFI2", "NOM_AFI3", "CALLE2", "PUERTA2", "TIMBRE2", "ZONA2", "DIR2", "LOCALIDAD2",
    "POSTAL2", "TEL2", "TEL3", "TEL4", "MAIL2", "POSICION2", "CUIT2", "TIPO_DOC2",
    "DOCUMENTO2", "EDAD2", "FEC_NAC2", "SEXO2", "IBR2", "TAR12", "NUMTAR12", "DESCU2",
    "OS12", "OS22", "OS32", "AF_OS12", "AF_OS22", "AF_OS32", "TAR22P", "TAR22O",
    "NUMTAR22", "VENTAR12", "CODTAR12", "VENTAR22", "CODTAR22", "OCUPACION2", "VDDR2",
    "OBS2", "PREPARADO2", "TAR_AFINI2"};

int key(const HostNum& k) { return static_cast<int>(k.num()); }
xb::Memvars& mv() { return xb::memvars(); }

double customerNumber() {
  if (db::eof()) return 0;
  const xb::Value v = db::field("CODCLI");
  return v.isNumber() ? v.num : 0;
}

int orden() {
  const xb::Value v = HostVar("ORDEN").valueOr(xb::Value());
  return v.isNumber() ? static_cast<int>(v.num) : 0;
}
void setOrder(int n) { mv().assign("ORDEN", xb::Value::number(n, 1, 0)); }

// F1 goes to the pick-lists by name, so that they read it back as theirs. Where no pick-list
// routine is registered (a program built without them) F1 does nothing rather than stop the
// program on an unknown routine.
void bindPickLists() {
  if (xb::functions().find(kPickLists)) con::setKeyRoutine(kF1Code, kPickLists);
  else con::setKey(kF1Code, [] {});
}
void unbind(int code) { con::setKey(code, {}); }

// What the register found when it started, given back when it ends (also when an error or
// the end of the program leaves it early).
class Visit {
 public:
  Visit()
      : screen_(con::saveAll()),
        colour_(con::color()),
        cursor_(con::cursor()),
        hotKeys_(con::saveKeys()),
        reading_(!xb::uiState().running.empty()),
        callerArea_(db::area()) {
    callerGets_ = xb::ui::saveGets();
  }
  ~Visit() {
    // The program is ending (Alt+C, the network alarm): the ending routine has closed the
    // tables and cleared the screen, and so they stay.
    if (plat::ending()) return;
    xb::deferFailures([&] {
      // An alias stands in one area at a time: the register's own table is still open there.
      if (ownArea_ && db::areaOf(cli::kAlias) == ownArea_) {
        db::select(ownArea_);
        db::close();
      }
      db::select(callerArea_);
      xb::Settings& s = xb::rt().set;
      if (ownArea_) s.softseek = false;
      s.deleted = true;
      con::restoreKeys(hotKeys_);
      xb::ui::restGets(callerGets_);
      con::setColor(colour_);
      con::restoreAll(screen_);
      con::setCursor(cursor_);
      // The caller's running entry has ended: the host reads CODCLI2 and TECLA afresh.
      if (reading_) xb::ui::readKill(true);
    });
  }
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;

  // Selects the customer table, opening it in a free work area when no area has it.
  // True when the table is the caller's.
  bool enter() {
    const int open = db::areaOf(cli::kAlias);
    if (open) {
      db::select(open);
      cli::completeBags();
      return true;
    }
    db::selectFree();
    if (!db::tryUse(cli::kTable)) ALARMA();
    ownArea_ = db::area();
    cli::attachBags();
    return false;
  }

 private:
  std::string screen_, colour_;
  int cursor_;
  con::SavedKeys hotKeys_;
  xb::ui::GetListRef callerGets_;
  bool reading_;
  int callerArea_;
  int ownArea_ = 0;
};

void discardGets() { xb::ui::saveGets(); }

void header() {
  const Host& h = host();
  const std::string reverso = h.REVERSO.text();
  con::say(kHeaderRow, kDeletedCol, db::deleted() ? "BORRADO" : "       ", reverso);
  con::say(kHeaderRow, kNewCol, db::eof() ? "*NUEVA*" : "       ", reverso);
  const int o = orden();
  std::string hint = o >= 1 && o <= cli::kOrders ? xb::cp850(kHints[o - 1]) : std::string();
  hint.resize(kHintWidth, ' ');
  con::say(kHeaderRow, kHintCol, hint, kHintColour);
  con::setColor(h.NORMAL.text());
}

void showForm(const std::string& modo) {
  con::clear(2, 0, 23, con::maxCol());
  if (modo == "0") PANZA5();
  else if (modo == "1") PANZA55();
  else if (modo == "2") PANZA56();
}

void nextOrder() {
  const int now = orden();
  int at = 0;
  for (int i = 0; i < static_cast<int>(std::size(kCycle)); ++i)
    if (kCycle[i] == now) at = i;
  // From order 6 (or any order outside the cycle) the next is 1.
  if (now != kCycle[at]) at = static_cast<int>(std::size(kCycle)) - 1;
  for (std::size_t tries = 0; tries < std::size(kCycle); ++tries) {
    at = (at + 1) % static_cast<int>(std::size(kCycle));
    if (cli::selectOrder(kCycle[at])) {
      setOrder(kCycle[at]);
      return;
    }
  }
}

void toggleDeleted() {
  if (db::eof() || customerNumber() == 0 || !PUEDE(kDeleteTask)) return;
  RBLOQUEO2();
  if (db::deleted()) db::recall();
  else db::deleteRecord();
  db::unlock();
}

// A new customer: the number and the business date are taken before the record is
// appended, so a refusal leaves no blank record behind.
void saveNew() {
  const Host& h = host();
  const xb::Value day = DATE1();
  const double number = TOMANUM1(kCustomerCounter);
  if (number == 0) {
    CARTEL_1("Falta El Contador CL En numeros.dbf: Cliente No Grabado!");
    return;
  }
  APENDIZAR();
  mv().assign("VDDR2", xb::Value::number(h.VDDR.num(), 3, 0));
  db::replace("CODCLI", xb::Value::number(number, 6, 0));
  db::replace("FEC_ALTA", day);
  REEMPLA_CL();
  db::unlock();
}

void saveExisting() {
  const HostVar vddr2("VDDR2");
  const xb::Value v = vddr2.valueOr(xb::Value());
  const bool empty = !vddr2.exists() || (v.isText() && xb::alltrimView(v.str).empty()) ||
                     (v.isNumber() && v.num == 0);
  if (empty) mv().assign("VDDR2", xb::Value::number(host().VDDR.num(), 3, 0));
  RBLOQUEO2();
  REEMPLA_CL();
  db::unlock();
}

void edit(const std::string& modo) {
  const Host& h = host();
  // Whether this is a new customer is settled now: the checks move the record pointer,
  // and another workstation may append while the form is filled in.
  const bool isNew = db::eof();
  if (customerNumber() != 0 &&
      !CARTEL_1G(xb::cp850("Va A Modificar Datos De Un Cliente Existente, Continúa?")).log)
    return;
  const xb::Value timbre = db::field("TIMBRE");
  if (timbre.isText() && timbre.str.find(kTouchMark) != std::string::npos) {
    CARTEL_1("Imposible Modificar Este Cliente!");
    return;
  }
  con::say(kHeaderRow, kEditCol, "MODIFICA", h.REVERSO.text());
  con::setColor(h.NORMAL.text());
  con::setCursor(1);
  bindPickLists();
  con::setKey(key(h.F4), [] { MO_PU(); });
  showForm(modo);
  const bool changed = xb::ui::read();
  discardGets();
  unbind(kF1Code);
  unbind(key(h.F4));
  con::setCursor(0);
  con::say(kHeaderRow, kEditCol, "        ");
  if (!changed || !CARTEL_1G("Guarda las Modificaciones? <S/N>").log) return;
  if (isNew) saveNew();
  else saveExisting();
}

// The browse loop; returns the customer number it ends on (0 on the new-customer position).
double browse(const std::string& modo) {
  const Host& h = host();
  for (;;) {
    CARGA_CL();
    header();
    showForm(modo);
    discardGets();
    con::setCursor(0);
    con::clearTypeahead();
    const int k = TECLA_N();
    mv().assign("TECLA", xb::Value::number(k, 10, 0));
    if (k == key(h.ESCAPAR)) break;
    if (k == key(h.TEC_DELE)) toggleDeleted();
    else if (k == key(h.TEC_INSE)) cli::goNew();
    else if (k == key(h.PGUP)) { if (!db::bof()) db::skip(-1); }
    else if (k == key(h.PGDN)) { if (!db::eof()) db::skip(1); }
    else if (k == key(h.TEC_HOME)) db::goTop();
    else if (k == key(h.TEC_END)) db::goBottom();
    else if (k == key(h.F2)) BUSCA23();
    else if (k == key(h.ENTER)) edit(modo);
    else if (k == key(h.F3)) nextOrder();
  }
  return customerNumber();
}

}  // namespace

void MODICLI(std::optional<std::string> MODO) {
  XB_ROUTINE("MODICLI");
  const std::string modo = MODO.value_or("0");
  if (!PUEDE(kRegisterTask)) return;
  const Host& h = host();
  bool guest = false;
  double codcli = 0;
  {
    Visit visit;
    xb::PrivateScope scope;
    mv().makePrivate("MODO", xb::Value::text(modo));
    mv().makePrivate("ORDEN", xb::Value::number(0, 1, 0));
    mv().makePrivate("TECLA", xb::Value::number(0, 10, 0));
    mv().makePrivate("P_TFP", xb::Value::text(" "));
    for (const char* v : kBufferVars) mv().makePrivate(v);

    xb::Settings& set = xb::rt().set;
    set.softseek = true;
    set.deleted = false;  // deleted customers are shown, and can be recalled
    con::setCursor(0);
    con::setKey(key(h.F3), [] { TOCADO(); });

    guest = visit.enter();
    con::setColor(h.NORMAL.text());
    cli::selectOrder(cli::kNumberOrder);
    setOrder(cli::kNumberOrder);
    con::clear(1, 0, con::maxRow(), con::maxCol());
    codcli = browse(modo);
  }
  if (guest) {
    mv().assign("TECLA", xb::Value::number(key(h.ENTER), 10, 0));
    h.CODCLI2 = codcli;
  }
}

void MODICLI2(xb::Value, xb::Value, xb::Value) {
  XB_ROUTINE("MODICLI2");
  const Host& h = host();
  const int k = con::lastKey();
  if (k == key(h.F4)) MODICLI("0");
  else if (k == key(h.F8)) MODICLI("1");
  else if (k == key(h.F9)) MODICLI("2");
}

}  // namespace tolvo
