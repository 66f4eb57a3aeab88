// A fresh runtime per test: headless 25x80 screen, recording platform services, the host
// variables declared as a host program declares them, the base routines registered, and
// a private working directory for the tables a test builds.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/core/value.h"
#include "xbase/platform/platform.h"
#include "xbase/table/dbf.h"
#include "xbase/term/backend.h"
#include "xbase/term/screen.h"

namespace tolvo::test {

// The headless backend that also keeps a copy of the screen each time the program waits
// for input, so a test can see a box that is gone again when the routine returns.
class SpyBackend : public xb::term::HeadlessBackend {
 public:
  void present(const xb::term::Screen& s) override {
    last_ = &s;
    if (keepAll) seen.push_back(s);
  }
  std::optional<int> readEvent(int timeoutMs) override {
    // Only screens that changed since the last copy: retry loops poll thousands of times.
    if (last_ && (seen.empty() || last_->version != seenVersion_)) {
      seen.push_back(*last_);
      seenVersion_ = last_->version;
    }
    if (whileWaiting) whileWaiting();
    return HeadlessBackend::readEvent(timeoutMs);
  }
  // The first screen seen while waiting whose row ROW contains TEXT (nullptr when none).
  const xb::term::Screen* seenWith(int row, const std::string& text) const;
  // The last such screen.
  const xb::term::Screen* lastSeenWith(int row, const std::string& text) const;
  std::vector<xb::term::Screen> seen;
  bool keepAll = false;  // also every screen drawn, not only those waited on
  // Runs each time the program waits for input, a retry loop's look at the keyboard
  // included: a test lets another workstation go from here once the routine shows it waits.
  std::function<void()> whileWaiting;

 private:
  const xb::term::Screen* last_ = nullptr;
  uint64_t seenVersion_ = 0;
};

class BaseTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates NAME.dbf with FIELDS and ROWS (values in field order) and closes it.
  void makeTable(const std::string& name, const std::vector<xb::FieldSpec>& fields,
                 const std::vector<std::vector<xb::Value>>& rows);
  // Builds tag TAG on KEY into bag BAG of table NAME (opened exclusively and closed again).
  void makeIndex(const std::string& name, const std::string& key, const std::string& tag,
                 const std::string& bag);

  // Screen helpers.
  std::string rowText(int row, int c1 = 0, int c2 = -1) const;
  unsigned attrAt(int row, int col) const;
  unsigned charAt(int row, int col) const;

  SpyBackend* keys = nullptr;  // the headless backend: scripted keys, tones, screens seen
  // The recording platform services (commands run, clipboard, console font).
  decltype(std::declval<xb::Platform&>().useRecorder()) rec;
  std::filesystem::path dir;

 private:
  std::filesystem::path oldDir_;
};

xb::Value T(const char* s);
xb::Value N(double n);
xb::Value D(int y, int m, int d);
xb::Value L(bool b);

}  // namespace tolvo::test
