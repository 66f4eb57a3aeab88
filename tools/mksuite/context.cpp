// The generator context: the seeded random helpers and the table writers, on xbase/table.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <unordered_map>

#include "tools/mksuite/lookups.h"
#include "tools/mksuite/productos.h"
#include "tools/mksuite/suite.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"

namespace mksuite {

// Inclusive range from lo to hi: randInt(1, 4) takes rng() % 4, which lies in 0..3, and returns a
// value in 1..4.
int Context::randInt(int lo, int hi) {
  // Our own mapping of the engine's bits, so that the same seed gives the same data with
  // any standard library.
  const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
  return lo + static_cast<int>(rng() % span);
}

double Context::amount(double lo, double hi) {
  // The draw shifted right by 11 bits, divided by 2^53, gives a uniform value in [0, 1), and the
  // result is rounded to cents. For example, unit 0.25 with bounds 2000 and 400000 gives
  // 101500.00.
  const double unit = static_cast<double>(rng() >> 11) * (1.0 / 9007199254740992.0);
  return xb::roundNumber(lo + (hi - lo) * unit, 2);
}

// Uses the same [0, 1) unit as amount, so p <= 0 never succeeds and p >= 1 always does.
bool Context::chance(double p) { return static_cast<double>(rng() >> 11) * (1.0 / 9007199254740992.0) < p; }

// One 16-bit counter per product per day in [firstDay, endDay), laid out product-major. An endDay
// before firstDay leaves zero days, and every count starts at 0.
void DailySales::reset(std::size_t products, int32_t firstDay, int32_t endDay) {
  firstDay_ = firstDay;
  days_ = std::max(0, endDay - firstDay);
  quantity_.assign(products * static_cast<std::size_t>(days_), 0);
}

// Product and day must lie within the ranges given to reset. The sum saturates at 65535: 65530
// plus 10 stays 65535.
void DailySales::add(std::size_t product, int32_t day, int quantity) {
  uint16_t& q = quantity_[product * static_cast<std::size_t>(days_) + static_cast<std::size_t>(day - firstDay_)];
  q = static_cast<uint16_t>(std::min(65535, q + quantity));
}

// A day outside the stored range reads as 0.
int DailySales::on(std::size_t product, int32_t day) const {
  if (day < firstDay_ || day >= firstDay_ + days_) return 0;
  return quantity_[product * static_cast<std::size_t>(days_) + static_cast<std::size_t>(day - firstDay_)];
}

// Covers the half-open span [from, to), clipped to the stored days.
int DailySales::between(std::size_t product, int32_t from, int32_t to) const {
  int sum = 0;
  for (int32_t d = std::max(from, firstDay_); d < std::min(to, firstDay_ + days_); ++d) sum += on(product, d);
  return sum;
}

// Scans backwards from the last stored day, so it returns the latest day with a positive count, or
// 0 when there is none.
int32_t DailySales::lastDay(std::size_t product) const {
  for (int32_t d = firstDay_ + days_ - 1; d >= firstDay_; --d)
    if (on(product, d) > 0) return d;
  return 0;
}

// Month and two-digit year: a day in March 2024 gives "0324".
std::string mmyy(int32_t day) {
  const xb::Ymd f = xb::ymdFromJulian(day);
  char b[32];
  std::snprintf(b, sizeof b, "%02d%02d", f.m, f.y % 100);
  return b;
}

// First day of the month that lies MONTHS before DAY's month. From February, 3 back gives m = -1,
// which wraps to November 1 of the previous year.
int32_t monthsBack(int32_t day, int months) {
  const xb::Ymd f = xb::ymdFromJulian(day);
  int y = f.y, m = f.m - months;
  while (m <= 0) {
    m += 12;
    --y;
  }
  return xb::julianFromYmd(y, m, 1);
}

namespace {

// main() works inside the directory being built, so tables go by bare name as the suite's
// programs open them.
std::string pathOf(const Context&, const std::string& name) { return name; }

// Opens the table exclusively in a new area and maps each field name to its position, length and
// decimals. The set calls write into the current record, so append must come first. close can be
// called more than once, and the destructor closes while swallowing errors.
class AreaWriter : public TableWriter {
 public:
  AreaWriter(const std::string& path) : table_(path) {
    area_ = xb::useArea(path, {}, /*shared=*/false, /*newArea=*/true);
    // Area 0 means the open failed, and it is reported as the table being held elsewhere.
    if (area_ == 0) throw xb::heldElsewhere(path + ".dbf");
    auto& a = xb::area(area_);
    for (int i = 1; i <= a.fieldCount(); ++i) {
      const auto& info = a.fieldInfo(i);
      pos_[info.name] = Pos{i, info.len, info.dec};
    }
  }
  ~AreaWriter() override {
    try {
      close();
    } catch (...) {
    }
  }
  void append() override { xb::area(area_).appendBlank(); }
  void set(std::string_view field, std::string_view text) override {
    xb::area(area_).put(at(field).pos, xb::Value::text(text));
  }
  void set(std::string_view field, double number) override {
    const Pos& p = at(field);
    // Numbers take the field's own length and decimals.
    xb::area(area_).put(p.pos, xb::Value::number(number, p.len, p.dec));
  }
  void setDate(std::string_view field, int32_t julian) override {
    xb::area(area_).put(at(field).pos, xb::Value::date(julian));
  }
  void setLogical(std::string_view field, bool value) override {
    xb::area(area_).put(at(field).pos, xb::Value::logical(value));
  }
  void close() override {
    if (area_ == 0) return;
    xb::area(area_).close();
    area_ = 0;
  }

