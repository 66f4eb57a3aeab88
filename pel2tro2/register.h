// The export's routines reached by name from expression strings (and from the maintenance
// prompt), as the suite's runtime lets any public routine be called.
#pragma once
#include <string_view>

#include "xbase/core/runtime.h"

namespace pel2tro2 {

void registerExportRoutines();
// The function table of the program tolvo: the export's routines and the whole tools module
// it carries for the suite's host programs.
void registerProgramRoutines();

// While a step runs it lends its own variables under NAME, so that its routines called by
// name (GET_ZETA() inside the sales walk) work on them; nested lends restore the outer one.
class Lend {
 public:
  Lend(std::string_view name, void* state) : name_(name) {
    auto& lent = xb::rt().lent;
    auto it = lent.find(name_);
    prev_ = it == lent.end() ? nullptr : it->second;
    lent[std::string(name_)] = state;
  }
  ~Lend() { xb::rt().lent[std::string(name_)] = prev_; }
  Lend(const Lend&) = delete;
  Lend& operator=(const Lend&) = delete;

 private:
  std::string_view name_;
  void* prev_ = nullptr;
};

}  // namespace pel2tro2
