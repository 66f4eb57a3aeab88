/*
 * Access checks for the host programs: logging an operator in by number and password, deciding
 * whether the current salesperson may run a task, overriding a refusal through a supervisor, and
 * changing the current salesperson or cashier. The operators table is seeked with a three-wide
 * number key, and the tasks table is scanned by TAREA; each public routine holds the caller's work
 * area in a CallerArea. OK_VENDE validates one operator and can load PERFIL2 and N_VDDR, which
 * PUEDE then reads to match the task's PERFIL_ fields. PUEDEN calls PUEDE silently and, on
 * refusal, asks for a supervisor through CARTEL_1G, whose check is OK_VENDE, and logs the
 * override. TRAE_VDDR reads a number with OK_VENDE as the field's check and stores it in VDDR,
 * CAJER or both.
 */
#include "tolvo/base/acceso.h"

#include <cmath>

#include "tolvo/base/box.h"
#include "tolvo/base/cartel.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/consola.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/fecha.h"
#include "tolvo/base/form.h"
#include "tolvo/base/bind/get_read.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/base/red.h"
#include "tolvo/base/str_0.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
// Operators table, with its two index bags.
constexpr const char* kOperators = "acceso2";
constexpr const char* kOperatorOrder = "acceso21";
constexpr const char* kOperatorOrder2 = "acceso22";
// Tasks table: one record per TAREA, holding PALABRA, DESCRIP, CRC_31 and the PERFIL_ letters.
constexpr const char* kTasks = "acceso";
constexpr const char* kOverrideLog = "tbl_cho";
// Permission to this task lets an operator whose log-in entry ended with F1 change their own
// password.
constexpr int kPasswordChangeTask = 109;
constexpr int kKeyClearingTask = 47;
constexpr int kPercentKey = 37;  // '%' ends operator-number entries like Enter
constexpr const char* kCrcMessage = "Lo Siento, Existen Problemas De CRC En El Registro!!!";

// The dialogs' boxes. The operator box serves the "Inexistente!!!" notice and the operator
// entry; the log-in password box stands beside it. The task-password dialog covers its
// region with full blocks and draws a double frame one cell inside.
constexpr Box kOperatorBox{8, 30, 10, 50};
// Directly right of kOperatorBox, whose right edge is column 50.
constexpr Box kPasswordBox{8, 51, 10, 57};
constexpr Box kTaskShade{8, 39, 14, 76};
constexpr Box kTaskBox{9, 40, 13, 75};
constexpr const char* kDialogColour = "gr+/r";

// SET EXACT decides how QUE and CUAL are compared with role names.
bool exact() { return xb::rt().set.exact; }
bool blank(const std::string& s) { return xb::alltrimView(s).empty(); }

std::string text(std::string_view fieldName) { return textOf(db::field(fieldName)); }
// Gives 0 for a field whose value is not a number, so the CRC and TAREA comparisons fail rather
// than throw.
double number(std::string_view fieldName) {
  const xb::Value v = db::field(fieldName);
  return v.isNumber() ? v.num : 0;
}
// Operator numbers become the three-wide, no-decimal text that the operator order is seeked with.
std::string key3(double n) { return xb::strNumber(n, 3, 0); }

// Cash-register mode: the salesperson is the cashier.
bool cashRegisterMode() {
  return xb::textEquals(xb::upper(plat::env("REGISTRA")), "SI", false);
}

// The masked entry on the host's TEC1, as every caller passes it.
std::string maskedEntry(int row, int col, int len, bool visible = false) {
  // TEC1 is cleared before the entry and set afterwards to the key that ended it, which callers
  // compare with ESCAPAR.
  const Host& h = host();
  h.TEC1 = 0;
  double tec1 = 0;
  std::string typed = TOMARSEC(row, col, len, tec1, visible);
  h.TEC1 = tec1;
  return typed;
}

