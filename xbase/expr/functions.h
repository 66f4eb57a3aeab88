// The function table that expression strings call: the built-ins plus every routine the
// application registers by name. Names are matched case-blind, as the engine matches them
// (the engine compares the first 10 characters of routine names only for 10-char symbols;
// we match the whole name).
#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/core/value.h"

namespace xb {

// Arguments as passed; an argument that was not passed is Nil (also for missing trailing ones:
// args.size() is the number the caller wrote). Byref arguments are not supported by strings.
using Builtin = std::function<Value(std::span<Value> args)>;

// The runtime's own built-ins take this faster form: arguments evaluated, result written
// into OUT (whose storage is reused), no allocation for the common cases.
using NativeFn = void (*)(std::span<Value> args, Value& out);

class FunctionTable {
 public:
  void add(std::string_view name, Builtin fn);      // replaces an existing one
  const Builtin* find(std::string_view name) const; // nullptr when unknown
  std::vector<std::string> names() const;
  // The native form of NAME while it is still the runtime's built-in (nullptr once the
  // application replaced it, or for names registered with add()).
  NativeFn findNative(std::string_view name) const;
  void addNative(std::string_view name, NativeFn fn);
  // Changes whenever a function is added or replaced (compiled calls cache their target).
  uint64_t generation() const;
 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

FunctionTable& functions();  // rt().functions, created with the built-ins on first use

// Registers FN under NAME in the current runtime's table.
inline void registerFunction(std::string_view name, Builtin fn) { functions().add(name, std::move(fn)); }

}  // namespace xb
