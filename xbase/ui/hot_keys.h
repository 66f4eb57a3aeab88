// How the wait states of this layer (READ, DBEDIT, BROWSE) run a SETKEY routine: with the
// routine and line the caller named, else the innermost routine of the call stack.
#pragma once
#include <string>

#include "xbase/term/console.h"

namespace xb::ui {

inline void runHotKey(int key, const std::string& proc, int line, const std::string& var) {
  Console& con = console();
  if (proc.empty()) {
    con.keys().runHotKey(key, var);
  } else if (auto fn = con.keys().getKey(key)) {
    fn(proc, line, var);  // a copy: the routine may rebind its own key
  }
}

}  // namespace xb::ui