// PERFIL2 and N_VDDR from the operator record the table stands on.
void loadOperatorContext() {
  // Blanks are dropped, so each remaining character names one PERFIL_ field for PUEDE to test.
  std::string letters;
  for (char c : text("PERFILES"))
    if (c != ' ') letters += c;
  host().PERFIL2 = letters;
  host().N_VDDR = text("NOMBRE");
}

// Task 47 of the host programs must leave no key behind.
void keyClearingRule(int task) {
  // Only that task's check clears the typeahead and the last key; every other task leaves them as
  // they are.
  if (task != kKeyClearingTask) return;
  con::clearTypeahead();
  con::setLastKey(0);
}

// Compares the CRC computed for the current record with the one stored in it.
bool crcMatches() { return static_cast<double>(GET_CRC_31()) == number("CRC_31"); }

// On a match the table is left on that record for the caller to read; otherwise it ends at EOF.
bool scanTask(int task) {
  for (db::goTop(); !db::eof(); db::skip())
    if (number("TAREA") == task) return true;
  return false;
}

// The task-password dialog; true when the typed text is the task's or the master password.
bool askTaskPassword(int task, const std::string& taskName, const std::string& password,
                     const std::string& master) {
  // The dialog leaves the scheme's normal colour in force.
  const std::string normal = host().NORMAL.text();
  OpenBox screen(wholeScreen(), normal);
  con::setColor("w");
  con::fill(kTaskShade.top, kTaskShade.left, kTaskShade.bottom, kTaskShade.right, '\xDB');
  screen.draw(normal, kTaskBox, true);
  con::say(9, 48, xb::cp850("« Clave de Acceso  »"), "g+/b");
  const std::string label = std::to_string(task) + " " + taskName;
  // Centres the label on column 56: a nine-character label starts at 56 - 4 = 52.
  con::say(13, 56 - static_cast<int>(label.size() / 2), xb::cp850("« ") + label + xb::cp850(" »"),
           "gr+/b");
  con::say(11, 49, "   [          ]");
  std::string typed = maskedEntry(11, 53, 10);
  // Padded with blanks to ten before an exact comparison; unlike OK_VENDE's check, there is no
  // trimming or uppercasing here.
  typed.resize(10, ' ');
  // The master password counts only when it is not blank.
  const bool ok = typed == password || (!blank(master) && typed == master);
  con::setCursor(0);
  if (ok) {
    con::say(11, 49, "       OK!!!       ", "g+/b");
    con::inkey(0.3);
  } else {
    con::say(11, 49, xb::cp850(" Clave Inválida!!! "), "r+/b");
    con::inkey(1);
  }
  con::setCursor(0);
  return ok;
}

// Returns to the operator's own record, because the PUEDE call in between may have seeked the same
// table elsewhere.
void changeOwnPassword(long operatorRecord) {
  const Host& h = host();
  db::goTo(operatorRecord);
  con::say(10, 51, "Cambiar", "bg+/r");
  con::setColor("bg+/r");
  con::setEventMask(con::kMaskKeyboard);
  const std::string fresh = maskedEntry(9, 52, 5, true);
  con::setEventMask(con::kMaskAll);
  // Esc leaves the password as it was.
  if (h.TEC1.num() == h.ESCAPAR.num()) return;
  RBLOQUEO2();
  db::replace("CLAVE", xb::Value::text(CRIPTA(fresh)));
  db::commitAll();
  // The CRC is stored only after CLAVE is written, so it covers the new password.
  db::replace("CRC_31", xb::Value::number(static_cast<double>(GET_CRC_31()), 10, 0));
  db::unlock();
}
}  // namespace

