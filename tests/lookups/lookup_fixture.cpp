/*
 * Builds a small generated pharmacy once per suite in a temporary folder and copies it into each
 * test's folder, with PLG_ROOT pointing at the copy. It also registers a wrapper function, LAB8_T,
 * that calls LAB8 and records the screen, colour, alias and left-over keys into the F1Result that
 * current_ points at. pressF1 and direct set current_ to a local result before typing keys and
 * clear it afterwards, so LAB8_T may only run inside one of those two calls.
 */
#include "lookup_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tolvo/base/base.h"
#include "tolvo/base/bind/terminal.h"
#include "tolvo/base/bind/tables.h"
#include "tolvo/base/bind/get_read.h"
#include "tolvo/base/form.h"
#include "tolvo/customers/customers.h"
#include "tolvo/lookups/lookups.h"
#include "xbase/core/numeric.h"
#include "xbase/expr/functions.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace tolvo::test {

namespace {
// Shared by every test of the suite: SetUpTestSuite sets it and TearDownTestSuite removes it.
std::filesystem::path suiteDir;
}

void LookupTest::SetUpTestSuite() {
  // mkdtemp rewrites the six X's in place, so the template must be a writable array rather than a
  // string literal.
  char tmpl[] = "/tmp/lookups_suite_XXXXXX";
  suiteDir = mkdtemp(tmpl);
  // Size tiny and seed 5 give every test the same data; the generator's output is thrown away.
  const std::string make =
      std::string(MKSUITE_BIN) + " " + suiteDir.string() + " --size tiny --seed 5 >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
}

void LookupTest::TearDownTestSuite() {
  std::error_code ec;
  std::filesystem::remove_all(suiteDir, ec);
}

void LookupTest::SetUp() {
  BaseTest::SetUp();
  // overwrite_existing lets the copy replace files of the same name already in dir instead of
  // failing.
  std::filesystem::copy(suiteDir, dir, std::filesystem::copy_options::recursive |
                                           std::filesystem::copy_options::overwrite_existing);
  // Points the data root at this test's own copy, so what one test writes never reaches the suite
  // folder or another test.
  setenv("PLG_ROOT", (dir / "PLG").c_str(), 1);
  unsetenv("QVA");
  registerCustomerRoutines();
  registerLookupRoutines();
  const Host& h = host();
  h.NORMAL = "W/N";
  h.INTENSO = "W+/B";
  h.REVERSO = "N/W";
  h.ARCH_FECHA = "fecha";
  // Arguments LAB8 is not given are passed as empty values. The closure dereferences current_, so
  // the function must only be called while pressF1 or direct has pointed it at a live result.
  xb::registerFunction("LAB8_T", [this](std::span<xb::Value> a) {
    F1Result& r = *current_;
    r.ran = true;
    r.screenBefore = con::saveAll();
    r.colourBefore = con::color();
    r.aliasBefore = db::alias();
    LAB8(a.size() > 0 ? a[0] : xb::Value(), a.size() > 1 ? a[1] : xb::Value(),
         a.size() > 2 ? a[2] : xb::Value());
    r.screenAfter = con::saveAll();
    r.colourAfter = con::color();
    r.aliasAfter = db::alias();
    while (xb::console().keys().pending() > 0) r.typed.push_back(con::inkey(0));
    // With restuff the drained keys are typed back, so the field's READ still receives them.
    if (restuff_ && !r.typed.empty()) con::stuff(r.typed);
    return xb::Value();
  });
}

F1Result LookupTest::pressF1(const std::string& var, xb::Value initial, std::vector<int> listKeys,
                             int key, bool restuff) {
  F1Result r;
  current_ = &r;
  xb::memvars().makePublic(var, initial);
  xb::memvars().assign(var, initial);  // a variable made by an earlier call gets the new value
  // KEY is queued before LIST_KEYS, so the READ meets F1 first and the list then consumes the
  // rest.
  con::setKeyRoutine(key, "LAB8_T");
  keys->type({key});
  keys->type(listKeys);
  // Set before the READ because LAB8_T reads it while the field is being edited.
  restuff_ = restuff;
  tolvo::readField(5, 10, var, "", "");
  // r goes out of scope on return, so current_ must not keep pointing at it.
  current_ = nullptr;
  return r;
}

F1Result LookupTest::direct(const std::string& tag, std::vector<int> listKeys) {
  F1Result r;
  current_ = &r;
  keys->type(listKeys);
  xb::Value args[] = {xb::Value::text(tag)};
  // The function is called through the registry with the tag as its only argument: no field, no
  // key binding.
  xb::functions().find("LAB8_T")->operator()(std::span<xb::Value>(args, 1));
  current_ = nullptr;
  return r;
}

void LookupTest::openHost(const std::string& table, const std::vector<std::string>& bags) {
  xb::select(0);
  xb::useArea(table, {}, /*shared=*/true, false);
  if (!bags.empty()) xb::area().setIndex(bags);
}

void LookupTest::openPlan(double codigo) {
  openHost("liquida", {"liquida"});
  xb::area().setOrder(1);
  ASSERT_TRUE(xb::area().seek(xb::Value::text(xb::strNumber(codigo, 4, 0))));
}

void LookupTest::setField(const std::string& alias, const std::string& field, xb::Value v) {
  xb::WorkArea& a = xb::area(alias);
  // The lock must succeed before put; a failed lock fails the test here instead of writing
  // unlocked.
  ASSERT_TRUE(a.rlock());
  a.put(field, v);
  a.unlock();
}

std::vector<int> LookupTest::text(const std::string& s) {
  std::vector<int> k;
  // The cast keeps bytes above 127 as key codes 128 to 255 rather than negative numbers.
  for (char c : s) k.push_back(static_cast<unsigned char>(c));
  return k;
}

}  // namespace tolvo::test
