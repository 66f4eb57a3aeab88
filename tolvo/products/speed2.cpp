// SPEED2: the sales statistics of one product over the product panel: the annual table of
// each branch (or of the pharmacy alone) and the strip of the last fifteen days.
#include <string>
#include <vector>

#include "tolvo/base/box.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/consola.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/fecha.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/bind/platform.h"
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
#include "xbase/table/memfile.h"
#include "xbase/table/path.h"

namespace tolvo {

namespace {
constexpr int kMonths = 12;         // CUANTOS
constexpr int kCells = 15;          // 12 months, this month, the average, the label
constexpr int kCurrent = 13, kAverage = 14, kLabel = 15;
constexpr int kDays = 15;
constexpr int kMaxRowsIn25 = 17;    // more branches than this need the 30-row screen
constexpr const char* kBox = "w+/b";
constexpr const char* kTitle = "gr+/b";
constexpr char kLine = '\xB3';      // the vertical line of code page 850
constexpr const char* kOwnMark = "[";
constexpr Box kDailyBox{0, 0, 3, 79};
constexpr int kAnnualTop = 4;

xb::Value& var(const char* name) { return HostVar(name).ref(); }
double number(const xb::Value& v) { return numberOf(v); }

xb::Value& cell(int row, int c) { return (*(*var("VECTOR_V").arr)[row - 1].arr)[c - 1]; }

xb::Value newRow() {
  xb::Array r(kCells, xb::Value::integer(0));
  r[kLabel - 1] = xb::Value::text("");
  return xb::Value::array(std::move(r));
}

// One more row of the matrix, filled by FILL; returns its number.
template <class Fill>
int addRow(Fill fill) {
  xb::Value& v = var("VECTOR_V");
  v.arr->push_back(newRow());
  const int ns = static_cast<int>(v.arr->size());
  xb::memvars().assign("NS", xb::Value::integer(ns));
  fill(ns);
  GET_PRO();
  return ns;
}

int branchCount() {
  if (!db::fileExists("sucursal.dbf") || tilsen()) return 1;
  const db::CallerArea caller;
  db::selectFree();
  db::use("sucursal");
  const int n = static_cast<int>(db::lastRec());
  db::close();
  return n;
}

// One row per branch, in the order of bag sucursal.
void branchRows() {
  const db::CallerArea caller;
  db::selectFree();
  db::use("sucursal");
  attachControlling("sucursal");
  const double own = host().ID_SUC2.num();
  for (db::goTop(); !db::eof(); db::skip()) {
    addRow([&](int ns) {
      for (int m = 1; m <= kMonths; ++m) cell(ns, m) = GET_VENXSUC("ant_" + std::to_string(m));
      cell(ns, kCurrent) = GET_VENXSUC("ventas_mes");
      std::string label = xb::upper(db::field("NOM_CORTO").str);
      if (number(db::field("ID_SUC")) == own) label.insert(0, kOwnMark);
      cell(ns, kLabel) = xb::Value::text(label);
    });
  }
  db::close();
}

void singleRow() {
  addRow([&](int ns) {
    for (int m = 1; m <= kMonths; ++m) cell(ns, m) = productField("ANT_" + std::to_string(m));
    cell(ns, kCurrent) = productField("VENTAS_MES");
    cell(ns, kLabel) = xb::Value::text("UNI");
  });
}

void totalRow(int n) {
  xb::Value& v = var("VECTOR_V");
  v.arr->push_back(newRow());
  const int t = n + 1;
  for (int c = 1; c <= kAverage; ++c) {
    double sum = 0;
    for (int r = 1; r <= n; ++r) sum += number(cell(r, c));
    cell(t, c) = xb::Value::decimal(sum, 2);
  }
  cell(t, kLabel) = xb::Value::text("%TOTAL");
}

// The business date moved back MONTHS months, the day kept where the month has it and
// moved to the month's last day where it has not.
int32_t addMonths(int32_t day, int months) {
  const xb::Ymd f = xb::ymdFromJulian(day);
  int y = f.y, m = f.m - months;
  while (m <= 0) {
    m += 12;
    --y;
  }
  int d = f.d;
  while (d > 28 && xb::julianFromYmd(y, m, d) == 0) --d;
  return xb::julianFromYmd(y, m, d);
}

std::vector<std::string> headings() {
  std::vector<std::string> h;
  for (int i = 1; i <= kMonths; ++i)
    h.push_back(CALC_MES(xb::Value::date(addMonths(DATE1().jd, i)), "C"));
  h.push_back("Este");
  h.push_back("Prom");
  return h;
}

// Writes TEXT where the previous write ended.
void put(std::string_view text, std::string_view colour) {
  con::say(con::row(), con::col(), text, colour);
}

// SWITCHED: the screen was made 80x30 for the box, which then runs to its last row;
// otherwise the box ends below the total row (past the last row of the screen, for more
// branches than it holds: what falls below is not drawn).
void drawAnnual(int n, bool switched) {
  const int bottom = switched ? 29 : n + 7;
  drawBox(kBox, {kAnnualTop, 0, bottom, 79});
  con::say(4, 30, xb::cp850(" Estadística Anual "), kTitle);
  const std::string line(1, kLine);

  const std::vector<std::string> h = headings();
  con::setPos(5, 1);
  for (int i = kMonths; i >= 1; --i) put(h[i - 1] + line, kBox);
  put("Prom" + line, kBox);
  put("Este" + line, kBox);

  for (int r = 1; r <= n + 1; ++r) {
    const int screenRow = 5 + r;
    if (screenRow > con::maxRow()) break;  // below the last row: not drawn
    const bool total = r == n + 1;
    auto figure = [&](int c, const char* colour) {
      put(xb::strNumber(number(cell(r, c)), 4, 0), total ? "r+/w" : colour);
      put(line, kBox);
    };
    con::setPos(screenRow, 1);
    for (int c = kMonths; c >= 1; --c) figure(c, "w+/b");
    figure(kAverage, "gr+/b");
    figure(kCurrent, "g+/b");
    const std::string label = cell(r, kLabel).str;
    if (total) con::say(screenRow, 72, label.substr(1), "r+/w");
    else if (label.rfind(kOwnMark, 0) == 0) con::say(screenRow, 73, label.substr(1), "g+/n");
    else con::say(screenRow, 71, "  " + label, kBox);
  }
}

std::vector<double> dailyFigures(const std::string& co) {
  std::vector<double> q(kDays + 1, 0);
  db::selectFree();
  db::use("day_stat");
  attachControlling("day_stat");
  xb::rt().set.softseek = false;
  for (int i = 1; i <= kDays; ++i) {
    const std::string key = co + xb::dtos(DATE1().jd - i);
    if (db::seek(xb::Value::text(key))) q[i] = number(db::field("CANTID"));
  }
  db::close();
  return q;
}

void drawDaily(const std::vector<double>& q) {
  const int32_t today = DATE1().jd;
  drawBox(kBox, kDailyBox);
  if (dailyUpTo(today) < today) {
    con::say(0, 15, xb::cp850(" Estadística Diaria "), kTitle);
    put("No", "gr+*/b");
    put(xb::cp850(" Actualizada,  Vea Opción 3,F "), kTitle);
  } else {
    con::say(0, 29, xb::cp850(" Estadística Diaria "), kTitle);
  }
  const std::string line(1, kLine);
  con::setPos(1, 2);
  for (int i = kDays; i >= 1; --i)
    put(xb::strNumber(xb::ymdFromJulian(DATE1().jd - i).d, 4, 0) + (i > 1 ? line : ""), kBox);
  con::setPos(2, 2);
  for (int i = kDays; i >= 1; --i) {
    put(xb::strNumber(q[i], 4, 0), kTitle);
    if (i > 1) put(line, kBox);
  }
}
}  // namespace

int32_t dailyUpTo(int32_t today) {
  const int32_t yesterday = today - 1;
  if (!db::fileExists("diaria.mem")) return yesterday;
  // Only DIARIA is taken from the suite's memory file, into a variable of our own: the file
  // also carries the operator's variables, which must not reach the program.
  xb::PrivateScope scope;
  xb::memvars().makePrivate("DIARIA", xb::Value::nil());
  try {
    xb::restoreMemvarsNamed("diaria.mem", {"DIARIA"});
  } catch (const xb::Error&) {
    return yesterday;  // a damaged file says nothing about the statistics
  }
  const xb::Value& d = HostVar("DIARIA").ref();
  return d.isDate() && d.jd != 0 ? d.jd : yesterday;
}

void SPEED2() {
  XB_ROUTINE("SPEED2");
  // The panel under the statistics comes back however they end; the screen is back at 25
  // rows before it does.
  OpenBox whole(wholeScreen());
  const std::string co = codigoKey(var("CO"));
  xb::PrivateScope scope;
  xb::memvars().makePrivate("VECTOR_V", xb::Value::array());
  xb::memvars().makePrivate("NS", xb::Value::integer(0));
  xb::memvars().makePrivate("CUANTOS", xb::Value::integer(kMonths));

  if (branchCount() > 1) branchRows();
  else singleRow();
  const int n = static_cast<int>(var("VECTOR_V").arr->size());
  totalRow(n);

  // Only a screen of 25 rows is switched, and only the switch made here is undone: a
  // caller already at 30 rows keeps them.
  const bool big = n > kMaxRowsIn25;
  bool switched = false;
  if (big && con::maxRow() + 1 == 25) {
    MODO_PANT("80x30");
    switched = true;
  }
  drawAnnual(n, switched);
  drawDaily(dailyFigures(co));
  TECLA_N();
  if (switched) MODO_PANT("80x25");
}

xb::Value GET_VENXSUC(std::string COLUMNA) {
  XB_ROUTINE("GET_VENXSUC");
  const db::CallerArea branch;
  const double idSuc = number(db::field("ID_SUC"));
  xb::Value result = xb::Value::integer(0);
  if (idSuc == host().ID_SUC2.num()) return productField(COLUMNA);

  const std::string codigo = code7(productField("CODIGO"));
  if (db::fileExists("CONSOLID.DBF")) {
    // The consolidated table is the only source for the other branches when it exists.
    db::selectFree();
    db::use("consolid");
    attachControlling("consolid");
    if (seekExact(xb::Value::text(codigo + xb::strNumber(idSuc, 2, 0)))) result = db::field(COLUMNA);
    db::close();
  } else if (const auto path = branchTable(db::field("DIRECTORIO").str)) {
    db::selectFree();
    db::use(*path, "ctrl_" + xb::numberText(xb::Value::number(idSuc, 2, 0)));
    attachControlling(xb::path::replaceExtension(*path, ".cdx"));
    db::setOrder("codigo");
    if (seekExact(xb::Value::text(codigo))) result = db::field(COLUMNA);
    db::close();
  }
  return result;
}

std::optional<std::string> branchTable(const std::string& directorio) {
  const std::string dir = xb::alltrim(directorio);
  if (dir.empty()) return std::nullopt;
  std::optional<std::string> path = xb::path::configuredFile(dir, ".dbf");
  if (!path || !xb::path::exists(*path)) return std::nullopt;
  return path;
}

}  // namespace tolvo
