// The user function of every F1 pick list: type-ahead search, Enter and Esc, the order switch
// of the account list, the formulary printout and the two status lines at the foot.
#include "tolvo/base/base.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/get_read.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/lookups/lookups.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"
#include "xbase/term/console.h"

namespace tolvo {

namespace {
// Row 23 shows the account list's order, or the record's note in the plan registries; row 24 shows
// the type-ahead text. Key codes above kMouse are mouse events, which LEDIT8 passes back
// untouched.
constexpr int kOrderRow = 23, kSearchRow = 24;
constexpr const char* kOrderColour = "gr+/r";
constexpr const char* kSearchColour = "w+/g";
constexpr int kF12 = -41, kMouse = 1000;
constexpr double kHighHz = 3000, kLowHz = 294;

// LETRAS holds the search text between calls. NADA is set true whenever the list closes without a
// choice (Esc, or an empty table).
std::string letras() { return HostVar("LETRAS").textOrEmpty(); }
void setLetras(std::string s) { HostVar("LETRAS").set(xb::Value::text(std::move(s))); }
void setNada() { HostVar("NADA").set(xb::Value::logical(true)); }

bool aliasHas(std::string_view text) {
  return xb::upper(db::alias()).find(text) != std::string::npos;
}

// The whole 80-column row is blanked first, so a shorter text leaves nothing of the one before; an
// empty text just clears the row.
void statusLine(int row, const char* colour, std::string_view text) {
  con::say(row, 0, std::string(80, ' '), colour);
  if (!text.empty()) con::say(row, 0, MEDIO(std::string(text), 40), colour);
}

// Index order 1 reads "Cuenta + Sub-Cuenta"; any other order reads "Nombre".
void orderLine() {
  const std::string which = db::indexOrd() == 1 ? "Cuenta + Sub-Cuenta" : "Nombre";
  statusLine(kOrderRow, kOrderColour, "Orden: " + which + "    F3: Cambia");
}

// The formulary list of the plan on the printer, from its first record to its last.
void printFormulary() {
  // VADEMEC "E" prints as exclusions, "M" as mixed, and anything else, blank included, as
  // inclusions.
  xb::Console& c = xb::console();
  const std::string kind = xb::alltrim(db::field("LIQUIDA", "VADEMEC").str);
  const std::string kindText = kind == "E" ? "de Exclusiones" : kind == "M" ? "Mixto" : "de Inclusiones";
  c.setDevice(xb::term::Device::Printer);
  auto line = [&](const std::string& text) {
    c.devPos(c.prow() + 1, 0);
    c.devOut(text);
  };
  line("Fecha: " + xb::dtoc(DATE1().jd, xb::rt().set) + "    Hora: " + plat::timeOfDay());
  line(xb::cp850("Vademécum ") + kindText + " de " + db::field("LIQUIDA", "DESCRIP").str);
  line("");
  // The column labels are overlaid on a 74-blank line at fixed columns, so each one starts where
  // its value begins in the record lines below.
  std::string header(74, ' ');
  auto label = [&](std::size_t col, const std::string& t) { header.replace(col, t.size(), t); };
  label(35, "Descu");
  label(45, "Recar");
  label(57, "MF");
  label(63, xb::cp850("Código"));
  label(71, "Lab");
  line(header);
  line("");
  const xb::FieldRef nomLab = db::fieldRef("NOM_LAB"), descrip = db::fieldRef("DESCRIP"),
                     descu = db::fieldRef("DESCU"), recar = db::fieldRef("RECAR"), montof = db::fieldRef("MONTOF"),
                     estado = db::fieldRef("ESTADO"), codigo = db::fieldRef("CODIGO");
  for (db::goTop(); !db::eof(); db::skip()) {
    const std::string lab = nomLab.get().str;
    line(descrip.get().str + " " + xb::strNumber(descu.num(), 9, 3) + " " + xb::strNumber(recar.num(), 9, 3) +
         " " + xb::strNumber(montof.num(), 9, 3) + " " + estado.get().str + " " +
         xb::strNumber(codigo.num(), 7, 0) + " " + lab.substr(0, 9));
  }
  // The form feed ejects the page. The device then goes back to the screen and the table to its
  // top, because the loop left it at end of file.
  c.devOut("\x0c");
  c.setDevice(xb::term::Device::Screen);
  db::goTop();
}

// The key sought for the search text in the list's table.
void seekLetras(const std::string& text) {
  xb::Settings& set = xb::rt().set;
  const std::string alias = xb::upper(db::alias());
  // Member lists are keyed by plan code then number. With plan 12 and text "305", the key is "
  // 12305".
  if (alias.rfind("AF_ITEM", 0) == 0) {
    db::seek(xb::Value::text(xb::strNumber(db::field("LIQUIDA", "CODIGO").num, 4, 0) + text));
  } else if (alias.rfind("ME_ITEM", 0) == 0) {
    db::seek(xb::Value::text(text));
  } else if (alias.find("CTA_ENC") != std::string::npos && db::indexOrd() == 1 &&
             text.find('+') != std::string::npos) {
    // In account order 1, the text "1101+3" becomes account "1101" padded to 6 plus str(3,8), so
    // the key is "1101  " followed by "       3". With soft seek on, a missing key lands on the
    // next record.
    const std::size_t plus = text.find('+');
    std::string cuenta = text.substr(0, plus);
    cuenta.resize(6, ' ');
    const std::string key = cuenta + xb::strNumber(xb::valNumber(text.substr(plus + 1)), 8, 0);
    set.softseek = true;
    db::seek(xb::Value::text(key));
    set.softseek = false;
  } else {
    db::seek(xb::Value::text(text));
  }
}
}  // namespace

// DBEDIT's user function: 0 ends the browse, 1 continues, 2 redraws. MODO 0 is idle, 1 and 2 hit
// the top or bottom, 3 is an empty table, and 4 is a pending key.
int LEDIT8(int MODO, int CAMPO) {
  XB_ROUTINE("LEDIT8");
  xb::PrivateScope scope;
  xb::Memvars& mv = xb::memvars();
  mv.makePrivate("MODO", xb::Value::integer(MODO));
  mv.makePrivate("CAMPO", xb::Value::integer(CAMPO));
  const Host& h = host();
  const int k = con::lastKey();
  if (k > kMouse) return 1;
  // F3 on an account list swaps orders 1 and 2 while staying on the same record, then redraws.
  if (k == static_cast<int>(h.F3.num()) && aliasHas("CTA_ENC")) {
    con::tone(kHighHz, 1);
    const long rec = db::recno();
    db::setOrder(db::indexOrd() == 1 ? 2 : 1);
    orderLine();
    db::goTo(rec);
    con::stuff({0});
    return 2;
  }
  if (MODO == 0) {
    if (k == con::key::ShiftF1) return 1;
    // A key code below 32 other than backspace, such as a cursor move, starts the search afresh.
    if (k < 32 && k != con::key::BS) setLetras("");
    if (aliasHas("CTA_ENC")) orderLine();
    if (letras().empty()) statusLine(kSearchRow, kSearchColour, "");
    // In the registries the plan opens (CARTILLAS true), the record's OBS note takes the order
    // row.
    if (HostVar("CARTILLAS").isTrue() && HAY_CAMPO("OBS"))
      statusLine(kOrderRow, kOrderColour, xb::alltrim(db::field("OBS").str));
    return 1;
  }
  if (k == con::key::Esc) {
    // The plan is the host's; a list shown outside a sale has none.
    const std::string padMed =
        db::areaOf("LIQUIDA") ? xb::upper(xb::alltrim(db::field("LIQUIDA", "PAD_MED").str)) : std::string();
    // On the licence field of a plan whose PAD_MED ends "/O", Esc does not leave the list. It
    // clears the search, returns to the top, drops pending keys and redraws.
    if (xb::upper(gr::activeVar()) == "MATRIC2" && padMed.size() >= 2 &&
        padMed.compare(padMed.size() - 2, 2, "/O") == 0) {
      setLetras("");
      db::goTop();
      con::clearTypeahead();
      con::tone(kHighHz, 1);
      return 2;
    }
    setLetras("");
    setNada();
    return 0;
  }
  if (MODO == 1) {
    con::tone(kLowHz, 1);
    setLetras("");
    return 1;
  }
  if (MODO == 2) {
    setLetras("");
    con::tone(kLowHz, 1);
    return 1;
  }
  if (MODO == 3) {
    setLetras("");
    con::tone(kLowHz, 1);
    setNada();
    return 0;
  }
  if (k == kF12) {
    setLetras("");
    if (aliasHas("VADETMP") && CARTEL_1G("Desea Imprimir la Consulta?").log) printFormulary();
    return 1;
  }
  if (k == con::key::Enter) return 0;
  // Any other key is typed into the search.
  const char ch = xb::upper(std::string(1, static_cast<char>(((k % 256) + 256) % 256)))[0];
  std::string text = letras();
  if (ch == '\b') {
    if (!text.empty()) text.pop_back();
  } else {
    text += ch;
  }
  setLetras(text);
  xb::Settings& set = xb::rt().set;
  // Exact comparison is off during the seek, so the partial text matches longer keys; it is set
  // back on afterwards.
  set.exact = false;
  seekLetras(text);
  set.exact = true;
  statusLine(kSearchRow, kSearchColour, text);
  return 1;
}

}  // namespace tolvo
