/*
 * Keeps the map from function names to what expression calls run: each entry holds a Builtin and,
 * when added with addNative, the raw native pointer too. Names are stored and looked up
 * upper-cased, so matching ignores case. Every add bumps the table's generation, letting compiled
 * calls notice a replaced target. functions() creates the runtime's table on first use and
 * registers the built-ins into it.
 */
#include "xbase/expr/functions.h"

#include <atomic>
#include <unordered_map>

#include "xbase/core/runtime.h"
#include "xbase/core/text.h"
#include "xbase/expr/builtins.h"

namespace xb {
namespace {
// Shared by every table, so no two tables or states share a generation; starting at 1 keeps 0 for
// "no table yet".
std::atomic<uint64_t> nextGeneration{1};
}

struct FunctionTable::Impl {
  struct Entry {
    Builtin fn;
    NativeFn native = nullptr;
  };
  std::unordered_map<std::string, Entry> map;
  uint64_t generation = nextGeneration++;
};

void FunctionTable::add(std::string_view name, Builtin fn) {
  if (!impl_) impl_ = std::make_shared<Impl>();
  // A null native marks the entry as replaced, so findNative() stops returning the old built-in.
  impl_->map[upper(name)] = Impl::Entry{std::move(fn), nullptr};
  impl_->generation = nextGeneration++;
}

void FunctionTable::addNative(std::string_view name, NativeFn fn) {
  if (!impl_) impl_ = std::make_shared<Impl>();
  // The wrapper lets find() serve native built-ins to callers that only know the Builtin form.
  Builtin wrapper = [fn](std::span<Value> args) {
    Value out;
    fn(args, out);
    return out;
  };
  impl_->map[upper(name)] = Impl::Entry{std::move(wrapper), fn};
  impl_->generation = nextGeneration++;
}

const Builtin* FunctionTable::find(std::string_view name) const {
  if (!impl_) return nullptr;
  auto it = impl_->map.find(upper(name));
  return it == impl_->map.end() ? nullptr : &it->second.fn;
}

NativeFn FunctionTable::findNative(std::string_view name) const {
  if (!impl_) return nullptr;
  auto it = impl_->map.find(upper(name));
  return it == impl_->map.end() ? nullptr : it->second.native;
}

std::vector<std::string> FunctionTable::names() const {
  std::vector<std::string> r;
  if (!impl_) return r;
  // Names come out in the unordered map's order, not sorted.
  for (const auto& [k, v] : impl_->map) r.push_back(k);
  return r;
}

uint64_t FunctionTable::generation() const { return impl_ ? impl_->generation : 0; }

FunctionTable& functions() {
  Runtime& r = rt();
  if (!r.functions) {
    r.functions = std::make_shared<FunctionTable>();
    registerBuiltins(*r.functions);
  }
  return *r.functions;
}

}  // namespace xb
