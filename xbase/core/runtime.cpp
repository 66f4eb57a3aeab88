#include "xbase/core/runtime.h"

namespace xb {
namespace {
std::unique_ptr<Runtime>& slot() {
  static std::unique_ptr<Runtime> r = std::make_unique<Runtime>();
  return r;
}
}  // namespace

Runtime& rt() { return *slot(); }

void resetRuntime() {
  // The old state (open tables...) is torn down after the new one is in place, so that
  // anything its destructors reach through rt() finds a valid runtime.
  std::unique_ptr<Runtime> old = std::move(slot());
  slot() = std::make_unique<Runtime>();
  old.reset();
}

}  // namespace xb
