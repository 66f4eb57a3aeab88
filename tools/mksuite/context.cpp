// The generator context: the seeded random helpers and the table writers, on xbase/table.
#include <cmath>
#include <fstream>
#include <unordered_map>

#include "tools/mksuite/suite.h"
#include "xbase/core/error.h"
#include "xbase/core/numeric.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"

namespace mksuite {

int Context::randInt(int lo, int hi) {
  // Our own mapping of the engine's bits, so that the same seed gives the same data with
  // any standard library.
  const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
  return lo + static_cast<int>(rng() % span);
}

double Context::amount(double lo, double hi) {
  const double unit = static_cast<double>(rng() >> 11) * (1.0 / 9007199254740992.0);
  return xb::roundNumber(lo + (hi - lo) * unit, 2);
}

bool Context::chance(double p) { return static_cast<double>(rng() >> 11) * (1.0 / 9007199254740992.0) < p; }

namespace {

// main() works inside the directory being built, so tables go by bare name as the suite's
// programs open them.
std::string pathOf(const Context&, const std::string& name) { return name; }

class AreaWriter : public TableWriter {
 public:
  AreaWriter(const std::string& path) {
    area_ = xb::useArea(path, {}, /*shared=*/false, /*newArea=*/true);
    if (area_ == 0) throw xb::Error("MKSUITE", xb::eg::Open, 1001, "Open error", {}, path);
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
  const Pos& at(std::string_view field) {
    std::string up(field);
    for (char& c : up)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    auto it = pos_.find(up);
    if (it == pos_.end()) throw xb::Error("MKSUITE", xb::eg::NoVar, 1003, "No such field", up);
    return it->second;
  }
  int area_ = 0;
  std::unordered_map<std::string, Pos> pos_;
};

}  // namespace

std::unique_ptr<TableWriter> Context::createTable(const std::string& table, const Structure& structure) {
  std::vector<xb::FieldSpec> specs;
  for (const auto& f : structure) specs.push_back({f.name, f.type, f.len, f.dec});
  const std::string path = pathOf(*this, table);
  xb::fileErase(path + ".cdx");
  xb::dbCreate(path, specs);
  return std::make_unique<AreaWriter>(path);
}

void Context::indexBag(const std::string& table, const std::string& bag, const std::vector<TagDef>& tags) {
  const std::string path = pathOf(*this, table);
  const std::string bagPath = pathOf(*this, bag);
  const int n = xb::useArea(path, {}, /*shared=*/false, /*newArea=*/true);
  if (n == 0) throw xb::Error("MKSUITE", xb::eg::Open, 1001, "Open error", {}, path);
  if (bag != table) xb::fileErase(bagPath + ".cdx");
  auto& a = xb::area(n);
  for (const auto& t : tags) a.indexOn(t.key, t.name, bagPath, t.forCond);
  a.close();
}

void Context::writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw xb::Error("MKSUITE", xb::eg::Write, 0, "Write error", {}, (dir / name).string());
}

}  // namespace mksuite
