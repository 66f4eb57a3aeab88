#include "xbase/core/runtime.h"

#include <atomic>

namespace xb {
namespace {
std::atomic<uint64_t> gEpoch{1};

std::unique_ptr<Runtime>& slot() {
  static std::unique_ptr<Runtime> r = std::make_unique<Runtime>();
  return r;
}
}  // namespace

namespace detail {
Runtime* currentRuntime = nullptr;
Runtime& makeRuntime() {
  currentRuntime = slot().get();
  return *currentRuntime;
}
}  // namespace detail

void resetRuntime() {
  // The old state (open tables...) is torn down after the new one is in place, so that
  // anything its destructors reach through rt() finds a valid runtime.
  std::unique_ptr<Runtime> old = std::move(slot());
  slot() = std::make_unique<Runtime>();
  detail::currentRuntime = slot().get();
  old.reset();
  bumpBindingEpoch();
}

uint64_t bindingEpoch() { return gEpoch.load(std::memory_order_relaxed); }
void bumpBindingEpoch() { gEpoch.fetch_add(1, std::memory_order_relaxed); }

}  // namespace xb
