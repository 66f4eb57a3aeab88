#pragma once
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/term/console.h"

namespace xbtest {

// A fresh runtime with a 25x80 headless console for every test.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xb::resetRuntime();
    head = &xb::term::useHeadless();
  }
  void TearDown() override { xb::resetRuntime(); }
  xb::Console& con() { return xb::console(); }
  xb::term::HeadlessBackend* head = nullptr;
};

}  // namespace xbtest
