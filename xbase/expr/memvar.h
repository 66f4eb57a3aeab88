// Memory variables: PUBLIC and PRIVATE variables visible by name to expression strings.
// A PRIVATE belongs to the routine that created it and is visible to every routine it calls;
// C++ routines model that with a PrivateScope guard.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/core/value.h"

namespace xb {

class Memvars {
 public:
  Memvars();
  ~Memvars();
  // Looks NAME up (upper-cased, innermost private first, then public). nullptr when none.
  Value* find(std::string_view name);
  // Assigns NAME: the visible variable when there is one, else a new private of the
  // innermost scope (a public when no scope is open).
  Value& assign(std::string_view name, Value v);
  Value& makePublic(std::string_view name, Value v = Value::logical(false));
  Value& makePrivate(std::string_view name, Value v = Value::nil());
  void release(std::string_view name);
  // Every variable visible now (for each name the innermost private, else the public),
  // with its upper-case name. The pointers stay valid until a variable is created or
  // released.
  std::vector<std::pair<std::string, Value*>> visible();
  void releaseAll();
  // Generation counter: bumped whenever a variable is created or released, so compiled
  // expressions can cache the address of a variable.
  uint64_t generation() const;

  void pushScope();
  void popScope();  // releases the privates created since the matching pushScope
 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

Memvars& memvars();  // rt().memvars, created on first use

// Opens a private scope for the lifetime of the guard (one per routine that declares privates).
class PrivateScope {
 public:
  PrivateScope() { memvars().pushScope(); }
  ~PrivateScope() { memvars().popScope(); }
  PrivateScope(const PrivateScope&) = delete;
  PrivateScope& operator=(const PrivateScope&) = delete;
};

}  // namespace xb
