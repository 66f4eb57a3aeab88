// A generator that draws from its own random stream, derived from the seed, so that what it
// makes does not change when another generator draws more or fewer numbers. The shared
// stream is given back as it was when the guard ends.
#pragma once
#include <cstdint>
#include <random>

#include "tools/mksuite/suite.h"

namespace mksuite {

class OwnStream {
 public:
  OwnStream(Context& ctx, uint64_t salt) : ctx_(ctx), saved_(ctx.rng) {
    ctx.rng.seed(ctx.seed * 0x9E3779B97F4A7C15ull + salt);
  }
  ~OwnStream() { ctx_.rng = saved_; }
  OwnStream(const OwnStream&) = delete;
  OwnStream& operator=(const OwnStream&) = delete;

 private:
  Context& ctx_;
  std::mt19937_64 saved_;
};

}  // namespace mksuite
