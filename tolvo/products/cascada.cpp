// CASCADA: a product's new code carried into the tables that keep it by code. Other
// workstations go on selling and buying meanwhile, so each record is locked only while its
// code is rewritten, and the rewrite goes through the work area so that every bag attached
// to the table keeps its keys.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tolvo/base/box.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/fecha.h"
#include "tolvo/base/bind/platform.h"
#include "tolvo/products/products.h"
#include "tolvo/products/tablas.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/core/text.h"
#include "xbase/platform/callstack.h"

namespace tolvo {

namespace {
constexpr Box kNotice{10, 20, 12, 60};
constexpr int kMsgRow = 11, kMsgCol = 22;
constexpr int kMonths = 6;
constexpr std::size_t kKeyWidth = 7;
// A sale or purchase item that another workstation holds is tried again at once a few
// times, then every tenth of a second until it is free: the item is never skipped.
constexpr int kQuickTries = 4;
constexpr double kLockPause = 0.1;

void notice(OpenBox& box, const char* utf8) {
  box.draw(con::color());  // in the caller's colour
  con::say(kMsgRow, kMsgCol, xb::cp850(utf8));
}

// Whether the record just locked still carries the old code. A granted lock reads the
// record again, so this is the code on the file, not the one the seek saw before another
// workstation let the record go: a newer code written there is left as it is.
bool stillOld(const std::string& oldKey) {
  const xb::Value codigo = db::field("CODIGO");
  return codigo.isText() && xb::rtrimView(codigo.str) == oldKey;
}

// The seek finds the next record of the old code each time, because the one just taken has
// left the old key: rewritten here, or given another code by the workstation that held it.
// Another workstation may also write the old code back onto an item already rewritten (a
// program that waited for that record's lock, or a CASCADA carrying the code the other way):
// the seek then finds that item again, holding the old code, and it is rewritten again, for
// no item may keep the old code. What is damage is a record the seek finds by the old key
// while, locked here so that nobody can change it, it holds another code: the bag does not
// follow CODIGO and would hand the same record back for ever.
class Walk {
 public:
  Walk(std::string table, std::string bag, const std::string& oldKey)
      : table_(std::move(table)), bag_(std::move(bag)), oldKey_(oldKey) {}
  // The next record of the old code, sought again; false when none is left.
  bool next() { return db::seek(xb::Value::text(oldKey_)); }
  // The current record is locked and holds the old code: it is about to be rewritten. A
  // record given the old code back more often than any workstation would do it stops the
  // change with a lock error naming the table instead of rewriting it for ever.
  void rewriting() {
    if (++rewrites_[db::recno()] > kMostRewrites) throw xb::lockError(table_);
  }
  // The current record is locked but holds another code: a workstation changed it after the
  // seek saw it. Sought again while the lock keeps the record as it is, it must not be
  // found: when it is, the bag is damaged.
  void changedElsewhere() {
    const long recno = db::recno();
    if (db::seek(xb::Value::text(oldKey_)) && db::recno() == recno) throw xb::corruption(bag_ + ".cdx", "CODIGO");
  }

