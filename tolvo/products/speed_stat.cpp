// SPEED_STAT: the product information panel that the sale and back-office programs open
// over their screen, with the branch stock box and the keys to the statistics, the
// multi-drug list, the drug database's page, the product-maintenance program and the printer.
#include <algorithm>
#include <string>
#include <vector>

#include "tolvo/base/acceso.h"
#include "tolvo/base/box.h"
#include "tolvo/base/cartel.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/ini.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/base/str_0.h"
#include "tolvo/base/tecla_n.h"
#include "tolvo/products/estadistica.h"
#include "tolvo/products/products.h"
#include "tolvo/products/tablas.h"
#include "xbase/core/date.h"
#include "xbase/core/numeric.h"
#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/memvar.h"
#include "xbase/platform/callstack.h"
#include "xbase/platform/platform.h"
#include "xbase/table/path.h"
#include "xbase/term/console.h"

namespace tolvo {

namespace {
// The panel covers rows 10 to 24 and columns 0 to 67; the branch stock box takes columns 68 to 79
// beside it.
constexpr const char* kPanel = "w+/bg";
constexpr int kTop = 10, kBottom = 24, kRight = 67;
constexpr Box kPanelBox{kTop, 0, kBottom, kRight};
// The branch stock box stands on the panel's last row, one row per branch above its frame.
constexpr int kStocksBottom = 24, kStocksLeft = 68, kStocksRight = 79;
// Printing starts below row 10, so the frame top with the sale labels drawn over it stays off the
// paper.
constexpr int kFirstPrintRow = 11;
// Task numbers checked with PUEDE: 45 before F2 opens the statistics, 8 before F4 starts
// maintenance.
constexpr int kTaskStatistics = 45, kTaskMaintenance = 8;
// Manual codes from 1 to 59999 are the drug database's products.
constexpr double kDatabaseCodes = 60000;
constexpr const char* kVademecumPath = "/vad/index-ar.jsp";
// The drug database's site: setting alfabeta_url of point 0, scheme and host.
constexpr const char* kVademecumSetting = "alfabeta_url";
constexpr const char* kVademecumDefault = "https://www.alfabeta.net";
constexpr const char* kNoPurchase = "  /  /  ";
// GET_ULTCPA returns kNoPurchase when no line counts, and passes over lines whose HORA holds
// kNotCounted.
constexpr const char* kNotCounted = "XXXXXXXX";
// GET_MULTI reads at most 51 names and shows each only while its row is within con::maxRow().
constexpr std::size_t kMaxMulti = 51;

xb::Value& var(const char* name) { return HostVar(name).ref(); }
std::string areaP() { return productAlias(); }
xb::Value prod(const char* field) { return productField(field); }
double number(const xb::Value& v) { return numberOf(v); }
std::string dateText(const xb::Value& v) { return xb::dtoc(v.isDate() ? v.jd : 0, xb::rt().set); }
// True only for a logical true; GET_STOCKS sets it when consolid cannot be opened, which bars F2,
// F3 and F4.
bool trabar() { return var("TRABAR").isLogical() && var("TRABAR").log; }

// A look-up of the panel: the caller's open area of that alias when SHARED_AREA allows it
// (its order as the caller left it), else the table opened with its bag in a free area
// and closed again. Exact whatever the soft-seek switch says; "" when not found.
std::string lookUp(const char* table, const char* alias, const char* bag, const xb::Value& key,
                   const char* field, bool sharedArea) {
  const db::CallerArea caller;
  std::string out;
  // When sharedArea is false, or db::areaOf gives 0, the table is opened in a free area by the
  // else branch.
  if (const int open = sharedArea ? db::areaOf(table) : 0) {
    db::select(open);
    if (seekExact(key)) out = textOf(db::field(field));
  } else {
    // Each private open is closed before returning, which lets mono and familias both use the
    // alias pepito in turn.
    db::selectFree();
    db::use(table, alias);
    attachControlling(bag);
    if (seekExact(key)) out = textOf(db::field(field));
    db::close();
  }
  return out;
}

// Writes on the panel; AFTER places the text that many columns after the last one written.
struct Pen {
  // END is the column past the last write: 18 characters at column 2 leave end 20, and after(3,
  // ...) then writes at column 23.
  int row = 0, end = 0;
  void at(int r, int c, std::string_view t, std::string_view colour) {
    con::say(r, c, t, colour);
    row = r;
    end = c + static_cast<int>(t.size());
  }
  void after(int gap, std::string_view t, std::string_view colour) { at(row, end + gap, t, colour); }
};

// The tag is found in an upper-case copy, so any case matches, but the characters come from the
// original; an absent tag gives "".
std::string after(const std::string& codvarx, const char* tag, std::size_t n) {
  const std::size_t p = xb::upper(codvarx).find(tag);
  if (p == std::string::npos) return {};
  return codvarx.substr(std::min(codvarx.size(), p + std::string(tag).size()), n);
}

// "COSE:" and "VOUCH:" carry the insurer's and the customer's share in the 2nd to 5th
// characters after the tag; a voucher's text wins over the co-insurance's.
std::string copayText(const std::string& codvarx) {
  std::string out;
  // Tags are tried in this order, so when both appear the VOUCH text overwrites the COSE one.
  for (const char* tag : {"COSE:", "VOUCH:"}) {
    if (xb::upper(codvarx).find(tag) == std::string::npos) continue;
    std::string s = after(codvarx, tag, 9);
    // Padding to 9 keeps both substr calls inside the text; "COSE:X5020" reads "Obra Social: 50%
    // Particular: 20".
    s.resize(9, ' ');
    out = "Obra Social: " + s.substr(1, 2) + "%   Particular: " + s.substr(3, 2);
  }
  return out;
}

// "REF:code(divisor)": the stock of the referenced product in whole boxes and in strips,
// the divisor being what one strip is of a box.
std::string equivalentStock(const std::string& codvarx) {
  const auto caller = db::CallerArea::byNumber();
  db::selectAlias(productAlias());
  const std::string order = db::setOrder("codigo");
  // The product area's order and record are saved here and put back at the end, so the panel keeps
  // reading the shown product.
  const long rec = db::recno();
  const std::size_t tag = xb::upper(codvarx).find("REF:") + 4;
  const std::size_t open = codvarx.find('(', tag);
  const std::size_t close = open == std::string::npos ? std::string::npos : codvarx.find(')', open);
  // The code runs from after "REF:" to the "(", or to the end without one; with no "(" the divisor
  // is 0.
  const std::string code = codvarx.substr(tag, open == std::string::npos ? std::string::npos : open - tag);
  const double divisor =
      open == std::string::npos ? 0 : xb::valNumber(codvarx.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
  double boxes = 0, strips = 0;
  if (seekExact(xb::Value::text(xb::strNumber(xb::valNumber(code), 7, 0)))) {
    const double st = number(db::field("ST_REAL"));
    // Boxes are ST_REAL cut toward zero, strips its fraction over the divisor: 3.5 with "(0.5)"
    // gives 3 boxes and 1 strip; a divisor of 0 or a missed code gives 0.
    boxes = static_cast<double>(static_cast<long long>(st));
    strips = divisor != 0 ? (st - boxes) / divisor : 0;
  }
  db::goTo(rec);
  db::setOrder(order);
  return "Stock Eq.: " + xb::alltrim(xb::strNumber(boxes, 5, 0)) + " cajas y " +
         xb::alltrim(xb::strNumber(xb::roundNumber(strips, 0), 4, 0)) + " tiras";
}

std::string code13(const xb::Value& v) {
  if (v.isNumber()) return xb::strNumber(v.num, 13, 0);
  std::string s = xb::alltrim(textOf(v));
  return s.size() < 13 ? std::string(13 - s.size(), ' ') + s : s;
}

struct Looked {
  std::string depto, labora, mono, familia;
  bool lista8 = false;
};

Looked lookUps() {
  Looked l;
  // DEPTO is sought as a 4-character number, through the caller's deptos area when one is open.
  l.depto = xb::upper(xb::alltrim(lookUp("deptos", "deptos", "deptos",
                                         xb::Value::text(xb::strNumber(number(prod("DEPTO")), 4, 0)),
                                         "DESDEPTO", true)));
  {
    // The caller keeps laborats open with its laboratory order.
    const db::CallerArea caller;
    db::selectAlias("laborats");
    // LABORA text is read as a number and sought in 4 characters; a miss leaves the name blank.
    if (seekExact(xb::Value::text(xb::strNumber(xb::valNumber(textOf(prod("LABORA"))), 4, 0))))
      l.labora = textOf(db::field("NOMBRE"));
  }
  l.mono = lookUp("mono", "pepito", "mono1", prod("MONODROGA"), "MONO", false);
  l.familia = lookUp("familias", "pepito", "familia1",
                     xb::Value::text(xb::strNumber(xb::valNumber(textOf(prod("FAMILIA"))), 5, 0)),
                     "NOMBRE", false);
  if (db::fileExists("lista_8.dbf")) {
    const db::CallerArea caller;
    db::selectFree();
    db::use("lista_8");
    attachControlling("lista_8");
    l.lista8 = seekExact(prod("CODIGO2"));
    db::close();
  }
  return l;
}

void drawPanel(const Looked& l, const std::string& ultCpa) {
  drawBox(kPanel, kPanelBox);
  Pen pen;
  const std::string prefijo = textOf(prod("PREFIJO"));
  const std::string psi = textOf(prod("PSI"));
  const std::string vl = textOf(prod("VL"));
  // The controlled-drug label needs PREFIJO "F" and a one-character PSI among the nine codes
  // GET_LISTA4 turns into labels.
  if (psi.size() == 1 && std::string("2346789AS").find(psi[0]) != std::string::npos && prefijo == "F")
    pen.at(10, 2, GET_LISTA4(areaP()), "gr+/r*");
  if (vl == "S") pen.at(10, 25, "(Venta Libre)", "gr+/r*");
  else if (vl == "3") pen.at(10, 25, "(Vta. Bajo Rec. Archivada)", "gr+/r*");
  else if (vl == "4") pen.at(10, 25, "(Vta. Bajo Rec. Oficial)", "gr+/r*");
  // Written where the sale condition goes, so an imported product's label covers it.
  if (textOf(prod("IMPORTADO")) == "S") pen.at(10, 25, "(Importado)", "gr+/r*");
  pen.at(11, 2, xb::alltrim(GEN_DESCX(areaP())), "bg+/bg");
  if (l.lista8) pen.at(10, 63, "(8)", "r/gr*");
  pen.at(11, 63, "(" + prefijo + ")", prefijo == "F" ? "g+/n" : "r+/n");
  pen.at(12, 2, "Monodroga: " + xb::upper(xb::alltrim(l.mono)) + " (" + STR_0(number(prod("MONODROGA")), 5) + ")", "g+/bg");
  pen.at(13, 2, "Familia: " + xb::alltrim(l.familia) + " (" + STR_0(xb::valNumber(textOf(prod("FAMILIA"))), 5) + ")", "g+/bg");
  pen.at(13, 53, "Puntos: " + xb::strNumber(number(prod("ULT_RANK")), 5, 0), "gr+/bg");
  pen.at(14, 2, "Laboratorio: " + xb::alltrim(l.labora) + " (" + STR_0(xb::valNumber(textOf(prod("LABORA"))), 4) + ")", "w+/bg");
  if (tilsen()) pen.after(2, "Vigencia: " + dateText(prod("FEC_VIG")), "w+/bg");
  pen.at(15, 2, "Depto: " + xb::strNumber(number(prod("DEPTO")), 4, 0) + " - " + l.depto, "bg+/bg");
  pen.after(1, xb::cp850("Tamaño: ") + textOf(prod("TAMANO")) + (textOf(prod("ES_UNICO")) == "S" ? " (Es Unico)" : ""), "w+/bg");
  pen.after(1, xb::cp850("Sección: ") + textOf(prod("SECCION")), "w+/bg");
  pen.at(16, 2, "Ult.Vta.: " + dateText(prod("ULT_VTA")), "w+/bg");
  pen.after(3, "Ult.Cmp.: " + ultCpa, "w+/bg");
  const std::string codvarx = textOf(prod("CODVARX"));
  pen.at(17, 2, "Vouchers / Coseguros: " + copayText(codvarx), "w+/bg");
  const std::string potencia = lookUp("upotenci", "upotenci", "upotenc1", prod("COD_POT"), "NOMBRE", false);
  const std::string unidad = lookUp("tipounid", "tipounid", "tipouni1", prod("TIPO_UNI"), "NOMBRE", false);
  pen.at(18, 2, "Potencia: " + xb::alltrim(textOf(prod("POTENCIA"))) + " " + xb::alltrim(potencia) + "    Cantidad: " +
                    xb::strNumber(number(prod("UNIDADES")), 4, 0) + " " + xb::alltrim(unidad), "g+/bg");
  const std::string forma = lookUp("formas", "formas", "formas1", prod("FORMA"), "NOMBRE", true);
  pen.at(19, 2, "Forma: " + xb::alltrim(forma), "g+/bg");
  pen.at(20, 2, "Manual: " + xb::alltrim(xb::strNumber(number(prod("CODIGO2")), 7, 0)), "gr+/bg");
  pen.after(1, "Troquel: " + xb::alltrim(code7(prod("CODIGO"))), "gr+/bg");
  pen.after(1, "Barras: " + code13(prod("CODVAR")), "gr+/bg");
  // This test is case-sensitive, so equivalent stock shows only for an upper-case "REF:" in
  // CODVARX.
  if (codvarx.find("REF:") != std::string::npos) pen.at(21, 2, equivalentStock(codvarx), "r+/bg");
  pen.at(20, 57, "PPed: " + xb::strNumber(number(prod("PUNT_PED")), 3, 0), "b+/bg");
  pen.at(21, 57, "SMin: " + xb::strNumber(number(prod("ST_REPOS")), 3, 0), "b+/bg");
  pen.at(22, 57, "SMax: " + xb::strNumber(number(prod("ST_MAXI")), 3, 0), "b+/bg");
  pen.at(23, 2, xb::cp850("P.Público: ") + xb::strNumber(number(prod("PREC_VTA")), 8, 2) + " (Vig. " + dateText(prod("FEC_ACTU")) + ")", "bg+/bg");
  pen.after(2, "P.Costo: " + xb::strNumber(number(prod("COSTO")), 8, 2), "bg+/bg");
  pen.after(1, "Trz:  " + textOf(prod("TRAZA")) + "/" + textOf(prod("TRAZA_F")), "n/g*");
  pen.at(24, 4, xb::cp850(" <F2> Estadística  <F3> Multidrogas  <F4> ABM  <F1> Alfabeta "), "gr+/bg");
  // Column 51 is where this text falls in the line above (4 plus its 47 preceding characters), so
  // it is repainted in the highlight colour.
  pen.at(24, 51, "<F1> Alfabeta", "r/gr*");
}

// The drug database's page: only an http or https address on the host of the setting.
std::optional<std::string> vademecumPage() {
  std::string base = xb::alltrim(GET_INI(kVademecumSetting, "0", kVademecumDefault));
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string low = xb::lower(base);
  // The scheme matches in any case; HOST is where the host starts, 0 without an http or https
  // scheme.
  std::size_t host = low.rfind("https://", 0) == 0 ? 8 : low.rfind("http://", 0) == 0 ? 7 : 0;
  if (host == 0 || host == base.size()) return std::nullopt;
  for (std::size_t i = host; i < base.size(); ++i) {
    const char c = base[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == ':';
    if (!ok) return std::nullopt;
  }
  return base + kVademecumPath;
}

void openVademecum() {
  if (const double c2 = number(prod("CODIGO2")); !(c2 > 0 && c2 < kDatabaseCodes)) return;
  // The description goes to the clipboard even when the setting is refused and no page opens.
  con::setClipboard(xb::alltrim(textOf(prod("DESCRIPX")).substr(0, 44)));
  if (const auto page = vademecumPage()) xb::platform().shell().open(*page);
}

// The product-maintenance program, started by name with the operator, the profile and the
// product code as its arguments.
void openMaintenance() {
  OpenBox whole(wholeScreen());
  con::tone(3000, 1);
  const std::string perfil = xb::alltrim(host().PERFIL2.text());
  // A blank profile goes as XXX so the profile word is never empty; the operator number is written
  // in 10 characters.
  const std::string params = xb::numberText(xb::Value::number(host().VDDR.num(), 10, 0)) + " " +
                             (perfil.empty() ? "XXX" : host().PERFIL2.text()) + " " + textOf(var("CO"));
  xb::platform().shell().open("artmant32", params);
}

// The panel's rows 11 to 24 on the printer, characters only.
void printPanel() {
  xb::Console& c = xb::console();
  c.setDevice(xb::term::Device::Printer);
  for (int r = kFirstPrintRow; r <= kBottom; ++r) {
    // Each row goes to the next printer line with columns 0 to 79, so the stock box is printed
    // too.
    c.devPos(c.prow() + 1, 0);
    c.devOut(c.screen().rowText(r, 0, 79));
  }
  c.setDevice(xb::term::Device::Screen);
}

void keyLoop() {
  const Host& h = host();
  for (;;) {
    // F1 to F4 are compared with the key codes the host holds; keys not listed below are ignored.
    const int k = con::inkey(-1);
    if (k == h.F2.num()) {
      // F2 and F4 need the task permission and TRABAR false; F3 needs only TRABAR false; F1 and P
      // need neither.
      if (PUEDE(kTaskStatistics) && !trabar()) SPEED2();
    } else if (k == h.F1.num()) {
      openVademecum();
    } else if (k == h.F3.num()) {
      if (!trabar()) GET_MULTI();
    } else if (k == h.F4.num()) {
      if (PUEDE(kTaskMaintenance) && !trabar()) openMaintenance();
    } else if (k == 'P' || k == 'p') {
      printPanel();
    } else if (k == con::key::Esc || k == ' ' || k == con::key::Enter) {
      return;
    }
  }
}
}  // namespace

void SPEED_STAT(xb::Value CO, std::optional<std::string> AREA_P, std::optional<bool> VER_STK) {
  XB_ROUTINE("SPEED_STAT");
  // A cierre_mes setting starting with "..." only warns; the panel still opens.
  if (GET_INI("cierre_mes", "0", "N").rfind("...", 0) == 0)
    CARTEL_3("Cierre Menusal Inconcluso", "Estadistica Posiblemente Mal Generada",
             "Presione Una Tecla Para Continuar!");
  xb::PrivateScope scope;
  // The code in the key form of order codigo, whatever form the caller passed it in.
  const std::string co = codigoKey(CO);
  xb::memvars().makePrivate("CO", xb::Value::text(co));
  xb::memvars().makePrivate("AREA_P", xb::Value::text(AREA_P.value_or("producto")));
  xb::memvars().makePrivate("VER_STK", xb::Value::logical(VER_STK.value_or(true)));
  xb::memvars().makePrivate("TRABAR", xb::Value::logical(false));
  // A code that reads as 0 ends here, after the privates are made but before any table is touched
  // or anything drawn.
  if (xb::valNumber(co) == 0) return;

  const db::CallerArea caller;
  const std::string ultCpa = GET_ULTCPA(xb::Value::text(co));
  {
    db::selectAlias(productAlias());
    const std::string order = db::setOrder("codigo");
    // A miss leaves the product area at end of file, so the panel shows empty fields; the caller's
    // order returns but the record stays on the product.
    seekExact(xb::Value::text(co));
    db::setOrder(order);
  }
  const Looked looked = lookUps();

  // The caller's screen and colour come back however the panel ends.
  OpenBox whole(wholeScreen());
  drawPanel(looked, ultCpa);
  // Without stocks there is no branch box and no command key; only Esc, space or Enter leaves.
  if (VER_STK.value_or(true)) {
    GET_STOCKS();
    keyLoop();
  } else {
    for (int k = 0; k != con::key::Esc && k != ' ' && k != con::key::Enter;) k = con::inkey(-1);
  }
}

void GET_STOCKS() {
  XB_ROUTINE("GET_STOCKS");
  if (!db::fileExists("sucursal.dbf")) return;
  const db::CallerArea caller;
  db::selectFree();
  db::use("sucursal");
  attachControlling("sucursal");
  int n = 0;
  // Branches are counted first to size the box: 3 branches put its top at row 20, their lines at
  // 21 to 23 and the frame bottom at 24.
  for (db::goTop(); !db::eof(); db::skip()) ++n;

  struct Row {
    std::string text, colour;
  };
  std::vector<Row> rows;
  const double own = host().ID_SUC2.num();
  const std::string codigo = code7(prod("CODIGO"));
  const bool consolidated = db::fileExists("CONSOLID.DBF");
  const int sucursal = db::area();
  for (db::goTop(); !db::eof(); db::skip()) {
    const std::string name = xb::upper(textOf(db::field("NOM_CORTO")));
    const double id = number(db::field("ID_SUC"));
    std::string stock = "     0";
    // The own branch's stock is the product record's ST_REAL.
    if (id == own) {
      rows.push_back({name + " " + xb::strNumber(number(prod("ST_REAL")), 6, 0), "g+/bg"});
      continue;
    }
    // With CONSOLID.DBF every other branch is sought by code7 and the branch id in 2 characters: "
    // 12345" and branch 3 give "  12345 3".
    if (consolidated) {
      db::selectFree();
      if (!db::tryUse("consolid")) {
        // On a failed open sucursal is closed, TRABAR set and no box drawn, so the lines read so
        // far are dropped.
        CARTEL_1("Lo Siento, No Se Puede Abrir Consolid.dbf!");
        db::select(sucursal);
        db::close();
        var("TRABAR") = xb::Value::logical(true);
        return;
      }
      attachControlling("consolid");
      if (seekExact(xb::Value::text(codigo + xb::strNumber(id, 2, 0))))
        stock = xb::strNumber(number(db::field("ST_REAL")), 6, 0);
      db::close();
    } else if (const auto path = branchTable(textOf(db::field("DIRECTORIO")))) {
      db::selectFree();
      db::use(*path, "ctrl_" + std::to_string(rows.size() + 1));
      attachControlling(xb::path::replaceExtension(*path, ".cdx"));
      db::setOrder("codigo");
      if (seekExact(xb::Value::text(codigo))) stock = xb::strNumber(number(db::field("ST_REAL")), 6, 0);
      db::close();
    }
    // Back to sucursal before the loop skips, since the branch table's area was just closed.
    db::select(sucursal);
    rows.push_back({name + " " + stock, "w+/bg"});
  }
  db::close();

  const Box stocks{kStocksBottom - 1 - n, kStocksLeft, kStocksBottom, kStocksRight};
  drawBox("gr+/bg", stocks);
  con::say(stocks.top, kStocksLeft + 2, " Stocks ");
  for (int r = 1; r <= n; ++r) con::say(stocks.top + r, kStocksLeft + 1, rows[r - 1].text, rows[r - 1].colour);
}

void GET_MULTI() {
  XB_ROUTINE("GET_MULTI");
  OpenBox whole(wholeScreen());
  const xb::Value codigo2 = prod("CODIGO2");
  db::selectFree();
  db::use("nuevadro");
  attachControlling("nuevadro");
  const int nuevadro = db::area();
  db::selectFree();
  db::use("multidro");
  attachControlling("multidro");
  const int multidro = db::area();
  // The relation from MONODROGA into nuevadro lets each multidro line read its NOMBRE from
  // nuevadro.
  db::clearRelations(db::area());
  db::setRelation("MONODROGA", nuevadro);
  std::vector<std::string> names;
  // db::seek follows the global soft-seek switch, which GET_ULTCPA turns on; the REGISTRO test
  // stops the walk when it lands on another product's lines.
  db::seek(codigo2);
  while (!db::eof() && number(db::field("REGISTRO")) == number(codigo2) && names.size() < kMaxMulti) {
    names.push_back(textOf(db::field("NUEVADRO", "NOMBRE")));
    db::skip();
  }
  std::sort(names.begin(), names.end());

  con::setColor(host().NORMAL.text());
  con::clear(1, 0, 24, con::maxCol());
  con::say(1, 32, "Multidrogas", "gr+/b");
  int num = 0;
  for (const std::string& name : names) {
    if (xb::alltrim(name).empty()) continue;
    ++num;
    // Blank names take no number; numbers 1 to 22 fill rows 2 to 23 at column 6, later ones
    // restart at row 2 in column 46: 30 goes to row 9.
    const int row = num <= 22 ? num + 1 : num - 21;
    const int col = num <= 22 ? 6 : 46;
    if (row <= con::maxRow()) con::say(row, col, xb::strNumber(num, 2, 0) + " " + name);
  }
  db::select(nuevadro);
  db::close();
  db::select(multidro);
  db::close();
  TECLA_N();
}

std::string GET_ULTCPA(xb::Value CO2) {
  XB_ROUTINE("GET_ULTCPA");
  std::string out = kNoPurchase;
  const db::CallerArea caller;
  db::selectFree();
  db::use("compras");
  attachControlling("compras3");
  xb::rt().set.softseek = true;
  const std::string key = codigoKey(CO2);
  // On a hit the walk passes the product's last line, then steps back to it, or to the last record
  // when the table ends first.
  if (db::seek(xb::Value::text(key))) {
    while (!db::eof() && textOf(db::field("CODIGO")) == key) db::skip();
    if (db::eof()) db::goBottom();
    else db::skip(-1);
    // Back through the product's lines, latest first; the walk ends at the first line.
    while (textOf(db::field("CODIGO")) == key) {
      // The latest line with a positive quantity and HORA not kNotCounted wins, written as date, "
      // a ", provider and rounded quantity with U: 11.6 gives 12U.
      if (number(db::field("CANTIDAD")) > 0 && textOf(db::field("HORA")) != kNotCounted) {
        out = dateText(db::field("FECHA")) + " a " + xb::upper(xb::alltrim(textOf(db::field("COD_PROV")))) + " " +
              xb::numberText(xb::Value::number(xb::roundNumber(number(db::field("CANTIDAD")), 0), 10, 0)) + "U";
        break;
      }
      db::skip(-1);
      // Stepping back from the first record sets BOF and ends the walk.
      if (db::bof()) break;
    }
  }
  db::close();
  return out;
}

std::string GET_LISTA4(std::optional<std::string> CUAL) {
  XB_ROUTINE("GET_LISTA4");
  // A missing or blank alias reads the producto area; PSI must equal one of the nine codes
  // exactly, else "" is returned.
  const std::string alias = CUAL && !xb::alltrim(*CUAL).empty() ? xb::alltrim(*CUAL) : "producto";
  const xb::Value psi = db::field(alias, "PSI");
  static const std::pair<const char*, const char*> kLabels[] = {
      {"2", "(Psicotrópico II)"},    {"3", "(Psicotrópico III)"},  {"4", "(Psicotrópico IV)"},
      {"6", "(Estupefaciente I)"},   {"7", "(Estupefaciente II)"}, {"8", "(Estupefaciente III)"},
      {"9", "(Succinilcolina)"},     {"A", "(Venta Vigilada)"},    {"S", "(Psicotrópico)"}};
  for (const auto& [code, label] : kLabels)
    if (textOf(psi) == code) return xb::cp850(label);
  return {};
}

}  // namespace tolvo