// True when QUIEN exists for role QUE, is enabled at this branch, passes the CRC check, and has
// either no password or the one typed. On success the operators table stays on that record.
bool OK_VENDE(std::string QUE, double QUIEN) {
  XB_ROUTINE("OK_VENDE");
  const Host& h = host();
  const std::string colour = con::color();
  con::setColor(kDialogColour);
  const db::CallerArea caller;
  db::selectAlias(kOperators);
  // Saved so that a refusal puts the operators table back where it was.
  const long noted = db::recno();
  const bool cashier = xb::textEquals(QUE, "CAJERO", exact());
  const bool salesperson = xb::textEquals(QUE, "VENDEDOR", exact());

  // Cashiers must have X or S in HABI_CAJ; any other role needs a non-zero NUM. goTop then applies
  // the filter.
  db::setFilter(cashier ? "HABI_CAJ $ \"XS\"" : "NUM != 0");
  db::goTop();
  // Undoes the filter, colour and record before answering false.
  auto refuse = [&] {
    db::setFilter("");
    con::setColor(colour);
    db::goTo(noted);
    return false;
  };

  if (!db::seek(xb::Value::text(key3(QUIEN)))) {
    OpenBox box(kOperatorBox, colour);
    box.draw(kDialogColour);
    con::say(9, 34, "Inexistente!!!", "r+/r");
    con::tone(1000, 5);
    con::inkey(2);
    return refuse();
  }
  const long operatorRecord = db::recno();

  const std::string branch = STR_0(h.ID_SUC2.get(), 2);
  const std::string allowed = text("SUC_HABI");
  // Branch "00" and a blank SUC_HABI allow everyone; otherwise the two-digit branch must appear in
  // SUC_HABI, e.g. "03" inside "0103".
  if (branch != "00" && !blank(allowed) && allowed.find(branch) == std::string::npos) {
    CARTEL_1("Vendedor / Cajero No Habilitado en Esta Sucursal!");
    return refuse();
  }
  if (!crcMatches()) {
    CARTEL_1(kCrcMessage);
    return refuse();
  }
  const bool loads = salesperson || cashRegisterMode();
  const std::string stored = CRIPTA(text("CLAVE"));
  // With no stored password the operator is accepted at once, without a dialog.
  if (blank(stored)) {
    if (loads) loadOperatorContext();
    db::setFilter("");
    con::setColor(colour);
    return true;
  }

  OpenBox box(kPasswordBox, colour);
  box.draw(kDialogColour);
  con::say(8, 52, "Clave", "g+/r");
  con::say(10, 52, "F1Cam", "bg+/r");
  con::setColor("g+/r");
  con::setEventMask(con::kMaskKeyboard);
  const std::string typed = maskedEntry(9, 52, 5);
  con::setEventMask(con::kMaskAll);
  const bool endedWithF1 = con::lastKey() == static_cast<int>(h.F1.num());

  // Trimmed and uppercased on both sides, so " ab" matches "AB".
  if (xb::upper(xb::alltrim(typed)) != xb::upper(xb::alltrim(stored))) return refuse();
  if (loads) loadOperatorContext();
  db::setFilter("");
  con::setColor(colour);
  // F1 leads to a password change only when the operator may also run task 109.
  if (endedWithF1 && PUEDE(kPasswordChangeTask)) {
    changeOwnPassword(operatorRecord);
    con::setColor(colour);
  }
  box.close();
  return true;
}

