/*
 * Builds and tears down each test's world and provides the helpers the suites share. SetUp resets
 * the runtime, moves into a new private directory under /tmp, installs the SpyBackend as the
 * console and switches the platform to its recorder, and only then declares the host variables and
 * registers the routines. TearDown resets the runtime again before it returns to the old directory
 * and removes the private one. makeTable and makeIndex work under the alias MK_TMP and then select
 * the caller's area again, so a test keeps its current area.
 */
#include "fixture.h"

#include <unistd.h>

#include "tolvo/base/base.h"
#include "xbase/core/date.h"
#include "xbase/core/runtime.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace tolvo::test {

void BaseTest::SetUp() {
  xb::resetRuntime();
  oldDir_ = std::filesystem::current_path();
  char tmpl[] = "/tmp/tolvo_base_XXXXXX";
  // mkdtemp fills in the XXXXXX inside tmpl itself; dir copies the resulting name before tmpl
  // leaves scope.
  dir = mkdtemp(tmpl);
  std::filesystem::current_path(dir);
  auto spy = std::make_unique<SpyBackend>();
  // keys is a plain pointer into the backend that the console owns from the next lines on; it
  // stays usable only as long as that console does.
  keys = spy.get();
  xb::rt().console.reset();
  xb::rt().console = std::make_shared<xb::Console>(std::move(spy));
  rec = xb::platform().useRecorder();
  xb::rt().set.exclusive = false;  // the suite opens its tables shared
  declareHostVars();
  registerBaseRoutines();
}

void BaseTest::TearDown() {
  xb::resetRuntime();
  std::filesystem::current_path(oldDir_);
  std::error_code ec;
  // Removal errors go into ec instead of being thrown, so a leftover file never fails the
  // teardown.
  std::filesystem::remove_all(dir, ec);
}

void BaseTest::makeTable(const std::string& name, const std::vector<xb::FieldSpec>& fields,
                         const std::vector<std::vector<xb::Value>>& rows) {
  xb::dbCreate(name, fields);
  const int caller = xb::workAreas().currentNumber();
  xb::useArea(name, "MK_TMP", /*shared=*/false);
  // Nil values are skipped, leaving the blank that appendBlank gave; field numbers are 1-based, so
  // row[0] goes to field 1.
  for (const auto& row : rows) {
    xb::area().appendBlank();
    for (std::size_t i = 0; i < row.size(); ++i)
      if (!row[i].isNil()) xb::area().put(static_cast<int>(i + 1), row[i]);
  }
  xb::area().close();
  xb::select(caller);
}

void BaseTest::makeIndex(const std::string& name, const std::string& key, const std::string& tag,
                         const std::string& bag) {
  const int caller = xb::workAreas().currentNumber();
  xb::useArea(name, "MK_TMP", /*shared=*/false);
  xb::area().indexOn(key, tag, bag);
  xb::area().close();
  xb::select(caller);
}

std::string BaseTest::rowText(int row, int c1, int c2) const {
  return xb::console().screen().rowText(row, c1, c2);
}
unsigned BaseTest::attrAt(int row, int col) const { return xb::console().screen().at(row, col).attr; }
unsigned BaseTest::charAt(int row, int col) const { return xb::console().screen().at(row, col).ch; }

const xb::term::Screen* SpyBackend::seenWith(int row, const std::string& text) const {
  for (const xb::term::Screen& s : seen)
    if (s.rowText(row).find(text) != std::string::npos) return &s;
  return nullptr;
}

const xb::term::Screen* SpyBackend::lastSeenWith(int row, const std::string& text) const {
  for (auto it = seen.rbegin(); it != seen.rend(); ++it)
    if (it->rowText(row).find(text) != std::string::npos) return &*it;
  return nullptr;
}

xb::Value T(const char* s) { return xb::Value::text(s); }
xb::Value N(double n) { return xb::Value::number(n, 10, 0); }
xb::Value D(int y, int m, int d) { return xb::Value::date(xb::julianFromYmd(y, m, d)); }
xb::Value L(bool b) { return xb::Value::logical(b); }

}  // namespace tolvo::test