 private:
  // Times one record may be found holding the old code again within one call.
  static constexpr int kMostRewrites = 100;
  std::string table_, bag_;
  const std::string& oldKey_;
  std::unordered_map<long, int> rewrites_;
};

// Every item of the old code gets the new one. A refused lock is tried again on the record
// the seek finds again, so that an item whose code another workstation changed while it
// held it is left with that newer code.
void rewriteEvery(int area, const std::string& table, const std::string& bag, const std::string& oldKey,
                  const std::string& newKey) {
  db::select(area);
  Walk walk(table, bag, oldKey);
  long refused = 0;
  int tries = 0;
  while (walk.next()) {
    if (!db::rlock()) {
      if (db::recno() != refused) tries = 0;
      refused = db::recno();
      if (++tries >= kQuickTries) plat::sleepSeconds(kLockPause);
      continue;
    }
    if (stillOld(oldKey)) {
      walk.rewriting();
      db::replace("CODIGO", xb::Value::text(newKey));
    } else {
      walk.changedElsewhere();
    }
    db::unlock();
  }
}

// A month's table keeps one record per product: the first record of the old code is
// rewritten, and one another workstation holds keeps the old code for that month.
void rewriteFirst(int area, const std::string& table, const std::string& bag, const std::string& oldKey,
                  const std::string& newKey) {
  db::select(area);
  Walk walk(table, bag, oldKey);
  while (walk.next() && db::rlock()) {
    const bool old = stillOld(oldKey);
    if (old) {
      walk.rewriting();
      db::replace("CODIGO", xb::Value::text(newKey));
    } else {
      walk.changedElsewhere();
    }
    db::unlock();
    if (old) return;
  }
}

struct Month {
  std::string table;  // MEF_mmyy.DBF
  std::string bag;    // COF_mmyy
};

// The six statistics tables of the months before the business month, newest first.
std::vector<Month> statisticMonths() {
  const xb::Ymd today = xb::ymdFromJulian(DATE1().jd);
  std::vector<Month> out;
  int y = today.y, m = today.m;
  for (int i = 1; i <= kMonths; ++i) {
    if (--m == 0) {
      m = 12;
      --y;
    }
    char mmyy[32];
    std::snprintf(mmyy, sizeof mmyy, "%02d%02d", m, ((y % 100) + 100) % 100);
    out.push_back({std::string("MEF_") + mmyy + ".DBF", std::string("COF_") + mmyy});
  }
  return out;
}

// The work areas CASCADA opens, each table with its bag. All of them open before the first
// record is rewritten, so that a table another workstation holds stops the change before
// it begins, never half-way through a product's history. They are closed again however
// the routine ends, and the caller's area is selected again.
class Tables {
 public:
  Tables() = default;
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;
  ~Tables() {
    xb::deferFailures([this] {
      for (auto it = areas_.rbegin(); it != areas_.rend(); ++it) {
        db::select(*it);
        db::close();
      }
      if (!areas_.empty()) db::select(areas_.front());
    });
  }
  // Opens TABLE with BAG in the lowest free area (stopping with the open error that names
  // the table when it cannot be opened) and returns the area.
  int open(const std::string& table, const std::string& bag) {
    db::selectFree();
    areas_.push_back(db::area());
    db::use(table);
    attachControlling(bag);
    return areas_.back();
  }

 private:
  const db::CallerArea caller_;  // selected again last, once every area is closed
  std::vector<int> areas_;
};

// A product code is a whole number the seven-character key can hold: a longer one would be
// written as asterisks, one with decimals rounded into another product's, a negative one
// is no product's. Given as text, it is one to seven digits and nothing else once the
// blanks at both ends are gone (the key form itself has its blanks on the left): a text
// that only begins with a number names no product.
std::optional<double> codeNumber(const xb::Value& code) {
  constexpr double kHighestCode = 9999999;
  double n = 0;
  if (code.isNumber()) {
    n = code.num;
  } else if (code.isText()) {
    const std::string_view digits = xb::alltrimView(code.str);
    if (digits.empty() || digits.size() > kKeyWidth ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    n = xb::valNumber(digits);
  } else {
    return std::nullopt;
  }
  if (n < 1 || n > kHighestCode || n != std::floor(n)) return std::nullopt;
  return n;
}
}  // namespace

std::string codigoKey(const xb::Value& code) {
  return xb::strNumber(code.isNumber() ? code.num : code.isText() ? xb::valNumber(code.str) : 0, 7, 0);
}

void CASCADA(xb::Value CO_VIEJO, xb::Value CO_NUEVO) {
  XB_ROUTINE("CASCADA");
  // A blank or zero code would rewrite every item without a product, a code that does not
  // fit the key would leave items no later call can carry back, a code shorter than the
  // key would be sought as the start of longer ones, and two equal codes would find the
  // rewritten items again for ever: both codes must fit and go to the key's form first.
  const std::optional<double> viejo = codeNumber(CO_VIEJO), nuevo = codeNumber(CO_NUEVO);
  if (!viejo || !nuevo) return;
  const std::string oldKey = xb::strNumber(*viejo, 7, 0), newKey = xb::strNumber(*nuevo, 7, 0);
  if (oldKey == newKey) return;

  Tables tables;
  OpenBox box(kNotice);
  notice(box, "Actualizando Compitem!!!");
  const int items = tables.open("compitem", "compite3");
  const int purchases = tables.open("compras", "compras3");
  std::vector<std::pair<int, Month>> months;
  for (const Month& mes : statisticMonths())
    if (db::fileExists(mes.table)) months.emplace_back(tables.open(mes.table, mes.bag), mes);

  rewriteEvery(items, "compitem.dbf", "compite3", oldKey, newKey);
  notice(box, "Actualizando Compras!!!");
  rewriteEvery(purchases, "compras.dbf", "compras3", oldKey, newKey);
  notice(box, "Actualizando Estadística!!!");
  for (const auto& [area, mes] : months) rewriteFirst(area, mes.table, mes.bag, oldKey, newKey);
  box.close();
}

}  // namespace tolvo
