// Every form and pick-list case of the programs, walked against the screen and the function
// table: each label where its table puts it and not written over by a later item, each
// expression text compiling, each routine it names registered. A module that declares forms
// or cases adds its catalogue to the lists below; its routines are the program tolvo's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "pel2tro2/pel2tro2.h"
#include "pel2tro2/register.h"
#include "tolvo/base/base.h"
#include "tolvo/base/form.h"
#include "tolvo/base/bind/host.h"
#include "tolvo/base/pick_list.h"
#include "tolvo/customers/customers.h"
#include "tolvo/customers/panza.h"
#include "tolvo/lookups/lab8.h"
#include "tolvo/lookups/lookups.h"
#include "tolvo/traceability/traza.h"
#include "xbase/core/runtime.h"
#include "xbase/expr/expr.h"
#include "xbase/expr/functions.h"
#include "xbase/expr/memvar.h"
#include "xbase/table/workarea.h"
#include "xbase/term/backend.h"
#include "xbase/term/console.h"
#include "xbase/ui/read.h"

namespace {

std::vector<std::span<const tolvo::FormEntry>> formCatalogues() {
  return {pel2tro2::forms(), tolvo::cli::customerForms(), tolvo::traceabilityForms()};
}

std::vector<tolvo::PickTableEntry> pickCatalogues() {
  return {{"LAB8", tolvo::lab8::cases()}, {"LAB8 plan", tolvo::lab8::planLists()}};
}

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xb::resetRuntime();
    xb::term::useHeadless();
    tolvo::declareHostVars();  // the host programs' variables, as the suite's programs declare them
    pel2tro2::registerProgramRoutines();  // the function table the program tolvo runs with
    // The host's tables that forms read, open under their aliases in a directory of the test's own.
    old_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/forms_catalogue_XXXXXX";
    dir_ = mkdtemp(tmpl);
    std::filesystem::current_path(dir_);
    xb::dbCreate("producto", {{"DESCRIP", 'C', 40, 0}});
    xb::useArea("producto", "PRODUCTO", true);
  }
  void TearDown() override {
    xb::resetRuntime();
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path old_, dir_;

  // Each function the text calls is a built-in or a registered routine.
  static void expectCallable(std::string_view text) {
    std::vector<std::string> names;
    ASSERT_NO_THROW(names = xb::calledFunctions(text)) << text;
    for (const std::string& name : names) {
      const bool known =
          xb::functions().find(name) != nullptr || xb::functions().findNative(name) != nullptr;
      EXPECT_TRUE(known) << name << " in " << text;
    }
  }
};

TEST_F(CatalogueTest, EveryLabelStandsWhereItsFormSays) {
  for (const auto& catalogue : formCatalogues()) {
    for (const tolvo::FormEntry& entry : catalogue) {
      SCOPED_TRACE(std::string(entry.name));
      xb::PrivateScope scope;
      if (entry.declare) entry.declare();
      xb::console().cls();
      const std::vector<tolvo::PlacedItem> placed = tolvo::placeForm(*entry.form);
      for (const tolvo::PlacedItem& p : placed) {
        const std::string_view label = p.item->label;
        if (label.empty()) continue;
        const int last = p.labelCol + static_cast<int>(label.size()) - 1;
        EXPECT_LE(last, xb::console().maxCol()) << label;
        EXPECT_EQ(xb::console().screen().rowText(p.row, p.labelCol, last), label)
            << "row " << p.row << " column " << p.labelCol;
      }
      // Items of a row do not run into each other.
      std::vector<tolvo::PlacedItem> byPlace = placed;
      std::sort(byPlace.begin(), byPlace.end(), [](const auto& a, const auto& b) {
        return a.row != b.row ? a.row < b.row : a.labelCol < b.labelCol;
      });
      for (std::size_t i = 1; i < byPlace.size(); ++i) {
        if (byPlace[i].row != byPlace[i - 1].row) continue;
        EXPECT_GE(byPlace[i].labelCol, byPlace[i - 1].end)
            << "row " << byPlace[i].row << ": " << byPlace[i].item->label;
      }
      xb::ui::clearGets();
    }
  }
}

TEST_F(CatalogueTest, EveryTextCompilesAndCallsRegisteredRoutines) {
  for (const auto& catalogue : formCatalogues()) {
    for (const tolvo::FormEntry& entry : catalogue) {
      SCOPED_TRACE(std::string(entry.name));
      for (const tolvo::FormItem& item : entry.form->items)
        for (std::string_view text : tolvo::expressionsOf(item)) expectCallable(text);
      for (const tolvo::FormRule& rule : entry.form->rules) expectCallable(rule.holds);
    }
  }
  for (const tolvo::PickTableEntry& table : pickCatalogues()) {
    for (const tolvo::PickCase& c : table.cases) {
      SCOPED_TRACE(std::string(table.name) + " " + std::string(c.fields) + std::string(c.tag));
      for (std::string_view text : tolvo::expressionsOf(c)) expectCallable(text);
    }
  }
}

}  // namespace
