// An in-memory stand-in for the work areas: each area has an alias and one record of
// named fields. Counts the lookups so tests can tell that bindings are cached.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "xbase/core/text.h"
#include "xbase/expr/expr.h"

namespace xbtest {

class FakeAreas : public xb::AreaAccess {
 public:
  struct Area {
    std::string alias;
    std::vector<std::pair<std::string, xb::Value>> fields;
    uint64_t generation = 1;
  };

  // Opens (or reopens) AREA with ALIAS and FIELDS; the generation changes.
  void open(int area, std::string alias, std::vector<std::pair<std::string, xb::Value>> fields) {
    Area& a = areas_[area];
    a.alias = xb::upper(alias);
    a.fields = std::move(fields);
    a.generation = ++nextGen_;
  }
  void select(int area) { current_ = area; }
  xb::Value& field(int area, const std::string& name) {
    for (auto& f : areas_[area].fields)
      if (f.first == xb::upper(name)) return f.second;
    throw std::out_of_range(name);
  }

  int currentArea() override { return current_; }
  int areaOf(std::string_view alias) override {
    for (auto& [n, a] : areas_)
      if (a.alias == alias) return n;
    return 0;
  }
  int fieldIndex(int area, std::string_view name) override {
    ++fieldLookups;
    auto it = areas_.find(area);
    if (it == areas_.end()) return -1;
    for (size_t i = 0; i < it->second.fields.size(); ++i)
      if (it->second.fields[i].first == name) return static_cast<int>(i);
    return -1;
  }
  // A field whose name begins with MEMO_ stands for a memo field.
  bool fieldIsMemo(int area, int field) override {
    return areas_[area].fields[static_cast<size_t>(field)].first.starts_with("MEMO_");
  }
  void fieldValue(int area, int field, xb::Value& out) override {
    out = areas_[area].fields[static_cast<size_t>(field)].second;
  }
  uint64_t areaGeneration(int area) override {
    auto it = areas_.find(area);
    return it == areas_.end() ? 0 : it->second.generation;
  }
  void withArea(int area, void (*fn)(void*), void* ctx) override {
    int saved = current_;
    current_ = area;
    fn(ctx);
    current_ = saved;
  }

  int fieldLookups = 0;

 private:
  std::map<int, Area> areas_;
  int current_ = 0;
  uint64_t nextGen_ = 0;
};

}  // namespace xbtest