 private:
  struct Pos {
    int pos;
    int len;
    int dec;
  };
  // Names match case-insensitively by upper-casing ASCII letters. An unknown name throws noField
  // with the table's name.
  const Pos& at(std::string_view field) {
    std::string up(field);
    for (char& c : up)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    auto it = pos_.find(up);
    if (it == pos_.end()) throw xb::noField(up, table_);
    return it->second;
  }
  std::string table_;
  int area_ = 0;
  std::unordered_map<std::string, Pos> pos_;
};

}  // namespace

std::vector<xb::FieldSpec> fieldSpecs(const Structure& structure) {
  std::vector<xb::FieldSpec> specs;
  for (const auto& f : structure) specs.push_back({f.name, f.type, f.len, f.dec});
  return specs;
}

// Any .cdx with the table's name is erased before the table is created, so the new table starts
// with no bag.
std::unique_ptr<TableWriter> Context::createTable(const std::string& table, const Structure& structure) {
  const std::string path = pathOf(*this, table);
  xb::fileErase(path + ".cdx");
  xb::dbCreate(path, fieldSpecs(structure));
  return std::make_unique<AreaWriter>(path);
}

void Context::indexBag(const std::string& table, const std::string& bag, const std::vector<TagDef>& tags) {
  const std::string path = pathOf(*this, table);
  const std::string bagPath = pathOf(*this, bag);
  const int n = xb::useArea(path, {}, /*shared=*/false, /*newArea=*/true);
  if (n == 0) throw xb::heldElsewhere(path + ".dbf");
  // A bag named after the table was already erased by createTable. Any other bag is erased here,
  // so only the tags listed below end up in it.
  if (bag != table) xb::fileErase(bagPath + ".cdx");
  auto& a = xb::area(n);
  for (const auto& t : tags) a.indexOn(t.key, t.name, bagPath, t.forCond);
  a.close();
}

// Written in binary and truncated inside ctx.dir. A failure when opening, or one found after
// closing, throws with errno.
void Context::writeFile(const std::string& name, std::string_view bytes) {
  const std::string path = (dir / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw xb::fileCreateError(path, errno);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw xb::fileWriteError(path, errno);
}

void genPharmacy(Context& ctx) {
  // Seeded once, after which every generator draws from the same stream in this fixed order.
  // Reordering the calls, or changing how many values one draws, changes the data of every later
  // table for the same seed.
  ctx.rng.seed(ctx.seed);
  genMaster(ctx);
  genInterface(ctx);
  genSales(ctx);
  genPurchases(ctx);
  genClaims(ctx);
  genKestrum(ctx);
  genCustomers(ctx);
  genProductPanel(ctx);
  genLookups(ctx);
}

}  // namespace mksuite