// Grants in order: an X in the operator's ITEMS at the task's position, no task record, a blank
// task password, or a matching PERFIL_ letter; failing all of these, the password dialog decides
// unless MODO_SUP is set.
bool PUEDE(int PASADO, std::optional<bool> MODO_SUP) {
  XB_ROUTINE("PUEDE");
  const Host& h = host();
  const bool silent = MODO_SUP.value_or(false);
  const db::CallerArea caller;

  // The operator's own grant: ITEMS holds "X" at the task's position.
  std::string items;
  const std::string who = key3(h.VDDR.num());
  // Reuses the operators area when one is open; otherwise it opens one just for this lookup and
  // closes it again.
  if (const int open = db::areaOf(kOperators)) {
    db::select(open);
    if (db::seek(xb::Value::text(who))) items = text("ITEMS");
  } else {
    db::selectFree();
    db::use(kOperators);
    db::setIndex(kOperatorOrder);
    if (db::seek(xb::Value::text(who))) items = text("ITEMS");
    db::close();
  }
  // Positions count from 1: task 5 is ITEMS[4]. A task past the end of ITEMS or below 1 falls
  // through.
  if (PASADO >= 1 && static_cast<std::size_t>(PASADO) <= items.size() && items[PASADO - 1] == 'X')
    return true;

  db::selectFree();
  if (!db::tryUse(kTasks)) {
    keyClearingRule(PASADO);
    return false;
  }
  // Closes the tasks table and applies task 47's rule unless told not to.
  auto done = [&](bool answer, bool rule = true) {
    db::close();
    if (rule) keyClearingRule(PASADO);
    return answer;
  };
  // Task 0's record holds the master password. The second scan leaves the table on PASADO's
  // record, which the following reads use.
  const std::string master = scanTask(0) ? CRIPTA(text("PALABRA")) : std::string();
  const bool hasRecord = scanTask(PASADO);
  if (!hasRecord) return done(true);
  // DESCRIP's first four characters are skipped, and the rest is trimmed.
  const std::string taskName = xb::alltrim(text("DESCRIP").substr(std::min<std::size_t>(4, text("DESCRIP").size())));
  if (!crcMatches()) {
    CARTEL_1(kCrcMessage);
    return done(false);
  }
  const std::string password = CRIPTA(text("PALABRA"));
  if (blank(password)) return done(true);
  const std::string letters = h.PERFIL2.text();
  if (!blank(letters)) {
    for (char c : letters) {
      if (c == ' ') continue;
      if (text(std::string("PERFIL_") + c).starts_with("X")) return done(true);
    }
  }
  // A silent check refuses without a dialog and without task 47's rule.
  if (silent) return done(false, false);
  return done(askTaskPassword(PASADO, taskName, password, master));
}

// Silent check first; on refusal, a supervisor may authorise the task in place of the salesperson.
bool PUEDEN(int PASADO) {
  XB_ROUTINE("PUEDEN");
  if (PUEDE(PASADO, true)) return true;
  const Host& h = host();
  const db::CallerArea caller;
  // While the dialogs run, '%' acts as Enter.
  con::setKey(kPercentKey, [] { PUT_ENTER(); });
  con::setEventMask(con::kMaskKeyboard);
  bool granted = false;
  double supervisor = 0;
  if (CARTEL_1G(xb::cp850("Vendedor No Habilitado, Pide Autorización?")).log) {
    const xb::Value answer = CARTEL_1G("Vendedor:", xb::Value::number(0, 3, 0), {}, "@Z 999",
                                       "ok_vende('VENDEDOR',es_ok)");
    if (answer.isNumber() && answer.num > 0) {
      db::selectAlias(kOperators);
      // OK_VENDE left the operators table on the supervisor's record.
      supervisor = number("NUM");
      caller.back();
      // This check uses the supervisor's PERFIL2 letters, which OK_VENDE just loaded; the ITEMS
      // lookup still uses VDDR, the salesperson's number.
      granted = PUEDE(PASADO);
    }
    // The supervisor's check loaded the supervisor's letters and name: back to the
    // salesperson's.
    db::selectAlias(kOperators);
    if (db::seek(xb::Value::text(key3(h.VDDR.num())))) loadOperatorContext();
    caller.back();
  }
  con::setKey(kPercentKey, {});
  con::setEventMask(con::kMaskAll);
  if (!granted) {
    CARTEL_1("Vendedor No Habilitado!!");
    return false;
  }
  if (db::fileExists(std::string(kOverrideLog) + ".dbf")) {
    // Uses DESC[FLUJO2] when FLUJO2 is within 1..size; otherwise, or when that entry is blank, it
    // uses DESC[1].
    std::string product = h.DESC.size() >= h.FLUJO2.num() && h.FLUJO2.num() >= 1
                              ? h.DESC.at(static_cast<std::size_t>(h.FLUJO2.num())).str
                              : std::string();
    if (blank(product) && h.DESC.size() >= 1) product = h.DESC.at(1).str;
    const int32_t day = DATE1().jd;
    db::selectFree();
    db::use(kOverrideLog);
    db::appendBlank();
    db::replace("FECHA", xb::Value::date(day));
    db::replace("HORA", xb::Value::text(plat::timeOfDay()));
    db::replace("PRODUCTO", xb::Value::text(product));
    db::replace("VENDEDOR", xb::Value::number(h.VDDR.num(), 3, 0));
    db::replace("AUTORIZO", xb::Value::text(key3(supervisor) + " o Sabe Psw"));
    db::close();
  }
  return true;
}

