/*
 * Gives each test its own scratch directory as the current directory. SetUp resets the runtime,
 * remembers the old directory, creates and enters a fresh one under /tmp, and sets up tables, a
 * headless 25x80 screen, a command recorder and the suite settings. TearDown reverses this and
 * deletes the directory. The table helpers open their table under the alias MK_TMP, close it, and
 * then reselect whatever area the test had selected. Output can be checked against golden files
 * kept under XB_TEST_DATA.
 */
#include "tests/export_workdir/workdir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tolvo/base/bind/program.h"
#include "tools/mksuite/suite.h"
#include "xbase/core/date.h"
#include "xbase/core/error.h"
#include "xbase/core/runtime.h"
#include "xbase/table/commands.h"
#include "xbase/table/workarea.h"
#include "xbase/term/console.h"

namespace workdirtest {

xb::Value D(int y, int m, int d) { return xb::Value::date(xb::julianFromYmd(y, m, d)); }

void WorkDir::SetUp() {
  xb::resetRuntime();
  // The old directory is kept so TearDown can go back before deleting the temporary one.
  oldDir_ = std::filesystem::current_path();
  char tmpl[] = "/tmp/workdir_XXXXXX";
  // mkdtemp fills in the XXXXXX of the writable array in place.
  dir = mkdtemp(tmpl);
  // From here on, tables named without a path are created inside the scratch directory.
  std::filesystem::current_path(dir);
  xb::initTableLayer();
  screen = &xb::term::useHeadless(25, 80);
  rec = xb::platform().useRecorder();
  tolvo::suiteSettings();
}

void WorkDir::TearDown() {
  xb::resetRuntime();
  std::filesystem::current_path(oldDir_);
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  std::filesystem::remove_all(dir, ec);
}

void WorkDir::makeTable(const std::string& name, const std::vector<xb::FieldSpec>& fields,
                        const std::vector<Row>& rows) {
  xb::dbCreate(name, fields);
  const int caller = xb::workAreas().currentNumber();
  const int n = xb::useArea(name, "MK_TMP", false);
  for (const auto& row : rows) {
    // Each row becomes one blank record. Values are stored by 1-based field number, and Nil values
    // or a short row leave fields blank.
    xb::area(n).appendBlank();
    for (std::size_t i = 0; i < row.size(); ++i)
      if (!row[i].isNil()) xb::area(n).put(static_cast<int>(i + 1), row[i]);
  }
  xb::area(n).close();
  xb::select(caller);
}

void WorkDir::makeBag(const std::string& table, const std::string& bag,
                      const std::vector<std::pair<std::string, std::string>>& tags) {
  const int caller = xb::workAreas().currentNumber();
  const int n = xb::useArea(table, "MK_TMP", false);
  // Each (tag, key) pair adds one tag, all of them to the same bag.
  for (const auto& [tag, key] : tags) xb::area(n).indexOn(key, tag, bag);
  xb::area(n).close();
  xb::select(caller);
}

std::string WorkDir::textCopy(const std::string& table) {
  const int caller = xb::workAreas().currentNumber();
  const int n = xb::useArea(table, "MK_TMP", true);
  // The copy is written as TABLE.txt in the scratch directory and then read back as bytes.
  xb::copyDelimited(xb::area(n), table + ".txt");
  xb::area(n).close();
  xb::select(caller);
  return read(table + ".txt");
}

std::string WorkDir::read(const std::string& file) {
  // Binary mode returns CR and LF bytes unchanged.
  std::ifstream f(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool WorkDir::exists(const std::string& file) { return std::filesystem::exists(file); }

void WorkDir::expectGolden(const std::string& area, const std::string& golden, const std::string& bytes) {
  const std::string path = std::string(XB_TEST_DATA) + "/" + area + "/" + golden;
  // When XB_REGOLD is set, the bytes overwrite the golden file and no comparison is made.
  if (std::getenv("XB_REGOLD")) {
    std::ofstream(path, std::ios::binary) << bytes;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(read(path), bytes) << "differs from " << path;
}

std::vector<xb::FieldSpec> interfaceFields(const std::string& table) {
  return mksuite::fieldSpecs(mksuite::interfaceStructure(table));
}

Row byName(const std::vector<xb::FieldSpec>& fields, const std::vector<std::pair<std::string, xb::Value>>& values) {
  Row row(fields.size());
  for (const auto& [name, value] : values) {
    const auto at = std::find_if(fields.begin(), fields.end(), [&](const xb::FieldSpec& f) { return f.name == name; });
    // An unknown field name throws instead of being dropped silently.
    if (at == fields.end()) throw xb::noField(name, "byName");
    row[static_cast<std::size_t>(at - fields.begin())] = value;
  }
  return row;
}

void makeInterfaceTables(WorkDir& w) {
  (void)w;
  // Creates the eight tables trova_0 through trova_7 in the current directory, with no records.
  for (const char* t : {"trova_0", "trova_1", "trova_2", "trova_3", "trova_4", "trova_5",
                        "trova_6", "trova_7"})
    xb::dbCreate(t, interfaceFields(t));
}

}  // namespace workdirtest
