#include "xbase/expr/memvar.h"

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "xbase/core/runtime.h"
#include "xbase/core/text.h"

namespace xb {
namespace {
// Generations are unique across every Memvars instance, so that a binding cached against
// a runtime that was since replaced can never look valid.
std::atomic<uint64_t> nextGeneration{1};
}  // namespace

struct Memvars::Impl {
  // Each name maps to a stack of definitions: a public at the bottom (when any), then the
  // privates of nested scopes that hid it. The Value objects never move while they live.
  struct Def {
    std::unique_ptr<Value> value;
    int scope;  // 0 = public, n = private of scope n
  };
  std::unordered_map<std::string, std::vector<Def>> vars;
  // Names created in each open scope, to release them when it closes.
  std::vector<std::vector<std::string>> scopes;
  uint64_t generation = nextGeneration++;

  void bump() { generation = nextGeneration++; }
};

Memvars::Memvars() : impl_(std::make_unique<Impl>()) {}
Memvars::~Memvars() = default;

Value* Memvars::find(std::string_view name) {
  std::string key = upper(name);
  auto it = impl_->vars.find(key);
  if (it == impl_->vars.end() || it->second.empty()) return nullptr;
  return it->second.back().value.get();
}

Value& Memvars::assign(std::string_view name, Value v) {
  if (Value* p = find(name)) {
    *p = std::move(v);
    return *p;
  }
  if (impl_->scopes.empty()) return makePublic(name, std::move(v));
  return makePrivate(name, std::move(v));
}

Value& Memvars::makePublic(std::string_view name, Value v) {
  std::string key = upper(name);
  auto& defs = impl_->vars[key];
  // PUBLIC of an existing public leaves it as it is (the engine keeps the value).
  if (!defs.empty() && defs.front().scope == 0) return *defs.front().value;
  defs.insert(defs.begin(), Impl::Def{std::make_unique<Value>(std::move(v)), 0});
  impl_->bump();
  return *defs.front().value;
}

Value& Memvars::makePrivate(std::string_view name, Value v) {
  std::string key = upper(name);
  int scope = static_cast<int>(impl_->scopes.size());
  auto& defs = impl_->vars[key];
  if (scope == 0) {
    // No routine scope open: a private of the outermost level behaves as a public.
    if (!defs.empty() && defs.back().scope == 0) {
      *defs.back().value = std::move(v);
      return *defs.back().value;
    }
    defs.push_back(Impl::Def{std::make_unique<Value>(std::move(v)), 0});
    impl_->bump();
    return *defs.back().value;
  }
  if (!defs.empty() && defs.back().scope == scope) {
    // Declared twice in the same routine: the same variable.
    *defs.back().value = std::move(v);
    return *defs.back().value;
  }
  defs.push_back(Impl::Def{std::make_unique<Value>(std::move(v)), scope});
  impl_->scopes.back().push_back(key);
  impl_->bump();
  return *defs.back().value;
}

void Memvars::release(std::string_view name) {
  // RELEASE keeps the variable but empties it (the engine's RELEASE of a name in scope).
  if (Value* p = find(name)) *p = Value::nil();
}

std::vector<std::pair<std::string, Value*>> Memvars::visible() {
  std::vector<std::pair<std::string, Value*>> out;
  for (auto& [name, defs] : impl_->vars)
    if (!defs.empty()) out.emplace_back(name, defs.back().value.get());
  return out;
}

void Memvars::releaseAll() {
  impl_->vars.clear();
  for (auto& s : impl_->scopes) s.clear();
  impl_->bump();
}

uint64_t Memvars::generation() const { return impl_->generation; }

void Memvars::pushScope() { impl_->scopes.emplace_back(); }

void Memvars::popScope() {
  if (impl_->scopes.empty()) return;
  int scope = static_cast<int>(impl_->scopes.size());
  bool removed = false;
  for (const std::string& key : impl_->scopes.back()) {
    auto it = impl_->vars.find(key);
    if (it == impl_->vars.end()) continue;
    auto& defs = it->second;
    if (!defs.empty() && defs.back().scope == scope) {
      defs.pop_back();
      removed = true;
    }
    if (defs.empty()) impl_->vars.erase(it);
  }
  impl_->scopes.pop_back();
  // A routine that declared nothing leaves every cached binding valid.
  if (removed) impl_->bump();
}

Memvars& memvars() {
  Runtime& r = rt();
  if (!r.memvars) r.memvars = std::make_shared<Memvars>();
  return *r.memvars;
}

}  // namespace xb
