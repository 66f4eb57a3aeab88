// Table names as the suite spells them (any letter case) and names taken from table data,
// which must not leave their directory.
#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"
#include "xbase/core/error.h"
#include "xbase/table/path.h"

namespace xb::test {
namespace {

class PathNames : public TableTest {};

TEST_F(PathNames, FindsFilesWhateverTheCase) {
  std::filesystem::create_directories(file("Sub"));
  writeFile(file("CONSOLID.DBF"), "x");
  writeFile(file("Sub/lower.cdx"), "x");
  struct Case {
    const char* name;
    const char* ext;
    const char* found;  // relative to the scratch directory; "" = not there
  } cases[] = {{"consolid", ".dbf", "CONSOLID.DBF"}, {"Consolid.Dbf", "", "CONSOLID.DBF"},
               {"sub/LOWER", ".cdx", "Sub/lower.cdx"}, {"SUB/lower.CDX", ".dbf", "Sub/lower.cdx"},
               {"missing", ".dbf", ""}};
  for (const auto& c : cases) {
    std::string got = path::resolve(c.name, c.ext);
    if (*c.found) EXPECT_EQ(got, file(c.found)) << c.name;
    else EXPECT_FALSE(path::exists(got)) << c.name;
  }
  // A missing file keeps the name as written, with the default extension, for creating it.
  EXPECT_EQ(path::resolve("nuevo", ".dbf"), file("nuevo.dbf"));
}

TEST_F(PathNames, NamesFromDataStayInTheirDirectory) {
  EXPECT_EQ(path::safeJoin("/data", "trova_1.txt"), "/data/trova_1.txt");
  EXPECT_EQ(path::safeJoin("/data/", " sub/x.dbf "), "/data/sub/x.dbf");
  EXPECT_EQ(path::safeJoin("/data", "a..b.txt"), "/data/a..b.txt");
  for (const char* bad : {"../etc/passwd", "/etc/passwd", "sub/../../x", "..", "   "}) {
    EXPECT_THROW(path::safeJoin("/data", bad), Error) << bad;
  }
}

}  // namespace
}  // namespace xb::test