bool TRAE_VDDR(std::optional<std::string> CUAL) {
  XB_ROUTINE("TRAE_VDDR");
  const Host& h = host();
  const bool salesperson = xb::textEquals(CUAL.value_or("V"), "V", exact());
  const bool cash = cashRegisterMode();
  if (salesperson && cash) {
    h.VDDR = h.CAJER.num();
    return true;
  }
  // A change is refused while GETs are active, yet the routine still answers true.
  if (gr::countGets() > 0) {
    CARTEL_1("Lo Siento, En Este Lugar No Se Puede Cambiar De Vendedor!!");
    return true;
  }
  const db::CallerArea caller;
  const int open = db::areaOf(kOperators);
  if (open) {
    db::select(open);
  } else {
    db::selectFree();
    db::use(kOperators);
    db::setIndex(kOperatorOrder);
    db::setIndex(kOperatorOrder2);
  }
  con::setKey(kPercentKey, [] { PUT_ENTER(); });
  double entered = 0;
  {
    // The operator's number is the dialog's own variable, checked as it is left.
    xb::PrivateScope scope;
    const HostNum numero("NUMERO");
    xb::memvars().makePrivate(numero.name(), xb::Value::number(0, 3, 0));
    OpenBox box(kOperatorBox);
    con::setEventMask(con::kMaskKeyboard);
    box.draw(kDialogColour);
    con::say(9, 34, salesperson ? "Vendedor" : "Cajero/V");
    // The field is checked with OK_VENDE as it is left, so only a valid operator or Esc ends the
    // entry.
    readField(9, 43, numero.name(), "@Z 999",
              salesperson ? "OK_VENDE(\"VENDEDOR\", NUMERO)" : "OK_VENDE(\"CAJERO\", NUMERO)");
    entered = numero.num();
    con::setKey(kPercentKey, {});
    con::setEventMask(con::kMaskAll);
  }
  // Closes the operators area only if this routine opened it.
  if (!open) {
    db::selectAlias(kOperators);
    db::close();
  }
  caller.back();
  // Esc leaves VDDR and CAJER unchanged.
  if (con::lastKey() == con::key::Esc) return false;
  // In cash-register mode the number becomes both salesperson and cashier.
  if (cash) {
    h.VDDR = entered;
    h.CAJER = entered;
  } else if (salesperson) {
    h.VDDR = entered;
  } else {
    h.CAJER = entered;
  }
  SYS_R();
  return true;
}

// True when PASADO has no task record or its PALABRA is blank.
bool EMPTY_CLA(int PASADO) {
  XB_ROUTINE("EMPTY_CLA");
  const db::CallerArea caller;
  db::selectFree();
  // If the tasks table cannot be opened the answer is false, so the password dialog is not
  // skipped.
  if (!db::tryUse(kTasks)) return false;  // unknown: the dialog will ask, never skip a password
  const bool empty = !scanTask(PASADO) || blank(text("PALABRA"));
  db::close();
  return empty;
}

}  // namespace tolvo
